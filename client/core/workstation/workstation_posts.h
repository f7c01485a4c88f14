#pragma once
// The open school's workstation posts: the post choice, activating a post online (the service
// checks the PIN) or, without the service, reopening the last post verified online, locking
// the post, and the Direction's saving of posts. Activation binds or frees the device
// (DeviceAssignment).

#include <string>
#include <vector>

#include "posts/post_editing.h"
#include "posts/post_summary.h"
#include "workstation/device_assignment.h"
#include "workstation/workstation_shared.h"

namespace vantrel {

class WorkstationPosts {
 public:
  WorkstationPosts(WorkstationShared& shared, DeviceAssignment& device)
      : shared_(shared), device_(device) {}

  // The posts of the open school: from the service when online, else from the records.
  std::vector<PostSummary> refreshPostChoices();
  // Activates the post (with its PIN, "" when none) and makes it the active one.
  void selectPostRole(const std::string& roleKey, const std::string& postId,
                      const std::string& pin);
  // Forgets the active post (switching post): the post screen follows.
  void clearPostRole();
  // Locks the post at the service when online (after sending what is pending) and forgets
  // it in every case; a failure of the service is raised after the post is forgotten. The
  // post screen then preselects that post, and only it.
  void lockPostSession();
  // The post the post screen preselects: the one whose session was locked on this device
  // while the open school stayed open, else "" (nothing is preselected: a post other than the
  // one that was locked, the Direction's first of all, must be chosen on purpose).
  std::string preselectedPostId() const;
  // Follows changes of roles, grants, sections or post status received by sync: clears the
  // active post when it is no longer active with a known role, else refreshes its context.
  void refreshActivePostAuthorization();

  // The post summaries of the open school from its records.
  std::vector<PostSummary> postSummaries(bool activeOnly) const;
  // Saves a post (posts.manage); returns its identifier.
  std::string savePost(const PostForm& form);

 private:
  // Activates a post at the service (or, without the service, the last verified post).
  void activatePost(const std::string& schoolId, const std::string& postId, const std::string& pin);
  void activateOffline(const std::string& schoolId, const std::string& postId,
                       const std::string& pin);
  void activateOnline(const std::string& schoolId, const std::string& postId,
                      const std::string& pin);

  WorkstationShared& shared_;
  DeviceAssignment& device_;
};

}  // namespace vantrel
