#pragma once
// The open school's workstation posts and roles, for the post choice, the post settings and
// the access matrix: what each screen lists, already ordered and worded, and the Direction's
// changes (the rules are in posts/, access/ and workstation/).

#include <optional>
#include <string>
#include <vector>

#include "access/role_matrix.h"
#include "posts/post_editing.h"
#include "posts/post_summary.h"

namespace vantrel {

class DeviceAssignment;
class WorkspaceStore;
class WorkstationPosts;
class WorkstationRoles;

// A card of the post choice.
struct PostChoice {
  PostSummary post;
  std::string description;  // what the role does
  std::string scopeText;    // the sections the post works in
};

struct PostChoices {
  std::vector<PostChoice> posts;  // in post-choice order
  // The post whose session was locked on this device, while it is listed; else none.
  std::optional<std::string> preselectedId;
};

// A permission of the access matrix's catalog.
struct PermissionEntry {
  std::string key;
  std::string label;
  std::string domain;
  std::string domainLabel;
  bool reserved = false;  // kept for the Direction
};

struct RoleMatrix {
  std::vector<RolePermissionRow> rows;
  std::vector<PermissionEntry> catalog;
};

struct PostsFacadeParts {
  WorkspaceStore& workspace;
  WorkstationPosts& posts;
  DeviceAssignment& deviceAssignment;
  WorkstationRoles& roles;
};

class PostsFacade {
 public:
  explicit PostsFacade(PostsFacadeParts parts) : parts_(parts) {}

  // --- the post choice
  // The posts of the open school (from the service when online), in post-choice order.
  PostChoices choices();
  // Activates the post with its PIN ("" when none) and makes it the active one.
  void select(const std::string& roleKey, const std::string& postId, const std::string& pin);
  // Forgets the active post (switching post).
  void clear();
  // Locks the active post (after sending what is pending) and forgets it.
  void lock();

  // --- the post settings
  // The school's sections a post may be limited to; none when no school is open.
  std::vector<SectionChoice> sections();
  std::vector<PostSummary> list(bool activeOnly);
  // posts.manage; returns the post's identifier.
  std::string save(const PostForm& form);
  // Direction only: unbinds every device of the post.
  void releaseDevices(const std::string& postId);
  // Direction only: unbinds this device, then forgets the active post.
  void releaseCurrentDevice();

  // --- roles
  std::vector<SchoolRole> roles();
  RoleMatrix roleMatrix();
  // Direction only.
  void saveRoleGrants(const std::string& roleId, const std::vector<std::string>& permissionKeys);
  // Direction only; returns the new role's identifier.
  std::string createRole(const std::string& label, const std::string& templateRoleId);

 private:
  PostsFacadeParts parts_;
};

}  // namespace vantrel
