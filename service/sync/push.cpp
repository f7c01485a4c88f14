// Push: a post's operations applied one by one, in one transaction. Each operation is
// answered on its own — acknowledged, rejected with a code, or in conflict — and a replayed
// mutationId gets its first answer again.

#include <algorithm>
#include <unordered_set>

#include "access/record_references.h"
#include "access/roles.h"
#include "access/section_scope.h"
#include "api_error.h"
#include "records/record.h"
#include "service.h"
#include "sync/change_log_writer.h"
#include "sync/commands.h"
#include "sync/write_permissions.h"

namespace vantrel::service {
namespace {

constexpr size_t kMaxOperations = 500;

std::string textField(const Json& json, const char* field) {
  if (!json.is_object()) return "";
  auto it = json.find(field);
  return it != json.end() && it->is_string() ? it->get<std::string>() : "";
}

// Whether a post limited to sections may make this change: the record as stored (when there
// is one) and as it would be stored must both lie within its sections, by the same rules as
// what it receives (access/section_scope.h).
bool withinSections(const SectionScope& scope, const std::string& type, const std::string& id,
                    const Json* data, const std::optional<StoredRecord>& current) {
  if (current && !current->deleted() &&
      !scope.admits(type, id, readReferences(current->json["data"]))) {
    return false;
  }
  return !data || scope.admits(type, id, readReferences(*data));
}

// Whether each record a command wrote, as it was and as it is, lies within the sections;
// the sets grow with what it wrote.
bool commandWithinSections(SectionScope& scope, const CommandContext& context) {
  for (const auto& change : context.changes()) {
    const std::string type = change.after["entityType"], id = change.after["entityId"];
    const bool wasLive = change.before.is_object() && change.before["deletedAt"].is_null();
    const bool isLive = change.after["deletedAt"].is_null();
    if (wasLive && !scope.admits(type, id, readReferences(change.before["data"]))) return false;
    if (isLive && !scope.admits(type, id, readReferences(change.after["data"]))) return false;
  }
  for (const auto& change : context.changes()) {
    if (change.after["deletedAt"].is_null()) {
      scope.include(change.after["entityType"].get<std::string>(),
                    change.after["entityId"].get<std::string>(),
                    readReferences(change.after["data"]));
    }
  }
  return true;
}

// The stored record for a conflict answer, unless the post may not see it.
std::optional<Json> serverRecordFor(const std::optional<SectionScope>& scope,
                                    const std::string& type, const std::string& id,
                                    const std::optional<StoredRecord>& current) {
  if (!current) return std::nullopt;
  if (scope && !scope->keeps(type, id, readReferences(current->json["data"]))) return std::nullopt;
  return current->json;
}

// An optional field is absent or of its type.
bool absentOr(const Json& operation, const char* field, bool (Json::*isType)() const noexcept) {
  const auto it = operation.find(field);
  return it == operation.end() || ((*it).*isType)();
}

// The time the device gave its change: text, or absent or null for none.
bool validSentTime(const Json& operation) {
  const auto it = operation.find("clientUpdatedAt");
  return it == operation.end() || it->is_null() || it->is_string();
}

bool isValidMutation(const Json& operation) {
  const std::string kind = textField(operation, "operation");
  const auto base = operation.find("baseVersion");
  const auto data = operation.find("data");
  return !textField(operation, "entityType").empty() && !textField(operation, "entityId").empty() &&
         (kind == "upsert" || kind == "delete") && base != operation.end() &&
         base->is_number_integer() &&
         (kind == "delete" || (data != operation.end() && data->is_object())) &&
         validSentTime(operation);
}

bool isValidCommand(const Json& operation) {
  return !textField(operation, "commandType").empty() &&
         absentOr(operation, "payload", &Json::is_object) &&
         absentOr(operation, "baseVersion", &Json::is_number_integer) &&
         absentOr(operation, "aggregateId", &Json::is_string) && validSentTime(operation);
}

// Rolls a command's writes back unless released: a refused command leaves nothing behind.
class Savepoint {
 public:
  explicit Savepoint(SqlConnection& sql) : sql_(sql) { sql_.run("SAVEPOINT command"); }
  ~Savepoint() {
    if (open_) {
      sql_.run("ROLLBACK TO SAVEPOINT command");
      sql_.run("RELEASE SAVEPOINT command");
    }
  }
  void release() {
    sql_.run("RELEASE SAVEPOINT command");
    open_ = false;
  }

 private:
  SqlConnection& sql_;
  bool open_ = true;
};

// The three lists of a push answer, with each answer kept for replays.
class PushAnswer {
 public:
  PushAnswer(SqlConnection& sql, std::string schoolId)
      : sql_(sql), schoolId_(std::move(schoolId)) {}

  // An earlier answer to this mutationId, given again.
  bool replay(const std::string& mutationId) {
    auto stored = sql_.textOf(
        "SELECT answer FROM operation_answers WHERE school_id = $1 AND mutation_id = $2",
        {schoolId_, mutationId});
    if (!stored) return false;
    const Json previous = Json::parse(*stored);
    (previous["list"] == "acknowledged" ? acknowledged_ : rejected_).push_back(previous["item"]);
    return true;
  }
  void acknowledge(const std::string& mutationId, Json item) {
    keep(mutationId, "acknowledged", std::move(item));
  }
  void reject(const std::string& mutationId, const std::string& code) {
    keep(mutationId, "rejected", Json{{"mutationId", mutationId}, {"code", code}});
  }
  // Refused before any look at the store (no usable id): nothing to remember.
  void rejectUnidentified(const std::string& mutationId) {
    rejected_.push_back(Json{{"mutationId", mutationId}, {"code", "invalid_operation"}});
  }
  // Conflicts are not remembered: the same id may be sent again once resolved.
  void conflict(const std::string& mutationId, const std::string& type, const std::string& id,
                const std::optional<Json>& server) {
    Json item{{"mutationId", mutationId}, {"entityType", type}, {"entityId", id}};
    if (server) item["server"] = *server;
    conflicts_.push_back(std::move(item));
  }

  Json json() && {
    return Json{{"acknowledged", std::move(acknowledged_)},
                {"rejected", std::move(rejected_)},
                {"conflicts", std::move(conflicts_)}};
  }

 private:
  void keep(const std::string& mutationId, const char* list, Json item) {
    sql_.run("INSERT INTO operation_answers (school_id, mutation_id, answer) VALUES ($1, $2, $3)",
             {schoolId_, mutationId, Json{{"list", list}, {"item", item}}.dump()});
    (std::string_view(list) == "acknowledged" ? acknowledged_ : rejected_)
        .push_back(std::move(item));
  }

  SqlConnection& sql_;
  std::string schoolId_;
  Json acknowledged_ = Json::array(), rejected_ = Json::array(), conflicts_ = Json::array();
};

}  // namespace

bool Service::mayWrite(const ActivePostContext& post, const std::string& type, const Json& data,
                       const Json* current) {
  if (post.roleKey == kDirectionRoleKey) return true;
  if (isDirectionOnlyType(type)) return false;
  const auto permissions = writePermissionsFor(type);
  const bool granted = std::any_of(
      permissions.begin(), permissions.end(),
      [&](std::string_view permission) { return isPermissionAllowed(post, permission); });
  if (!granted) return false;
  // Archiving is its own right, the Direction's. Fields are read as the sender wrote them:
  // a status that is not text archives nothing.
  const bool archives = textField(data, "status") == "archived" &&
                        !(current && current->contains("data") &&
                          textField((*current)["data"], "status") == "archived");
  return !archives || isPermissionAllowed(post, "archives.execute");
}

Json Service::push(const AccessClaims& caller, const Json& body) {
  const std::string schoolId = requiredText(body, "schoolId", "L’établissement est obligatoire.");
  requireMembership(caller, schoolId);
  auto operations = body.find("operations");
  if (operations == body.end() || !operations->is_array()) {
    throw ApiError(400, "invalid_request", "La liste des opérations est obligatoire.");
  }
  if (operations->size() > kMaxOperations) {
    throw ApiError(413, "too_many_operations",
                   "Trop d’opérations dans un seul envoi (500 au plus).");
  }
  return database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    // Takes the school's row lock first, so that pushes to one school from several services
    // on one database take turns for its cursor.
    sql.run("UPDATE schools SET last_cursor = last_cursor WHERE school_id = $1", {schoolId});
    const int64_t scopeVersion =
        sql.integerOf("SELECT scope_version FROM schools WHERE school_id = $1", {schoolId})
            .value_or(1);
    auto sent = body.find("scopeVersion");
    if (sent == body.end() || !sent->is_number_integer() || sent->get<int64_t>() != scopeVersion) {
      throw ApiError(409, "scope_changed",
                     "Vos droits ont changé. Rechargez l’établissement avant de continuer.",
                     Json{{"scopeVersion", scopeVersion}});
    }
    // A school without an active post is being founded: its members may write anything (the
    // founding batch creates the first post). Afterwards every write goes through a post.
    const std::optional<ActivePostContext> post = requireActivePost(sql, schoolId, caller);
    // A post limited to sections writes within them only; the sets grow with what this push
    // writes, so that a class created here may receive its enrollments in the same push.
    std::optional<SectionScope> scope;
    if (post && post->sectionIds) {
      scope.emplace(*post->sectionIds, snapshots_.current(sql, schoolId).records);
    }
    ChangeLogWriter writer(sql, schoolId, caller);
    PushAnswer answer(sql, schoolId);
    bool scopeChanged = false;
    std::unordered_set<std::string> seen;
    for (const auto& operation : *operations) {
      const std::string mutationId =
          operation.is_object() ? textField(operation, "mutationId") : "";
      if (mutationId.empty() || !seen.insert(mutationId).second) {
        answer.rejectUnidentified(mutationId);
        continue;
      }
      if (answer.replay(mutationId)) continue;
      const std::string sentTime = textField(operation, "clientUpdatedAt");
      const std::string updatedAt = sentTime.empty() ? isoNow(clock_) : sentTime;

      if (operation.contains("commandType")) {
        const CommandDefinition* command = isValidCommand(operation)
                                               ? commands_.find(textField(operation, "commandType"))
                                               : nullptr;
        if (!command) {
          answer.reject(mutationId, "invalid_operation");
          continue;
        }
        if (post && !CommandRegistry::allows(*command, *post)) {
          answer.reject(mutationId, "permission_denied");
          continue;
        }
        CommandContext context(writer, operation, updatedAt, post);
        const int64_t cursorBefore = writer.cursor();
        Savepoint savepoint(sql);
        try {
          Json result = command->handler(context);
          if (scope && !commandWithinSections(*scope, context)) {
            throw CommandRejected("permission_denied");
          }
          savepoint.release();
          Json item{{"mutationId", mutationId},
                    {"aggregateId", context.aggregateId()},
                    {"records", context.writtenRecords()},
                    {"cursor", writer.cursor()},
                    {"result", std::move(result)}};
          answer.acknowledge(mutationId, std::move(item));
        } catch (const CommandRejected& rejection) {
          writer.rewindTo(cursorBefore);
          answer.reject(mutationId, rejection.code);
        } catch (const CommandConflict& conflict) {
          writer.rewindTo(cursorBefore);
          answer.conflict(mutationId, conflict.entityType, conflict.entityId,
                          serverRecordFor(scope, conflict.entityType, conflict.entityId,
                                          writer.current(conflict.entityType, conflict.entityId)));
        } catch (const Json::exception&) {
          // A handler that met a payload of the wrong shape.
          writer.rewindTo(cursorBefore);
          answer.reject(mutationId, "invalid_operation");
        }
        continue;
      }

      if (!isValidMutation(operation)) {
        answer.reject(mutationId, "invalid_operation");
        continue;
      }
      const std::string type = textField(operation, "entityType");
      const std::string id = textField(operation, "entityId");
      const std::string kind = textField(operation, "operation");
      static const Json kNoData;
      const Json& data = kind == "upsert" ? operation["data"] : kNoData;
      const auto current = writer.current(type, id);
      if ((post && !mayWrite(*post, type, data, current ? &current->json : nullptr)) ||
          (scope &&
           !withinSections(*scope, type, id, kind == "upsert" ? &data : nullptr, current))) {
        answer.reject(mutationId, "permission_denied");
        continue;
      }
      const int64_t currentVersion = current ? current->version : 0;
      // The same data sent from two devices for one id (an id derived from what the record is
      // about, as an optional fee's assignment): nothing is left to decide, so the stored record
      // answers it instead of a conflict.
      if (operation["baseVersion"].get<int64_t>() != currentVersion && kind == "upsert" &&
          current && !current->deleted() && current->json["data"] == data) {
        answer.acknowledge(mutationId, Json{{"mutationId", mutationId},
                                            {"entityType", type},
                                            {"entityId", id},
                                            {"version", currentVersion},
                                            {"records", Json::array({current->json})},
                                            {"cursor", writer.cursor()}});
        continue;
      }
      if (operation["baseVersion"].get<int64_t>() != currentVersion) {
        answer.conflict(mutationId, type, id, serverRecordFor(scope, type, id, current));
        continue;
      }
      // A delete keeps the record's last data under its tombstone.
      const std::string dataText =
          kind == "delete" ? (current ? current->dataText : "{}") : objectText(data);
      Json record =
          writer.write(type, id, kind, dataText, mutationId, updatedAt, currentVersion + 1);
      if (scope && kind == "upsert") scope->include(type, id, readReferences(data));
      if (isDirectionOnlyType(type)) scopeChanged = true;
      answer.acknowledge(mutationId, Json{{"mutationId", mutationId},
                                          {"entityType", type},
                                          {"entityId", id},
                                          {"version", currentVersion + 1},
                                          {"records", Json::array({std::move(record)})},
                                          {"cursor", writer.cursor()}});
    }
    writer.finish();
    // Posts or role grants changed: every session must fetch its rights again.
    if (scopeChanged)
      sql.run("UPDATE schools SET scope_version = scope_version + 1 WHERE school_id = $1",
              {schoolId});
    transaction.commit();
    return std::move(answer).json();
  });
}

void Service::importRecordsForTest(const std::string& schoolId, const std::vector<Json>& records) {
  const AccessClaims importer;
  database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    ChangeLogWriter writer(sql, schoolId, importer);
    for (const auto& record : records) {
      writer.write(record["entityType"].get<std::string>(), record["entityId"].get<std::string>(),
                   "upsert", objectText(record["data"]), "", record.value("clientUpdatedAt", ""),
                   1);
    }
    writer.finish();
    transaction.commit();
  });
}

}  // namespace vantrel::service
