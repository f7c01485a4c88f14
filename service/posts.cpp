// Workstation posts on the service side: their summaries, activation with the PIN for the
// caller's session (throttled after repeated failures), locking, and the post a session has
// active in a school, from which its permissions follow.

#include <algorithm>

#include "access/effective_permissions.h"
#include "access/pin_hash.h"
#include "access/roles.h"
#include "api_error.h"
#include "records/accessors.h"
#include "service.h"
#include "storage/post_pins.h"
#include "storage/stored_records.h"

namespace vantrel::service {
namespace {

// Five tries, then one a minute until a try succeeds: a mistyped code costs a person nothing,
// and guessing a 4-digit PIN takes days, while a colleague who spends the tries only delays
// the post's holder by a minute.
constexpr int kPinFailuresBeforePause = 5;
constexpr int64_t kPinPauseSeconds = 60;

std::vector<RecordPtr> liveRecordsOfTypes(SqlConnection& sql, const std::string& schoolId,
                                          std::initializer_list<const char*> types) {
  std::vector<RecordPtr> records;
  for (const char* type : types) {
    for (auto& record : storedRecords(sql, schoolId, type)) {
      if (!record->isTombstone()) records.push_back(std::move(record));
    }
  }
  return records;
}

std::string postStatus(const Json& data) {
  const std::string status = fieldText(data, {"status"});
  return status == "locked" || status == "archived" ? status : "active";
}

}  // namespace

Service::PostsOfSchool Service::postsOfSchool(SqlConnection& sql, const std::string& schoolId,
                                              const std::string& sessionId) {
  PostsOfSchool result;
  const auto records =
      liveRecordsOfTypes(sql, schoolId, {"post_account", "role_permissions", "grading_profile"});
  const auto roles = rolesOfSchool(records, schoolId);
  const auto matrix = rolePermissionMatrix(roles);
  const auto activeId =
      sql.textOf("SELECT post_id FROM session_posts WHERE session_id = $1 AND school_id = $2",
                 {sessionId, schoolId});
  const auto pinHashes = postPinHashes(sql, schoolId);
  for (const auto& record : records) {
    if (record->entityType() != "post_account") continue;
    const Json data = record->parsedData();
    const std::string roleKey = fieldText(data, {"roleKey"});
    const auto role = std::find_if(roles.begin(), roles.end(),
                                   [&](const SchoolRole& r) { return r.key == roleKey; });
    if (!isValidRoleKey(roleKey) || role == roles.end()) continue;
    const std::string status = postStatus(data);
    if (status == "active") result.hasActivePosts = true;
    std::vector<std::string> sections =
        roleKey == kDirectionRoleKey ? std::vector<std::string>() : fieldList(data, {"sectionIds"});
    Json labels = Json::array();
    for (const auto& section : sections) {
      for (const auto& profile : records) {
        if (profile->entityType() == "grading_profile" && profile->entityId() == section) {
          const Json profileData = profile->parsedData();
          labels.push_back(fieldText(profileData, {"name", "label"}));
        }
      }
    }
    const auto pin = pinHashes.find(std::string(record->entityId()));
    const std::string pinHash = pin == pinHashes.end() ? "" : pin->second;
    const std::string label = fieldText(data, {"label"});
    const std::string holder = fieldText(data, {"holderName"});
    const auto printLimit = dataValue(data, {"receiptPrintLimit"});
    result.summaries.push_back(
        Json{{"id", std::string(record->entityId())},
             {"label", label.empty() ? role->label : label},
             {"holder_name", holder.empty() ? Json(nullptr) : Json(holder)},
             {"receipt_print_limit", printLimit ? *printLimit : Json(nullptr)},
             {"role_id", role->id},
             {"role_key", role->key},
             {"role_label", role->label},
             {"status", status},
             {"has_pin", pinHash.empty() ? 0 : 1},
             {"assigned_device_count", fieldList(data, {"assignedDeviceIds"}).size()},
             {"section_ids", sections},
             {"section_labels", labels},
             {"version", record->version()}});
    if (activeId && *activeId == record->entityId() && status == "active") {
      ActivePostContext context;
      context.schoolId = schoolId;
      context.postId = std::string(record->entityId());
      context.roleKey = roleKey;
      context.permissions = effectivePermissions(roleKey, matrix);
      if (!sections.empty()) context.sectionIds = sections;
      result.active = context;
    }
    result.pinHashes[std::string(record->entityId())] = {status, pinHash};
  }
  return result;
}

Json Service::listPosts(const AccessClaims& caller, const std::string& schoolId) {
  requireMembership(caller, schoolId);
  auto posts = database_->with(
      [&](SqlConnection& sql) { return postsOfSchool(sql, schoolId, caller.sessionId); });
  return Json{{"posts", posts.summaries}};
}

Json Service::activatePost(const AccessClaims& caller, const std::string& schoolId,
                           const std::string& postId, const Json& body) {
  requireMembership(caller, schoolId);
  auto pin = body.find("pin");
  const std::string typed = pin != body.end() && pin->is_string() ? pin->get<std::string>() : "";
  const int64_t now = clock_.nowMillis() / 1000;
  // Every try of the post counts, from any session and any instance of the service, and is
  // forgotten when one succeeds. The try is taken in one statement before the PIN is checked
  // (outside the database lock): tries sent at once cannot slip in between a check and its
  // count, and none is made during a pause (no row counts as changed then).
  const std::string hash = database_->with([&](SqlConnection& sql) {
    const auto posts = postsOfSchool(sql, schoolId, caller.sessionId);
    const auto post = posts.pinHashes.find(postId);
    if (post == posts.pinHashes.end() || post->second.status != "active") {
      throw ApiError(404, "post_unavailable", "Ce poste n’est pas actif ou son rôle est invalide.");
    }
    const int64_t taken = sql.run(
        "INSERT INTO post_pin_failures (school_id, post_id, failures, last_at) "
        "VALUES ($1, $2, 1, $3) "
        "ON CONFLICT (school_id, post_id) DO UPDATE SET "
        "failures = post_pin_failures.failures + 1, last_at = $3 "
        "WHERE post_pin_failures.failures < $4 OR post_pin_failures.last_at <= $5",
        {schoolId, postId, now, int64_t(kPinFailuresBeforePause), now - kPinPauseSeconds});
    if (taken == 0) {
      throw ApiError(429, "too_many_attempts", "Trop d’essais de code. Réessayez dans une minute.");
    }
    return post->second.pinHash;
  });
  const bool valid = hash.empty() ? typed.empty() : verifyPin(typed, hash);
  if (!valid) throw ApiError(403, "invalid_pin", "Code d’accès incorrect.");
  database_->with([&](SqlConnection& sql) {
    sql.run("DELETE FROM post_pin_failures WHERE school_id = $1 AND post_id = $2",
            {schoolId, postId});
    sql.run(
        "INSERT INTO session_posts (session_id, school_id, post_id) VALUES ($1, $2, $3) "
        "ON CONFLICT (session_id, school_id) DO UPDATE SET post_id = $3",
        {caller.sessionId, schoolId, postId});
  });
  return Json::object();
}

Json Service::lockPost(const AccessClaims& caller, const std::string& schoolId) {
  requireMembership(caller, schoolId);
  database_->with([&](SqlConnection& sql) {
    sql.run("DELETE FROM session_posts WHERE session_id = $1 AND school_id = $2",
            {caller.sessionId, schoolId});
  });
  return Json::object();
}

}  // namespace vantrel::service
