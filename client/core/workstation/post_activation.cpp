// Choosing, activating and releasing workstation posts, and the device's binding to its
// school.

#include <algorithm>

#include "access/guards.h"
#include "access/pin_hash.h"
#include "access/post_scope.h"
#include "access/roles.h"
#include "api/transport.h"
#include "posts/post_summary.h"
#include "records/accessors.h"
#include "support/user_error.h"
#include "workstation/device_binding.h"
#include "workstation/workstation.h"

namespace vantrel {

namespace {

constexpr const char* kOfflineSwitchMessage =
    "Connectez-vous pour changer de poste. Seul le dernier poste vérifié peut être rouvert hors "
    "connexion.";

// The service never sends a post's PIN hash, so the last post verified online is checked
// offline against a verifier this device made itself from the PIN typed then: a PIN hash
// with a salt of its own, kept with the device's local values and never synchronised.
// {"postId": …, "verifier": hash, or null for a post opened without a PIN}.
std::string verifiedPinKey(const std::string& accountId, const std::string& schoolId) {
  return "vantrel:verified-post-pin:" + accountId + ":" + schoolId;
}

}  // namespace

void Workstation::selectPostRole(const std::string& roleKey, const std::string& postId,
                                 const std::string& pin) {
  const std::string schoolId = openSchoolId();
  std::optional<PostSummary> post;
  {
    std::lock_guard lock(mutex_);
    for (const PostSummary& candidate : postAccounts_) {
      if (candidate.id == postId) post = candidate;
    }
  }
  if (!post || post->status != kPostActive || post->roleKey != roleKey) {
    throw UserError("Ce poste n’est pas actif ou son rôle est invalide.", "invalid_post");
  }
  try {
    activatePost(schoolId, postId, pin);
  } catch (const std::exception&) {
    clearPostRole();
    throw;
  }
  bindAfterActivation(schoolId, roleKey == kDirectionRoleKey);

  // The records now are those the post sees: its role and sections are read from them when
  // they hold the post, else from the summary it was chosen from.
  const std::vector<SchoolRole> schoolRoles = roles();
  const std::vector<PostSummary> current = postSummaries(false);
  auto fromRecords =
      std::find_if(current.begin(), current.end(),
                   [&](const PostSummary& candidate) { return candidate.id == postId; });
  if (fromRecords != current.end()) post = *fromRecords;
  dependencies_.session.setActivePost(contextFor(schoolId, *post, schoolRoles));
  {
    std::lock_guard lock(mutex_);
    postAccountLabel_ = post->label;
  }
  reloadPostLists();
}

void Workstation::activatePost(const std::string& schoolId, const std::string& postId,
                               const std::string& pin) {
  if (!dependencies_.workspace.online()) {
    activateOffline(schoolId, postId, pin);
    return;
  }
  try {
    activateOnline(schoolId, postId, pin);
  } catch (const NetworkError&) {
    // The service could not be reached after all: the offline rule decides.
    activateOffline(schoolId, postId, pin);
  }
}

void Workstation::activateOffline(const std::string& schoolId, const std::string& postId,
                                  const std::string& pin) {
  const std::optional<std::string> verified = dependencies_.persistentValues.getText(
      verifiedPostKey(dependencies_.session.accountId(), schoolId));
  const RecordPtr record = schoolRecords().find(kPostRecordType, postId);
  if (!verified || *verified != postId || !record || record->isTombstone()) {
    throw UserError(kOfflineSwitchMessage, "offline_post_change");
  }
  const Json data = record->parsedData();
  if (readPostStatus(fieldText(data, {"status"})) != kPostActive) {
    throw UserError(kOfflineSwitchMessage, "offline_post_change");
  }
  if (postHasPin(data)) {
    // A new PIN set on this device and not yet sent is still in the record; otherwise the
    // verifier made when the post was last opened online decides.
    std::string verifier = fieldText(data, {"pinHash"});
    if (verifier.empty()) {
      const std::optional<Json> kept = dependencies_.persistentValues.getJson(
          verifiedPinKey(dependencies_.session.accountId(), schoolId));
      if (kept && kept->is_object() && kept->value("postId", "") == postId) {
        verifier = fieldText(*kept, {"verifier"});
      }
      if (verifier.empty()) throw UserError(kOfflineSwitchMessage, "offline_post_change");
    }
    if (!verifyPin(pin, verifier)) throw UserError("Code d’accès incorrect.", "invalid_pin");
  }
  dependencies_.workspace.reopenLocalCopy();
}

void Workstation::activateOnline(const std::string& schoolId, const std::string& postId,
                                 const std::string& pin) {
  const std::string verifiedKey = verifiedPostKey(dependencies_.session.accountId(), schoolId);
  const std::optional<std::string> verified = dependencies_.persistentValues.getText(verifiedKey);
  if (dependencies_.workspace.counters().pending > 0 && verified != postId) {
    // Changes made under one post are sent before another post's session starts.
    try {
      dependencies_.workspace.flushPending();
    } catch (const std::exception&) {
      // Whatever failed, what is still pending decides below.
    }
    if (dependencies_.workspace.counters().pending > 0) {
      throw UserError("Synchronisez les opérations en attente avant de changer de poste.",
                      "pending_changes");
    }
  }
  dependencies_.session.authenticatedClient().activatePost(schoolId, postId, pin);
  dependencies_.workspace.openSchool(schoolId, /*forceOnline=*/true);
  dependencies_.persistentValues.setText(verifiedKey, postId);
  dependencies_.persistentValues.setJson(
      verifiedPinKey(dependencies_.session.accountId(), schoolId),
      Json{{"postId", postId},
           {"verifier", pin.empty() ? Json(nullptr) : Json(hashPin(pin, dependencies_.random))}});
}

// --- device binding

void Workstation::resolveDevicePostAssignment() {
  const WorkspacePtr workspace = dependencies_.workspace.workspace();
  if (!workspace) {
    std::lock_guard lock(mutex_);
    deviceAssignmentPostId_.clear();
    return;
  }
  std::optional<AssignedPost> assigned;
  if (RecordPtr post = postAssignedToDevice(workspace->records, dependencies_.session.deviceId())) {
    assigned = AssignedPost{std::string(post->entityId()), isDirectionPost(post->parsedData())};
  }
  const DeviceBindingDecision decision = resolveDeviceBinding(
      workspace->schoolId, boundSchoolId(), assigned, !workspace->loadedFromSnapshot);
  if (decision.change == DeviceBindingDecision::Change::kBind) {
    setDeviceAssignmentSchool(workspace->schoolId);
  } else if (decision.change == DeviceBindingDecision::Change::kClear) {
    setDeviceAssignmentSchool("");
  }
  std::lock_guard lock(mutex_);
  deviceAssignmentPostId_ = decision.assignedPostId;
}

void Workstation::setDeviceAssignmentSchool(const std::string& schoolId) {
  if (schoolId.empty()) {
    dependencies_.persistentValues.remove(kDeviceBindingKey);
  } else {
    dependencies_.persistentValues.setText(kDeviceBindingKey, schoolId);
  }
}

void Workstation::bindAfterActivation(const std::string& schoolId, bool directionPost) {
  setDeviceAssignmentSchool(directionPost ? "" : schoolId);
}

void Workstation::releasePostDeviceAssignments(const std::string& postId) {
  requireDirection(dependencies_.session.activePost());
  const RecordPtr record = schoolRecords().find(kPostRecordType, postId);
  if (!record || record->isTombstone()) throw UserError("Poste introuvable.", "post_not_found");
  Json data = record->parsedData();
  const std::vector<std::string> devices = fieldList(data, {"assignedDeviceIds"});
  const bool thisDevice =
      std::find(devices.begin(), devices.end(), dependencies_.session.deviceId()) != devices.end();
  data["assignedDeviceIds"] = Json::array();
  data["lastDeviceReleaseAt"] = isoNow(dependencies_.clock);
  dependencies_.workspace.upsert(std::string(kPostRecordType), postId, data);
  if (thisDevice) setDeviceAssignmentSchool("");
  reloadPostLists();
  resolveDevicePostAssignment();
}

void Workstation::releaseCurrentDeviceAssignment() {
  requireDirection(dependencies_.session.activePost());
  if (RecordPtr post = postAssignedToDevice(schoolRecords(), dependencies_.session.deviceId())) {
    releasePostDeviceAssignments(std::string(post->entityId()));
  }
  setDeviceAssignmentSchool("");
  clearPostRole();
}

}  // namespace vantrel
