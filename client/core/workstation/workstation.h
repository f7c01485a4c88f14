#pragma once
// The workstation: what this device is doing for its user. Signed in or not, the account's
// schools, the open school, its workstation posts and the active one, the device's binding to
// its school, and the Direction's management of posts and roles.
//
// It stands on the account session (tokens, active post context) and the workspace store
// (the open school's records and their sync). Every protected operation checks the active
// post's permissions here before anything is written.
//
// Thread-safe: operations may come from several interface requests at once and the sync
// engine's notifications arrive on its own thread. No lock is held across a network call.
// The workstation must be destroyed before the workspace store it listens to.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "access/role_matrix.h"
#include "posts/post_editing.h"
#include "posts/post_summary.h"
#include "session/account_session.h"
#include "session/school_preparation.h"
#include "store/local_values.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "workstation/school_entries.h"

namespace vantrel {

// "vantrel:verified-post:<accountId>:<schoolId>": the last post activated online for that
// account and school, the only one that may be reopened without the service.
std::string verifiedPostKey(const std::string& accountId, const std::string& schoolId);

// What the screens show of the workstation.
struct WorkstationState {
  bool webAuthenticated = false;
  std::string currentUserName;
  std::string currentUserInitials;  // first letters of the first two words, upper-case
  Json schoolChoices = Json::array();
  std::vector<SchoolEntry> schools;
  std::string activeSchoolId;  // "" when no school is open
  std::vector<PostSummary> postAccounts;
  std::string postRole;  // role key of the active post, "" when none
  std::string postAccountId;
  std::string postAccountLabel;
  std::string postRoleLabel;                 // post label, else role label, else "Poste à choisir"
  std::vector<std::string> postPermissions;  // allowedPermissions: empty without a post
  std::vector<std::string> postSectionIds;   // empty: all sections
  std::string deviceAssignmentPostId;
  std::string deviceAssignmentSchoolId;
  bool isDeviceSchoolLocked = false;
};

Json toJson(const WorkstationState& state);

class Workstation {
 public:
  struct Dependencies {
    AccountSession& session;
    WorkspaceStore& workspace;
    ValueStore& persistentValues;  // the verified post and the device binding
    const Clock& clock;
    RandomSource& random;
    PreparationWaiter& preparationWaiter;
  };

  explicit Workstation(Dependencies dependencies);
  ~Workstation();
  Workstation(const Workstation&) = delete;
  Workstation& operator=(const Workstation&) = delete;

  WorkstationState state() const;

  // --- account
  // At start: takes up the kept session and, when signed in, loads the school list (a list
  // that cannot be had leaves the choices empty). Returns whether the account is signed in.
  bool loadRemoteWeb();
  void loginWeb(const std::string& identifier, const std::string& password);
  void registerWeb(const RegistrationForm& form);
  void requestWebPasswordReset(const std::string& email);
  void resetWebPassword(const std::string& email, const std::string& code,
                        const std::string& password);
  // Forgets the session, the open school and the active post; the local copies stay.
  void logoutWeb();
  // Reloads the school choices (the cached list when the service cannot be reached).
  Json refreshRemoteSchools();

  // --- schools
  // Creates a school at the service, opens it from its bootstrap and returns its identifier:
  // registerSchool, then openCreatedSchool.
  std::string createSchool(const std::string& name, const std::string& city,
                           const std::string& country);
  // Asks the service to create a school and returns its identifier; nothing is opened.
  std::string registerSchool(const std::string& name, const std::string& city,
                             const std::string& country);
  // Opens a school the account has just created, from the service (never from a local copy),
  // with no post active.
  WorkspacePtr openCreatedSchool(const std::string& schoolId);
  // Prepares (older-version schools) and opens a school of the list; the device lock rules
  // apply. Creates the "Direction initiale" post when the school has none.
  WorkspacePtr openRemoteSchool(const Json& choice);

  // --- posts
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
  // Re-reads the device's assigned post and binding from the open school's records.
  void resolveDevicePostAssignment();
  // Binds the device to a school ("" unbinds).
  void setDeviceAssignmentSchool(const std::string& schoolId);
  // Direction only: unbinds every device of the post.
  void releasePostDeviceAssignments(const std::string& postId);
  // Direction only: unbinds this device from its post, then forgets the active post.
  void releaseCurrentDeviceAssignment();
  // Follows changes of roles, grants, sections or post status received by sync: clears the
  // active post when it is no longer active with a known role, else refreshes its context.
  void refreshActivePostAuthorization();

  // The post summaries of the open school from its records.
  std::vector<PostSummary> postSummaries(bool activeOnly) const;
  // Saves a post (posts.manage); returns its identifier.
  std::string savePost(const PostForm& form);

  // --- roles
  std::vector<SchoolRole> roles() const;
  std::vector<RolePermissionRow> rolePermissionMatrix() const;
  // Direction only.
  void saveRolePermissions(const std::string& roleId,
                           const std::vector<std::string>& permissionKeys);
  // Direction only; returns the new role's identifier.
  std::string createCustomRole(const std::string& label, const std::string& templateRoleId);

 private:
  struct ListenerLink;

  // The context of `post` as the active post: its role's effective permissions among `roles`,
  // and its sections unless it is the Direction's.
  static ActivePostContext contextFor(const std::string& schoolId, const PostSummary& post,
                                      const std::vector<SchoolRole>& roles);
  // Activates a post at the service (or, without the service, the last verified post).
  void activatePost(const std::string& schoolId, const std::string& postId, const std::string& pin);
  void activateOffline(const std::string& schoolId, const std::string& postId,
                       const std::string& pin);
  void activateOnline(const std::string& schoolId, const std::string& postId,
                      const std::string& pin);
  // Rebuilds the post summaries from the records and re-derives the active post (the device
  // binding is resolved only when a school is opened or its lists are reloaded).
  void reloadPostLists();
  // Sends what is pending, when it can; failures are left to the store's retry.
  void sendPendingChanges();
  // The open school's identifier, or raises "Aucun établissement n’est ouvert.".
  std::string openSchoolId() const;
  RecordSet schoolRecords() const;
  std::string boundSchoolId() const;
  // Direction posts unbind the device, the others bind it to the school.
  void bindAfterActivation(const std::string& schoolId, bool directionPost);

  Dependencies dependencies_;
  std::shared_ptr<ListenerLink> listenerLink_;

  mutable std::mutex mutex_;  // guards the fields below
  Json schoolChoices_ = Json::array();
  std::vector<PostSummary> postAccounts_;
  std::string postAccountLabel_;
  std::string deviceAssignmentPostId_;
  // The post locked last and its school, for preselectedPostId().
  std::string lockedSchoolId_;
  std::string lockedPostId_;
};

}  // namespace vantrel
