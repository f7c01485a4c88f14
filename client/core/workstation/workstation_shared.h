#pragma once
// What the workstation's parts share. The workstation — what this device is doing for its
// user — is split by concern, one class each:
//
//   WorkstationAccount  (workstation_account.h)  sign-in, registration, password reset,
//                                                sign-out, the account's school list
//   WorkstationSchools  (workstation_schools.h)  creating and opening a school
//   WorkstationPosts    (workstation_posts.h)    the post choice, activation, lock, saving a post
//   DeviceAssignment    (device_assignment.h)    the device's binding to its school
//   WorkstationRoles    (workstation_roles.h)    the school's roles and their grants
//
// They share this object: the services they stand on, the little state more than one of them
// changes (the account's school list, the open school's post list and the active post's label,
// the device's assigned post, the post locked last) and the two steps that keep the active post
// in step with the records — every part that writes posts, roles or grants reloads the post
// list, and every part that leaves a post clears it here.
//
// Thread-safe: operations may come from several interface requests at once and the sync
// engine's notifications arrive on its own thread. No lock is held across a network call.
// Must be destroyed before the workspace store it listens to.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "access/effective_permissions.h"
#include "access/role_matrix.h"
#include "posts/post_summary.h"
#include "session/account_session.h"
#include "session/school_preparation.h"
#include "store/local_values.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "workstation/workstation_state.h"

namespace vantrel {

struct WorkstationDependencies {
  AccountSession& session;
  WorkspaceStore& workspace;
  ValueStore& persistentValues;  // the verified post and the device binding
  const Clock& clock;
  RandomSource& random;
  PreparationWaiter& preparationWaiter;
};

// The state that more than one part changes; read and changed under the shared lock only.
struct WorkstationFields {
  Json schoolChoices = Json::array();
  std::vector<PostSummary> postAccounts;
  std::string postAccountLabel;
  std::string deviceAssignmentPostId;
  // The post locked last and its school (see WorkstationPosts::preselectedPostId).
  std::string lockedSchoolId;
  std::string lockedPostId;
};

class WorkstationShared {
 public:
  // Listens to the store's data changes: the post list follows what sync brings.
  explicit WorkstationShared(WorkstationDependencies dependencies);
  ~WorkstationShared();
  WorkstationShared(const WorkstationShared&) = delete;
  WorkstationShared& operator=(const WorkstationShared&) = delete;

  const WorkstationDependencies& dependencies() const { return dependencies_; }

  WorkstationState state() const;

  // Calls `use` with the shared fields under the shared lock; returns what it returns. `use`
  // must not call back into the workstation.
  template <typename Use>
  auto withFields(Use use) const {
    std::lock_guard lock(mutex_);
    return use(fields_);
  }
  template <typename Use>
  auto withFields(Use use) {
    std::lock_guard lock(mutex_);
    return use(fields_);
  }

  // --- the open school, read from the store
  // Raise UserError "Aucun établissement n’est ouvert." (no_school) when none is open.
  std::string openSchoolId() const;
  RecordSet schoolRecords() const;
  // The open school's roles (the system roles alone when no school is open).
  std::vector<SchoolRole> roles() const;
  // The open school's post summaries from its records; empty when no school is open.
  std::vector<PostSummary> postSummaries(bool activeOnly) const;
  // The school this device is bound to, "" when none.
  std::string boundSchoolId() const;

  // --- the active post, kept in step with the records
  // Rebuilds the post list from the records, then refreshActivePostAuthorization (the device
  // binding is resolved only when a school is opened or its lists are reloaded).
  void reloadPostLists();
  // Follows changes of roles, grants, sections or post status: clears the active post when it
  // is no longer active with a known role, else refreshes its context.
  void refreshActivePostAuthorization();
  // Forgets the active post (and its label).
  void clearActivePost();
  // The context of `post` as the active post: its role's effective permissions among `roles`,
  // and its sections unless it is the Direction's.
  static ActivePostContext contextFor(const std::string& schoolId, const PostSummary& post,
                                      const std::vector<SchoolRole>& roles);
  // Sends what is pending, when it can; failures are left to the store's retry.
  void sendPendingChanges();

 private:
  struct ListenerLink;

  WorkstationDependencies dependencies_;
  std::shared_ptr<ListenerLink> listenerLink_;
  mutable std::mutex mutex_;  // guards fields_
  WorkstationFields fields_;
};

}  // namespace vantrel
