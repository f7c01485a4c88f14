// Activating a workstation post: online, the service checks its PIN; without the service,
// only the last post verified online reopens, its PIN checked against a verifier kept here.

#include <algorithm>

#include "access/pin_hash.h"
#include "access/roles.h"
#include "api/transport.h"
#include "posts/post_summary.h"
#include "records/accessors.h"
#include "support/user_error.h"
#include "workstation/workstation_posts.h"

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

void WorkstationPosts::selectPostRole(const std::string& roleKey, const std::string& postId,
                                      const std::string& pin) {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const std::string schoolId = shared_.openSchoolId();
  std::optional<PostSummary> post = shared_.withFields([&](const WorkstationFields& fields) {
    std::optional<PostSummary> found;
    for (const PostSummary& candidate : fields.postAccounts) {
      if (candidate.id == postId) found = candidate;
    }
    return found;
  });
  if (!post || post->status != kPostActive || post->roleKey != roleKey) {
    throw UserError("Ce poste n’est pas actif ou son rôle est invalide.", "invalid_post");
  }
  try {
    activatePost(schoolId, postId, pin);
  } catch (const std::exception&) {
    clearPostRole();
    throw;
  }
  device_.bindAfterActivation(schoolId, roleKey == kDirectionRoleKey);

  // The records now are those the post sees: its role and sections are read from them when
  // they hold the post, else from the summary it was chosen from.
  const std::vector<SchoolRole> schoolRoles = shared_.roles();
  const std::vector<PostSummary> current = postSummaries(false);
  auto fromRecords =
      std::find_if(current.begin(), current.end(),
                   [&](const PostSummary& candidate) { return candidate.id == postId; });
  if (fromRecords != current.end()) post = *fromRecords;
  dependencies.session.setActivePost(WorkstationShared::contextFor(schoolId, *post, schoolRoles));
  shared_.withFields([&](WorkstationFields& fields) { fields.postAccountLabel = post->label; });
  shared_.reloadPostLists();
}

void WorkstationPosts::activatePost(const std::string& schoolId, const std::string& postId,
                                    const std::string& pin) {
  if (!shared_.dependencies().workspace.online()) {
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

void WorkstationPosts::activateOffline(const std::string& schoolId, const std::string& postId,
                                       const std::string& pin) {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const std::optional<std::string> verified = dependencies.persistentValues.getText(
      verifiedPostKey(dependencies.session.accountId(), schoolId));
  const RecordPtr record = shared_.schoolRecords().find(kPostRecordType, postId);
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
      const std::optional<Json> kept = dependencies.persistentValues.getJson(
          verifiedPinKey(dependencies.session.accountId(), schoolId));
      if (kept && kept->is_object() && kept->value("postId", "") == postId) {
        verifier = fieldText(*kept, {"verifier"});
      }
      if (verifier.empty()) throw UserError(kOfflineSwitchMessage, "offline_post_change");
    }
    if (!verifyPin(pin, verifier)) throw UserError("Code d’accès incorrect.", "invalid_pin");
  }
  dependencies.workspace.reopenLocalCopy();
}

void WorkstationPosts::activateOnline(const std::string& schoolId, const std::string& postId,
                                      const std::string& pin) {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const std::string verifiedKey = verifiedPostKey(dependencies.session.accountId(), schoolId);
  const std::optional<std::string> verified = dependencies.persistentValues.getText(verifiedKey);
  if (dependencies.workspace.counters().pending > 0 && verified != postId) {
    // Changes made under one post are sent before another post's session starts.
    try {
      dependencies.workspace.flushPending();
    } catch (const std::exception&) {
      // Whatever failed, what is still pending decides below.
    }
    if (dependencies.workspace.counters().pending > 0) {
      throw UserError("Synchronisez les opérations en attente avant de changer de poste.",
                      "pending_changes");
    }
  }
  dependencies.session.authenticatedClient().activatePost(schoolId, postId, pin);
  dependencies.workspace.openSchool(schoolId, /*forceOnline=*/true);
  dependencies.persistentValues.setText(verifiedKey, postId);
  dependencies.persistentValues.setJson(
      verifiedPinKey(dependencies.session.accountId(), schoolId),
      Json{{"postId", postId},
           {"verifier", pin.empty() ? Json(nullptr) : Json(hashPin(pin, dependencies.random))}});
}

}  // namespace vantrel
