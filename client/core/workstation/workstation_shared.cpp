// The workstation's shared state, its view for the screens, and the link to the sync engine's
// notifications.

#include "workstation/workstation_shared.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "access/roles.h"
#include "support/user_error.h"
#include "sync/local_copy_summary.h"
#include "workstation/device_binding.h"

namespace vantrel {
namespace {

// Raised by openSchoolId and schoolRecords with the code "no_school" when the store has no open
// workspace.
constexpr const char* kNoSchoolMessage = "Aucun établissement n’est ouvert.";

// The first letters of the first two words, upper-cased with French rules.
std::string initialsOf(const std::string& name) {
  // Example: "  HOUNKPÈ Aïcha" gives "H" and "A", then "HA"; leading blanks are skipped because a
  // letter counts only when it follows a blank or the start.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  icu::UnicodeString initials;
  bool inWord = false;
  int words = 0;
  // moveIndex32 steps by code point, so a character outside the basic plane counts as one letter;
  // the loop stops as soon as a second word has begun.
  for (int32_t at = 0; at < text.length() && words < 2; at = text.moveIndex32(at, 1)) {
    const UChar32 c = text.char32At(at);
    const bool blank = u_isUWhiteSpace(c);
    if (!blank && !inWord) {
      initials.append(c);
      ++words;
    }
    inWord = !blank;
  }
  // French locale rules apply to the upper-casing, not the default locale.
  initials.toUpper(icu::Locale::getFrench());
  std::string result;
  initials.toUTF8String(result);
  return result;
}

}  // namespace

// Lets the store's notifications reach the shared state only while it exists.
struct WorkstationShared::ListenerLink {
  // Held by the notification callback while it calls into the target and by the destructor while
  // it clears it, so the two never overlap.
  std::mutex mutex;
  // Null after destruction; a notification then does nothing.
  WorkstationShared* target = nullptr;
};

WorkstationShared::WorkstationShared(WorkstationDependencies dependencies)
    : dependencies_(dependencies), listenerLink_(std::make_shared<ListenerLink>()) {
  listenerLink_->target = this;
  // A weak reference, so the listener does not keep the link alive after this object releases it.
  std::weak_ptr<ListenerLink> link = listenerLink_;
  dependencies_.workspace.addListener(SyncListener{
      .syncState = nullptr,
      .dataChanged =
          [link](const std::string&) {
            // Fails once the shared object and its link are gone; the notification is then
            // dropped.
            auto alive = link.lock();
            if (!alive) return;
            std::lock_guard lock(alive->mutex);
            if (alive->target) alive->target->reloadPostLists();
          },
  });
}

WorkstationShared::~WorkstationShared() {
  // Waits for a notification already running reloadPostLists to finish before this object goes
  // away.
  std::lock_guard lock(listenerLink_->mutex);
  listenerLink_->target = nullptr;
}

WorkstationState WorkstationShared::state() const {
  WorkstationState state;
  state.webAuthenticated = dependencies_.session.authenticated();
  state.currentUserName = dependencies_.session.accountName();
  state.currentUserInitials = initialsOf(state.currentUserName);
  // The session and store are read outside the shared lock; only the shared fields are copied
  // under it.
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (workspace) state.activeSchoolId = workspace->schoolId;
  {
    std::lock_guard lock(mutex_);
    state.schoolChoices = fields_.schoolChoices;
    state.postAccounts = fields_.postAccounts;
    state.postAccountLabel = fields_.postAccountLabel;
    state.deviceAssignmentPostId = fields_.deviceAssignmentPostId;
  }
  // The service's list, with the name and counts of the copies this device holds.
  state.schools = schoolEntries(withLocalCopies(state.schoolChoices, dependencies_.persistentValues,
                                                dependencies_.session.accountId()),
                                state.activeSchoolId);

  const auto context = dependencies_.session.activePost();
  // A context without a post identifier counts as no post.
  if (context && !context->postId.empty()) {
    state.postRole = context->roleKey;
    state.postAccountId = context->postId;
    state.postPermissions = context->permissions;
    if (context->sectionIds) state.postSectionIds = *context->sectionIds;
  } else {
    // Without an active post a leftover label is not shown.
    state.postAccountLabel.clear();
  }
  state.postRoleLabel = state.postAccountLabel;
  // Falls back to the role's label; if several roles share the key, the last one in the list wins.
  if (state.postRoleLabel.empty() && !state.postRole.empty()) {
    for (const SchoolRole& role : roles()) {
      if (role.key == state.postRole) state.postRoleLabel = role.label;
    }
  }
  if (state.postRoleLabel.empty()) state.postRoleLabel = "Poste à choisir";
  state.deviceAssignmentSchoolId = boundSchoolId();
  // Example: bound to school "s1" with an administration post gives true; with the Direction's
  // post, or with no binding, it gives false.
  state.isDeviceSchoolLocked =
      !state.deviceAssignmentSchoolId.empty() && state.postRole != kDirectionRoleKey;
  return state;
}

// --- the open school

std::string WorkstationShared::openSchoolId() const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (!workspace) throw UserError(kNoSchoolMessage, "no_school");
  return workspace->schoolId;
}

RecordSet WorkstationShared::schoolRecords() const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (!workspace) throw UserError(kNoSchoolMessage, "no_school");
  return workspace->records;
}

std::vector<SchoolRole> WorkstationShared::roles() const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  // An empty record set with no school identifier yields the system roles alone.
  if (!workspace) return rolesOfSchool(std::vector<RecordPtr>{}, "");
  return rolesOfSchool(workspace->records, workspace->schoolId);
}

std::vector<PostSummary> WorkstationShared::postSummaries(bool activeOnly) const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (!workspace) return {};
  return vantrel::postSummaries(workspace->records, workspace->schoolId, activeOnly);
}

std::string WorkstationShared::boundSchoolId() const {
  // A missing binding value reads as "".
  return dependencies_.persistentValues.getText(kDeviceBindingKey).value_or("");
}

// --- the active post

void WorkstationShared::reloadPostLists() {
  // Built from the store before the lock is taken, so the lock is never held while the records are
  // read.
  std::vector<PostSummary> posts = postSummaries(false);
  {
    std::lock_guard lock(mutex_);
    fields_.postAccounts = std::move(posts);
  }
  // Runs after the list is replaced, because the active post is looked up in that list.
  refreshActivePostAuthorization();
}

void WorkstationShared::refreshActivePostAuthorization() {
  const auto context = dependencies_.session.activePost();
  // Nothing to follow when no post is active.
  if (!context || context->postId.empty()) return;
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  // A workspace of another school, or none, leaves the context as it is instead of clearing it.
  if (!workspace || workspace->schoolId != context->schoolId) return;
  const std::vector<SchoolRole> schoolRoles = roles();
  std::optional<PostSummary> post;
  {
    std::lock_guard lock(mutex_);
    // The list is searched under the lock; a copy of the matching summary is kept, so the check
    // below works without the lock.
    for (const PostSummary& candidate : fields_.postAccounts) {
      if (candidate.id == context->postId) post = candidate;
    }
  }
  const bool knownRole =
      post && std::any_of(schoolRoles.begin(), schoolRoles.end(),
                          [&](const SchoolRole& role) { return role.key == post->roleKey; });
  // A post that is gone, not active, or whose role key is not among the school's roles is dropped.
  if (!post || post->status != kPostActive || !knownRole) {
    clearActivePost();
    return;
  }
  ActivePostContext refreshed = contextFor(context->schoolId, *post, schoolRoles);
  // The session is written only when the rebuilt context differs from the current one.
  if (refreshed != *context) dependencies_.session.setActivePost(std::move(refreshed));
  std::lock_guard lock(mutex_);
  fields_.postAccountLabel = post->label;
}

void WorkstationShared::clearActivePost() {
  // The session is cleared before the label, so state() never sees a label without a post as still
  // valid.
  dependencies_.session.clearActivePost();
  std::lock_guard lock(mutex_);
  fields_.postAccountLabel.clear();
}

ActivePostContext WorkstationShared::contextFor(const std::string& schoolId,
                                                const PostSummary& post,
                                                const std::vector<SchoolRole>& roles) {
  ActivePostContext context;
  context.schoolId = schoolId;
  context.postId = post.id;
  context.roleKey = post.roleKey;
  // Permissions come from the role's row in the matrix of the given roles, not from the post
  // itself.
  context.permissions = effectivePermissions(post.roleKey, rolePermissionMatrix(roles));
  // The Direction is never limited to sections; an empty list also leaves the limit unset, which
  // means all sections.
  if (post.roleKey != kDirectionRoleKey && !post.sectionIds.empty()) {
    context.sectionIds = post.sectionIds;
  }
  return context;
}

void WorkstationShared::sendPendingChanges() {
  // Waiting first makes the pending count include what a running background sync has left.
  dependencies_.workspace.waitForBackgroundSync();
  // With nothing pending, no flush is attempted.
  if (dependencies_.workspace.counters().pending == 0) return;
  try {
    dependencies_.workspace.flushPending();
  } catch (const std::exception&) {
    // Recorded by the store and retried; whoever needs them sent checks what is pending.
  }
}

}  // namespace vantrel
