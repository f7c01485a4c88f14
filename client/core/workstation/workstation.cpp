// The workstation's account, school and role operations, its state, and the link to the
// sync engine's notifications. Post activation and device binding are in post_activation.cpp.

#include "workstation/workstation.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "access/guards.h"
#include "access/post_scope.h"
#include "access/role_editing.h"
#include "access/roles.h"
#include "records/accessors.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"
#include "workstation/device_binding.h"

namespace vantrel {

namespace {

constexpr const char* kNoSchoolMessage = "Aucun établissement n’est ouvert.";

// The first letters of the first two words, upper-cased with French rules.
std::string initialsOf(const std::string& name) {
  // Works on Unicode code points so accented first letters, such as "É", are kept whole.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  icu::UnicodeString initials;
  bool inWord = false;
  int words = 0;
  // moveIndex32 steps by code point, so a surrogate pair is never split; the loop stops once two
  // words have started.
  for (int32_t at = 0; at < text.length() && words < 2; at = text.moveIndex32(at, 1)) {
    const UChar32 c = text.char32At(at);
    const bool blank = u_isUWhiteSpace(c);
    // A word starts at the first non-blank after a blank or at the start. For example "  jean
    // dupont martin" yields "jd", then "JD".
    if (!blank && !inWord) {
      initials.append(c);
      ++words;
    }
    inWord = !blank;
  }
  // Upper-cased as a whole with French locale rules after collection.
  initials.toUpper(icu::Locale::getFrench());
  std::string result;
  initials.toUTF8String(result);
  return result;
}

}  // namespace

// Key under which the id of the last post verified online is kept, per account and school, for the
// offline reopening rule in post activation.
std::string verifiedPostKey(const std::string& accountId, const std::string& schoolId) {
  return "vantrel:verified-post:" + accountId + ":" + schoolId;
}

// Schools and posts go through their own toJson, so the screens receive the flattened entries
// rather than raw records.
Json toJson(const WorkstationState& state) {
  Json schools = Json::array();
  for (const SchoolEntry& entry : state.schools) schools.push_back(toJson(entry));
  Json posts = Json::array();
  for (const PostSummary& post : state.postAccounts) posts.push_back(toJson(post));
  return Json{{"webAuthenticated", state.webAuthenticated},
              {"currentUserName", state.currentUserName},
              {"currentUserInitials", state.currentUserInitials},
              {"schoolChoices", state.schoolChoices},
              {"schools", std::move(schools)},
              {"activeSchoolId", state.activeSchoolId},
              {"postAccounts", std::move(posts)},
              {"postRole", state.postRole},
              {"postAccountId", state.postAccountId},
              {"postAccountLabel", state.postAccountLabel},
              {"postRoleLabel", state.postRoleLabel},
              {"postPermissions", state.postPermissions},
              {"postSectionIds", state.postSectionIds},
              {"deviceAssignmentPostId", state.deviceAssignmentPostId},
              {"deviceAssignmentSchoolId", state.deviceAssignmentSchoolId},
              {"isDeviceSchoolLocked", state.isDeviceSchoolLocked}};
}

// Lets the store's notifications reach the workstation only while it exists.
struct Workstation::ListenerLink {
  // Guards target, so the destructor's clearing and a notification's use never overlap.
  std::mutex mutex;
  // Set by the constructor, cleared by the destructor; null means notifications are dropped.
  Workstation* target = nullptr;
};

Workstation::Workstation(Dependencies dependencies)
    : dependencies_(dependencies), listenerLink_(std::make_shared<ListenerLink>()) {
  listenerLink_->target = this;
  // The listener holds only a weak reference, so it never keeps the link alive on its own.
  std::weak_ptr<ListenerLink> link = listenerLink_;
  dependencies_.workspace.addListener(SyncListener{
      .syncState = nullptr,
      .dataChanged =
          [link](const std::string&) {
            // Fails once the workstation has released its link.
            auto alive = link.lock();
            if (!alive) return;
            std::lock_guard lock(alive->mutex);
            // reloadPostLists runs with the link mutex held, so the destructor waits for a running
            // notification before the workstation goes.
            if (alive->target) alive->target->reloadPostLists();
          },
  });
}

Workstation::~Workstation() {
  std::lock_guard lock(listenerLink_->mutex);
  listenerLink_->target = nullptr;
}

// The snapshot mixes live session data, fields copied under mutex_, and values derived from both
// after the lock is released.
WorkstationState Workstation::state() const {
  WorkstationState state;
  state.webAuthenticated = dependencies_.session.authenticated();
  state.currentUserName = dependencies_.session.accountName();
  state.currentUserInitials = initialsOf(state.currentUserName);
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (workspace) state.activeSchoolId = workspace->schoolId;
  {
    std::lock_guard lock(mutex_);
    state.schoolChoices = schoolChoices_;
    state.postAccounts = postAccounts_;
    state.postAccountLabel = postAccountLabel_;
    state.deviceAssignmentPostId = deviceAssignmentPostId_;
  }
  state.schools = schoolEntries(state.schoolChoices, state.activeSchoolId);

  const auto context = dependencies_.session.activePost();
  if (context && !context->postId.empty()) {
    state.postRole = context->roleKey;
    state.postAccountId = context->postId;
    state.postPermissions = context->permissions;
    if (context->sectionIds) state.postSectionIds = *context->sectionIds;
  } else {
    // Without an active post, the snapshot drops the post label even if the cached field still
    // holds one.
    state.postAccountLabel.clear();
  }
  // Label fallbacks in order: the post's own label, then the label of the role with the post's
  // key, then "Poste à choisir".
  state.postRoleLabel = state.postAccountLabel;
  if (state.postRoleLabel.empty() && !state.postRole.empty()) {
    for (const SchoolRole& role : roles()) {
      if (role.key == state.postRole) state.postRoleLabel = role.label;
    }
  }
  if (state.postRoleLabel.empty()) state.postRoleLabel = "Poste à choisir";
  state.deviceAssignmentSchoolId = boundSchoolId();
  // For example, bound to "s1" with no active post gives an empty postRole, so the device is
  // locked; a Direction post unlocks it.
  state.isDeviceSchoolLocked =
      !state.deviceAssignmentSchoolId.empty() && state.postRole != kDirectionRoleKey;
  return state;
}

// --- account

bool Workstation::loadRemoteWeb() {
  // false only when no session can be restored; a failed school list is swallowed and still
  // returns true.
  if (!dependencies_.session.restoreSession()) return false;
  try {
    refreshRemoteSchools();
  } catch (const std::exception&) {
    // No list and no cached one: the school screen offers to reload it.
  }
  return true;
}

void Workstation::loginWeb(const std::string& identifier, const std::string& password) {
  dependencies_.session.login(identifier, password);
  try {
    refreshRemoteSchools();
  } catch (const std::exception&) {
    // Signed in all the same; the school screen offers to reload the list.
  }
}

void Workstation::registerWeb(const RegistrationForm& form) {
  dependencies_.session.registerAccount(form);
  std::lock_guard lock(mutex_);
  // A newly registered account is shown an empty school list rather than the previous one.
  schoolChoices_ = Json::array();
}

void Workstation::requestWebPasswordReset(const std::string& email) {
  dependencies_.session.requestPasswordReset(email);
}

void Workstation::resetWebPassword(const std::string& email, const std::string& code,
                                   const std::string& password) {
  dependencies_.session.resetPassword(email, code, password);
}

void Workstation::logoutWeb() {
  // The school is closed while the session is still signed in. Every cached field is then cleared,
  // including the remembered locked post.
  dependencies_.workspace.closeSchool();
  dependencies_.session.logout();
  std::lock_guard lock(mutex_);
  schoolChoices_ = Json::array();
  postAccounts_.clear();
  postAccountLabel_.clear();
  deviceAssignmentPostId_.clear();
  lockedSchoolId_.clear();
  lockedPostId_.clear();
}

// The cached choices change only when listSchools returns; a throw leaves the previous list in
// place.
Json Workstation::refreshRemoteSchools() {
  Json choices = dependencies_.session.listSchools();
  std::lock_guard lock(mutex_);
  schoolChoices_ = choices;
  return choices;
}

// --- schools

std::string Workstation::createSchool(const std::string& name, const std::string& city,
                                      const std::string& country) {
  const std::string schoolId = registerSchool(name, city, country);
  openCreatedSchool(schoolId);
  return schoolId;
}

std::string Workstation::registerSchool(const std::string& name, const std::string& city,
                                        const std::string& country) {
  const Json answer = dependencies_.session.authenticatedClient().createSchool(name, city, country);
  // An answer without "school", or without a schoolId inside it, raises school_missing.
  const std::string schoolId =
      answer.contains("school") ? fieldText(answer["school"], {"schoolId"}) : std::string();
  if (schoolId.empty()) {
    throw UserError("L’API n’a pas retourné l’école créée.", "school_missing");
  }
  return schoolId;
}

WorkspacePtr Workstation::openCreatedSchool(const std::string& schoolId) {
  // The post role is cleared before opening, so no post carries over from another school.
  clearPostRole();
  WorkspacePtr workspace = dependencies_.workspace.openSchool(schoolId, /*forceOnline=*/true);
  reloadPostLists();
  return workspace;
}

WorkspacePtr Workstation::openRemoteSchool(const Json& choice) {
  const auto context = dependencies_.session.activePost();
  const bool direction = context && context->roleKey == kDirectionRoleKey;
  const std::string bound = boundSchoolId();
  const std::string chosenId = fieldText(choice, {"schoolId", "legacySchoolId"});
  // Direction may open any school. Others are refused before any preparation when the choice's id
  // differs from the bound school.
  if (!bound.empty() && bound != chosenId && !direction) {
    throw UserError(
        "Cet appareil est verrouillé sur son école. La Direction doit d’abord le "
        "libérer.",
        "device_locked");
  }
  const SchoolPreparationCalls calls{
      .migrate =
          [this](const std::string& legacyId) {
            return dependencies_.session.authenticatedClient().migrateLegacySchool(legacyId);
          },
      .listSchools = [this] { return dependencies_.session.listSchools(); },
  };
  const std::string schoolId =
      prepareSchool(choice, calls, dependencies_.clock, dependencies_.preparationWaiter);
  // Checked again with the id prepareSchool returns, since the choice's id may be a
  // legacySchoolId.
  if (!bound.empty() && bound != schoolId && !direction) {
    throw UserError("L’école préparée ne correspond pas à l’affectation de cet appareil.",
                    "device_locked");
  }

  clearPostRole();
  WorkspacePtr workspace = dependencies_.workspace.openSchool(schoolId);
  // A school that asks for a post to be chosen has posts, even when this device has no copy
  // of them yet.
  if (!dependencies_.workspace.awaitingPost() &&
      workspace->records.ofType(kPostRecordType).empty()) {
    const std::string postId = newUuid(dependencies_.random);
    const SystemRole* role = systemRoleByKey(kDirectionRoleKey);
    workspace = dependencies_.workspace.upsert(std::string(kPostRecordType), postId,
                                               Json{{"id", postId},
                                                    {"schoolId", schoolId},
                                                    {"roleId", role->id},
                                                    {"roleKey", role->key},
                                                    {"label", "Direction initiale"},
                                                    {"holderName", nullptr},
                                                    {"status", kPostActive},
                                                    {"sectionIds", Json::array()},
                                                    {"pinHash", nullptr},
                                                    {"assignedDeviceIds", Json::array()},
                                                    {"provisionedFromLegacyImport", true}});
  }
  // The post lists are reloaded before the binding is resolved, and the binding resolution reads
  // the workspace records as they now stand.
  reloadPostLists();
  resolveDevicePostAssignment();
  try {
    refreshRemoteSchools();
  } catch (const std::exception&) {
    // The school is open; the list is only refreshed for its state labels.
  }
  return workspace;
}

// --- posts

std::vector<PostSummary> Workstation::postSummaries(bool activeOnly) const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  // No open school gives an empty list.
  if (!workspace) return {};
  return vantrel::postSummaries(workspace->records, workspace->schoolId, activeOnly);
}

std::vector<PostSummary> Workstation::refreshPostChoices() {
  const std::string schoolId = openSchoolId();
  std::vector<PostSummary> posts;
  bool fromService = false;
  // Online, pending changes go first so that posts just written locally are listed by the service.
  // Any service failure falls back to the local copy.
  if (dependencies_.workspace.online()) {
    // Posts saved here a moment ago (the "Direction initiale" of a school just opened) must
    // reach the service before it lists them.
    sendPendingChanges();
    try {
      const Json answer = dependencies_.session.authenticatedClient().listPosts(schoolId);
      posts = postSummariesFromService(answer.value("posts", Json::array()));
      fromService = true;
    } catch (const std::exception&) {
      // The service cannot answer: the posts of the local copy serve.
    }
  }
  if (!fromService) posts = postSummaries(false);
  {
    std::lock_guard lock(mutex_);
    postAccounts_ = posts;
  }
  // Run after the list is stored, so the binding reflects the posts just fetched.
  resolveDevicePostAssignment();
  return posts;
}

void Workstation::clearPostRole() {
  dependencies_.session.clearActivePost();
  std::lock_guard lock(mutex_);
  postAccountLabel_.clear();
}

// Remembers the school and post for preselectedPostId, only when both exist and the post id is not
// empty.
void Workstation::lockPostSession() {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (const auto context = dependencies_.session.activePost();
      workspace && context && !context->postId.empty()) {
    std::lock_guard lock(mutex_);
    lockedSchoolId_ = workspace->schoolId;
    lockedPostId_ = context->postId;
  }
  if (workspace && dependencies_.workspace.online()) {
    // Once the post is locked the service takes nothing more from this session: what it
    // changed is sent first, or the next post could not open until it was.
    sendPendingChanges();
    // On failure the role is still cleared before rethrowing, so the post is left closed on every
    // path.
    try {
      dependencies_.session.authenticatedClient().lockPost(workspace->schoolId);
    } catch (const std::exception&) {
      clearPostRole();
      throw;
    }
  }
  clearPostRole();
}

std::string Workstation::preselectedPostId() const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  std::lock_guard lock(mutex_);
  // The remembered post is offered only back in the same school.
  if (!workspace || workspace->schoolId != lockedSchoolId_) return "";
  return lockedPostId_;
}

// Checks the active post against the cached postAccounts_. It clears the role when the post is
// gone, inactive, or of a role the school no longer has.
void Workstation::refreshActivePostAuthorization() {
  const auto context = dependencies_.session.activePost();
  if (!context || context->postId.empty()) return;
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (!workspace || workspace->schoolId != context->schoolId) return;
  const std::vector<SchoolRole> schoolRoles = roles();
  std::optional<PostSummary> post;
  {
    std::lock_guard lock(mutex_);
    for (const PostSummary& candidate : postAccounts_) {
      if (candidate.id == context->postId) post = candidate;
    }
  }
  const bool knownRole =
      post && std::any_of(schoolRoles.begin(), schoolRoles.end(),
                          [&](const SchoolRole& role) { return role.key == post->roleKey; });
  if (!post || post->status != kPostActive || !knownRole) {
    clearPostRole();
    return;
  }
  ActivePostContext refreshed = contextFor(context->schoolId, *post, schoolRoles);
  // The session context is rewritten only when something differs.
  if (refreshed != *context) dependencies_.session.setActivePost(std::move(refreshed));
  std::lock_guard lock(mutex_);
  postAccountLabel_ = post->label;
}

ActivePostContext Workstation::contextFor(const std::string& schoolId, const PostSummary& post,
                                          const std::vector<SchoolRole>& roles) {
  ActivePostContext context;
  context.schoolId = schoolId;
  context.postId = post.id;
  context.roleKey = post.roleKey;
  context.permissions = effectivePermissions(post.roleKey, vantrel::rolePermissionMatrix(roles));
  // Section limits are set only for non-Direction posts with at least one section; otherwise
  // sectionIds stays unset.
  if (post.roleKey != kDirectionRoleKey && !post.sectionIds.empty()) {
    context.sectionIds = post.sectionIds;
  }
  return context;
}

void Workstation::reloadPostLists() {
  std::vector<PostSummary> posts = postSummaries(false);
  {
    std::lock_guard lock(mutex_);
    postAccounts_ = std::move(posts);
  }
  refreshActivePostAuthorization();
}

std::string Workstation::savePost(const PostForm& form) {
  const std::string schoolId = openSchoolId();
  const RecordSet records = schoolRecords();
  Json existing = Json::object();
  bool isNew = true;
  // An empty id, an unknown id or a tombstone makes the save a new post.
  if (!form.id.empty()) {
    if (RecordPtr current = records.find(kPostRecordType, form.id);
        current && !current->isTombstone()) {
      existing = current->parsedData();
      isNew = false;
    }
  }
  const SavedPost saved = buildSavedPost(form, existing, schoolId, rolesOfSchool(records, schoolId),
                                         dependencies_.session.activePost(), dependencies_.random);
  // The other posts exclude tombstones and the post being saved, so the check sees the school as
  // it would be after the save.
  std::vector<Json> otherPosts;
  for (const RecordPtr& post : records.ofType(kPostRecordType)) {
    if (!post->isTombstone() && post->entityId() != saved.entityId) {
      otherPosts.push_back(post->parsedData());
    }
  }
  // Runs before the upsert, so a refusal writes nothing.
  refuseWhileDirectionHasNoCode(saved, isNew, otherPosts);
  dependencies_.workspace.upsert(std::string(kPostRecordType), saved.entityId, saved.data);
  reloadPostLists();
  return saved.entityId;
}

// --- roles

std::vector<SchoolRole> Workstation::roles() const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  // No open school: roles come from an empty record set and an empty school id.
  if (!workspace) return rolesOfSchool(std::vector<RecordPtr>{}, "");
  return rolesOfSchool(workspace->records, workspace->schoolId);
}

std::vector<RolePermissionRow> Workstation::rolePermissionMatrix() const {
  return vantrel::rolePermissionMatrix(roles());
}

void Workstation::saveRolePermissions(const std::string& roleId,
                                      const std::vector<std::string>& permissionKeys) {
  const std::string schoolId = openSchoolId();
  const RecordSet records = schoolRecords();
  Json existing;
  if (RecordPtr current = records.find("role_permissions", roleId);
      current && !current->isTombstone()) {
    existing = current->parsedData();
  }
  const RoleRecordChange change =
      roleGrantsChange(dependencies_.session.activePost(), rolesOfSchool(records, schoolId),
                       schoolId, roleId, permissionKeys, existing);
  dependencies_.workspace.upsert("role_permissions", change.entityId, change.data);
  reloadPostLists();
}

std::string Workstation::createCustomRole(const std::string& label,
                                          const std::string& templateRoleId) {
  const std::string schoolId = openSchoolId();
  const RoleRecordChange change =
      customRoleChange(dependencies_.session.activePost(), rolesOfSchool(schoolRecords(), schoolId),
                       schoolId, label, templateRoleId, dependencies_.random);
  dependencies_.workspace.upsert("role_permissions", change.entityId, change.data);
  return change.entityId;
}

// --- helpers

void Workstation::sendPendingChanges() {
  // Waits for the background sync so the pending count is current; with nothing pending no flush
  // is tried.
  dependencies_.workspace.waitForBackgroundSync();
  if (dependencies_.workspace.counters().pending == 0) return;
  try {
    dependencies_.workspace.flushPending();
  } catch (const std::exception&) {
    // Recorded by the store and retried; whoever needs them sent checks what is pending.
  }
}

std::string Workstation::openSchoolId() const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  // Throws no_school when no school is open, as schoolRecords does.
  if (!workspace) throw UserError(kNoSchoolMessage, "no_school");
  return workspace->schoolId;
}

RecordSet Workstation::schoolRecords() const {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (!workspace) throw UserError(kNoSchoolMessage, "no_school");
  return workspace->records;
}

std::string Workstation::boundSchoolId() const {
  // An absent key reads as "", meaning the device is not bound.
  return dependencies_.persistentValues.getText(kDeviceBindingKey).value_or("");
}

}  // namespace vantrel
