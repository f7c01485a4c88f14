// Sync: the school's records at once (bootstrap), the change log after a cursor (pull), and
// the operations of a post applied one by one (push).

#include <algorithm>
#include <set>
#include <unordered_set>

#include "access/roles.h"
#include "access/section_scope.h"
#include "api_error.h"
#include "records/record.h"
#include "service.h"
#include "storage/stored_records.h"
#include "sync/write_permissions.h"

namespace vantrel::service {
namespace {

// Appends `text` to `out` as a JSON string.
void appendString(std::string& out, std::string_view text) {
  // Fast path: text with no control character, quote or backslash goes between quotes as it
  // stands, and anything else is escaped by the JSON library. Bytes of 0x80 and above count as
  // plain, so UTF-8 passes unchanged.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
  });
  if (!plain) {
    out += Json(std::string(text)).dump();
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// A record row (school, type, id, version, data, deleted, mutation, updated) as JSON text;
// `data` is stored as JSON and copied as it is.
void appendRecord(std::string& out, const SqlRow& row) {
  // Builds the object by string concatenation, without a Json value per row. The column order
  // follows the comment above; data (index 4) is pasted raw, and deletedAt and lastMutationId
  // become null when their column is NULL.
  out += "{\"schoolId\":";
  appendString(out, row.text(0));
  out += ",\"entityType\":";
  appendString(out, row.text(1));
  out += ",\"entityId\":";
  appendString(out, row.text(2));
  out += ",\"version\":" + std::to_string(row.integer(3));
  out += ",\"data\":";
  out += row.text(4);
  out += ",\"deletedAt\":";
  if (row.isNull(5))
    out += "null";
  else
    appendString(out, row.text(5));
  out += ",\"lastMutationId\":";
  if (row.isNull(6))
    out += "null";
  else
    appendString(out, row.text(6));
  out += ",\"clientUpdatedAt\":";
  appendString(out, row.text(7));
  out += "}";
}

// The stored row a push operation is checked against: version for the baseVersion comparison, data
// for a delete's tombstone, and json for mayWrite and conflict answers.
struct CurrentRecord {
  int64_t version = 0;
  std::string data;
  Json json;  // the whole record, for conflict answers
};

std::optional<CurrentRecord> currentRecord(SqlConnection& sql, const std::string& schoolId,
                                           const std::string& type, const std::string& id) {
  std::optional<CurrentRecord> found;
  // The key (school, type, id) is the records table's conflict key, so at most one row sets found;
  // no row leaves it empty, which push reads as version 0.
  sql.run(
      std::string(kRecordColumns) + "WHERE school_id = $1 AND entity_type = $2 AND entity_id = $3",
      {schoolId, type, id}, [&](const SqlRow& row) {
        RecordFields fields = recordFieldsOf(row);
        const Json json = toJson(Record(fields));
        found = CurrentRecord{fields.version, std::move(fields.data), json};
      });
  return found;
}

std::string textField(const Json& json, const char* field) {
  auto it = json.find(field);
  // A missing field and a non-string value both yield an empty string, which push treats as
  // absent.
  return it != json.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

std::optional<ActivePostContext> Service::requireActivePost(SqlConnection& sql,
                                                            const std::string& schoolId,
                                                            const AccessClaims& caller) {
  auto posts = postsOfSchool(sql, schoolId, caller.sessionId);
  // A school with active posts where this session has chosen none is refused with 423. A school
  // with no active posts returns an empty optional, which push treats as the founding phase.
  if (posts.hasActivePosts && !posts.active) {
    throw ApiError(423, "post_locked",
                   "Choisissez votre poste de travail pour ouvrir l’établissement.");
  }
  return posts.active;
}

bool Service::mayWrite(const ActivePostContext& post, const std::string& type, const Json& data,
                       const Json* current) {
  // Order matters: the Direction role passes everything, then Direction-only types are refused
  // before the table is consulted.
  if (post.roleKey == kDirectionRoleKey) return true;
  if (isDirectionOnlyType(type)) return false;
  const auto permissions = writePermissionsFor(type);
  // Any one listed permission suffices; an unlisted type gets an empty span, so granted is false.
  const bool granted = std::any_of(
      permissions.begin(), permissions.end(),
      [&](std::string_view permission) { return isPermissionAllowed(post, permission); });
  if (!granted) return false;
  // Archiving is its own right, the Direction's.
  const bool archives = data.is_object() && data.value("status", "") == "archived" &&
                        !(current && (*current)["data"].value("status", "") == "archived");
  return !archives || isPermissionAllowed(post, "archives.execute");
}

std::vector<std::string> Service::bootstrap(const AccessClaims& caller,
                                            const std::string& schoolId) {
  requireMembership(caller, schoolId);
  // A piece is closed once it passes 1 MiB, so the answer is a sequence of strings whose
  // concatenation is one JSON document.
  constexpr size_t kPiece = 1 << 20;
  std::vector<std::string> pieces(1);
  database_->with([&](SqlConnection& sql) {
    const auto post = requireActivePost(sql, schoolId, caller);
    // Section-limited posts take the slower path: the whole school is loaded so SectionScope can
    // judge what the sections reach, and the answer is one Json tree in a single piece.
    if (post && post->sectionIds) {
      // A post limited to sections receives what those sections see, nothing more.
      const auto records = storedRecords(sql, schoolId);
      const SectionScope scope(*post->sectionIds, records);
      const int64_t cursor =
          sql.integerOf("SELECT last_cursor FROM schools WHERE school_id = $1", {schoolId})
              .value_or(0);
      Json answer{{"schoolId", schoolId}, {"cursor", cursor}, {"records", Json::array()}};
      for (const auto& record : records) {
        if (scope.keeps(*record)) answer["records"].push_back(toJson(*record));
      }
      pieces.back() = answer.dump();
      return;
    }
    const int64_t cursor =
        sql.integerOf("SELECT last_cursor FROM schools WHERE school_id = $1", {schoolId})
            .value_or(0);
    // The header is opened here and the array closed after the loop; rows are streamed into the
    // pieces one by one.
    pieces.back() = "{\"schoolId\":" + Json(schoolId).dump() +
                    ",\"cursor\":" + std::to_string(cursor) + ",\"records\":[";
    bool first = true;
    sql.run(std::string(kRecordColumns) + "WHERE school_id = $1", {schoolId},
            [&](const SqlRow& row) {
              // The size check comes before appending, so a piece may exceed kPiece by one record;
              // the reserve sizes the new piece for that overshoot.
              if (pieces.back().size() > kPiece) {
                pieces.emplace_back();
                pieces.back().reserve(kPiece + 4096);
              }
              // The comma may open a new piece, so a piece alone is not valid JSON; only the
              // concatenation is.
              if (!first) pieces.back() += ',';
              first = false;
              appendRecord(pieces.back(), row);
            });
    pieces.back() += "]}";
  });
  return pieces;
}

Json Service::pull(const AccessClaims& caller, const std::string& schoolId, int64_t after,
                   int64_t limit) {
  requireMembership(caller, schoolId);
  if (after < 0) after = 0;
  // Example: a limit of 0 or less becomes 200, and 5000 becomes 1000; a negative after is read as
  // 0, the start of the log.
  limit = std::clamp<int64_t>(limit <= 0 ? 200 : limit, 1, 1000);
  Json changes = Json::array();
  Json revocations = Json::array();
  int64_t cursor = after;
  bool hasMore = false;
  database_->with([&](SqlConnection& sql) {
    const auto post = requireActivePost(sql, schoolId, caller);
    std::optional<SectionScope> scope;
    std::vector<RecordPtr> records;
    if (post && post->sectionIds) {
      records = storedRecords(sql, schoolId);
      scope.emplace(*post->sectionIds, records);
    }
    bool scopeShaped = false;
    // A page whose changes were all revoked is followed by the next one: a page with more
    // to come always carries changes.
    do {
      // hasMore is reset on each pass, so a page that reaches the end of the log stops the loop
      // even when all its changes were revoked.
      hasMore = false;
      int64_t read = 0;
      // One extra row is requested: the row at index limit only sets hasMore and does not advance
      // cursor. With limit 200, a page holds at most 200 rows and cursor ends at the 200th.
      sql.run(
          "SELECT cursor, mutation_id, entity_type, entity_id, operation, version, data, "
          "client_updated_at, account_id, device_id FROM changes "
          "WHERE school_id = $1 AND cursor > $2 ORDER BY cursor LIMIT $3",
          {schoolId, cursor, limit + 1}, [&](const SqlRow& row) {
            if (read++ == limit) {
              hasMore = true;
              return;
            }
            // cursor also advances over revoked rows, so the next page never rereads them.
            cursor = row.integer(0);
            const std::string type(row.text(2)), id(row.text(3));
            // Set before the scope check, so a revoked class or enrollment change still triggers
            // the sweep below.
            if (SectionScope::shapesScope(type)) scopeShaped = true;
            if (scope) {
              // A changed record that the post's sections do not see is revoked, not sent.
              RecordFields fields;
              // The probe record carries identity and data only; version, dates and tombstone stay
              // at their defaults.
              fields.schoolId = schoolId;
              fields.entityType = type;
              fields.entityId = id;
              fields.data = row.text(6);
              if (!scope->keeps(Record(fields))) {
                revocations.push_back(Json{{"entityType", type}, {"entityId", id}});
                return;
              }
            }
            // Nullable columns (mutation, account, device) become JSON null rather than empty
            // strings.
            auto text = [&](int column) {
              return row.isNull(column) ? Json(nullptr) : Json(std::string(row.text(column)));
            };
            changes.push_back(Json{{"schoolId", schoolId},
                                   {"cursor", cursor},
                                   {"mutationId", text(1)},
                                   {"entityType", type},
                                   {"entityId", id},
                                   {"operation", std::string(row.text(4))},
                                   {"version", row.integer(5)},
                                   {"data", Json::parse(row.text(6))},
                                   {"clientUpdatedAt", std::string(row.text(7))},
                                   {"accountId", text(8)},
                                   {"deviceId", text(9)}});
          });
    } while (hasMore && changes.empty());
    if (scope && scopeShaped) {
      // A class, enrollment, course… changed: records that did not change may have left the
      // sections' view with it. Everything outside the view now is revoked; a device drops
      // what it held of it and ignores the rest.
      std::set<std::pair<std::string, std::string>> revoked;
      // Revocations already listed from this page seed the set, so the sweep adds no duplicate.
      for (const auto& item : revocations) revoked.emplace(item["entityType"], item["entityId"]);
      // The sweep judges the records loaded at the start of the call, not the state at the page's
      // cursor.
      for (const auto& record : records) {
        if (scope->keeps(*record)) continue;
        std::pair<std::string, std::string> key{std::string(record->entityType()),
                                                std::string(record->entityId())};
        if (revoked.insert(key).second) {
          revocations.push_back(Json{{"entityType", key.first}, {"entityId", key.second}});
        }
      }
    }
  });
  return Json{
      {"changes", changes}, {"revocations", revocations}, {"cursor", cursor}, {"hasMore", hasMore}};
}

Json Service::push(const AccessClaims& caller, const Json& body) {
  const std::string schoolId = requiredText(body, "schoolId", "L’établissement est obligatoire.");
  requireMembership(caller, schoolId);
  auto operations = body.find("operations");
  if (operations == body.end() || !operations->is_array()) {
    throw ApiError(400, "invalid_request", "La liste des opérations est obligatoire.");
  }
  // At most 500 operations per request; 501 is refused with 413 before any database work.
  if (operations->size() > 500) {
    throw ApiError(413, "too_many_operations",
                   "Trop d’opérations dans un seul envoi (500 au plus).");
  }
  Json acknowledged = Json::array(), rejected = Json::array(), conflicts = Json::array();
  database_->with([&](SqlConnection& sql) {
    // Everything below runs in one transaction, committed only after the last operation.
    WriteTransaction transaction(sql);
    // Takes the school's row lock first, so that pushes to one school from several services
    // on one database take turns for its cursor.
    sql.run("UPDATE schools SET last_cursor = last_cursor WHERE school_id = $1", {schoolId});
    // A school whose scope_version query finds no row reads as 1. The client must send that same
    // integer, or the whole push is refused with 409 before any operation is examined.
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
    bool scopeChanged = false;
    // The cursor is kept locally and incremented for each accepted write, and schools.last_cursor
    // is written once after the loop. The row lock taken above keeps another push from using the
    // same numbers.
    int64_t cursor =
        sql.integerOf("SELECT last_cursor FROM schools WHERE school_id = $1", {schoolId})
            .value_or(0);
    // seen catches a mutationId repeated within this batch; repeats across batches are answered
    // from operation_answers instead.
    std::unordered_set<std::string> seen;
    // Stores the answer under the mutationId so a retried push replays it, then adds it to
    // acknowledged or rejected. Conflicts and in-batch duplicates bypass this, so they are
    // evaluated afresh on retry.
    auto answer = [&](const std::string& mutationId, const Json& item, const char* list) {
      sql.run("INSERT INTO operation_answers (school_id, mutation_id, answer) VALUES ($1, $2, $3)",
              {schoolId, mutationId, Json{{"list", list}, {"item", item}}.dump()});
      (std::string(list) == "acknowledged" ? acknowledged : rejected).push_back(item);
    };
    for (const auto& operation : *operations) {
      const std::string mutationId =
          operation.is_object() ? textField(operation, "mutationId") : "";
      // These rejections are not stored, so operation_answers keeps the first answer for a
      // repeated id.
      if (mutationId.empty() || !seen.insert(mutationId).second) {
        rejected.push_back(Json{{"mutationId", mutationId}, {"code", "invalid_operation"}});
        continue;
      }
      // A mutationId seen before gets its first answer again.
      if (auto stored = sql.textOf(
              "SELECT answer FROM operation_answers WHERE school_id = $1 AND mutation_id = $2",
              {schoolId, mutationId})) {
        // Only acknowledged and rejected answers are stored, so a replayed answer never lands in
        // conflicts.
        const Json previous = Json::parse(*stored);
        (previous["list"] == "acknowledged" ? acknowledged : rejected).push_back(previous["item"]);
        continue;
      }
      if (operation.contains("commandType")) {
        // Commands are dispatched by type; this service knows none yet.
        answer(mutationId, Json{{"mutationId", mutationId}, {"code", "invalid_operation"}},
               "rejected");
        continue;
      }
      const std::string type = textField(operation, "entityType");
      const std::string id = textField(operation, "entityId");
      const std::string kind = textField(operation, "operation");
      const auto base = operation.find("baseVersion");
      const auto data = operation.find("data");
      // Type, id and an upsert or delete kind are required, and baseVersion must be an integer. An
      // upsert also needs object data; a delete may omit data.
      if (type.empty() || id.empty() || (kind != "upsert" && kind != "delete") ||
          base == operation.end() || !base->is_number_integer() ||
          (kind == "upsert" && (data == operation.end() || !data->is_object()))) {
        answer(mutationId, Json{{"mutationId", mutationId}, {"code", "invalid_operation"}},
               "rejected");
        continue;
      }
      const auto current = currentRecord(sql, schoolId, type, id);
      // With no active post (founding), permission checks are skipped. A delete passes null data,
      // so it is never treated as archiving.
      if (post && !mayWrite(*post, type, kind == "upsert" ? *data : Json(),
                            current ? &current->json : nullptr)) {
        answer(mutationId, Json{{"mutationId", mutationId}, {"code", "permission_denied"}},
               "rejected");
        continue;
      }
      // A record that does not exist has version 0, so creating one needs baseVersion 0. Example:
      // with stored version 3, baseVersion 2 gives a conflict carrying the server record;
      // baseVersion 3 writes version 4.
      const int64_t currentVersion = current ? current->version : 0;
      if (base->get<int64_t>() != currentVersion) {
        Json conflict{{"mutationId", mutationId}, {"entityType", type}, {"entityId", id}};
        if (current) conflict["server"] = current->json;
        conflicts.push_back(conflict);
        continue;
      }
      // An empty or missing clientUpdatedAt falls back to the service clock.
      const std::string updatedAt = textField(operation, "clientUpdatedAt").empty()
                                        ? isoNow(clock_)
                                        : textField(operation, "clientUpdatedAt");
      // A delete keeps the stored data, so the tombstone still carries its fields. Deleting a
      // record that does not exist stores the sent data, or an empty object if none was sent.
      const std::string dataText =
          kind == "delete" && current
              ? current->data
              : objectText(data != operation.end() ? *data : Json::object());
      const int64_t version = currentVersion + 1;
      // deleted_at is the update time for a delete and NULL for an upsert, so upserting a deleted
      // record revives it.
      const SqlValue deletedAt = kind == "delete" ? SqlValue(updatedAt) : SqlValue();
      sql.run(
          "INSERT INTO records (school_id, entity_type, entity_id, version, data, deleted_at, "
          "last_mutation_id, client_updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) "
          "ON CONFLICT (school_id, entity_type, entity_id) DO UPDATE SET version = $4, data = $5, "
          "deleted_at = $6, last_mutation_id = $7, client_updated_at = $8",
          {schoolId, type, id, version, dataText, deletedAt, mutationId, updatedAt});
      // Writes to posts or role grants bump scope_version after the loop, so every client's next
      // push is refused until it reloads.
      if (isDirectionOnlyType(type)) scopeChanged = true;
      // Each accepted write takes the next cursor: three accepted writes after cursor 10 are
      // logged as changes 11, 12 and 13.
      ++cursor;
      sql.run(
          "INSERT INTO changes (school_id, cursor, entity_type, entity_id, operation, version, "
          "data, "
          "client_updated_at, mutation_id, account_id, device_id) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
          {schoolId, cursor, type, id, kind, version, dataText, updatedAt, mutationId,
           caller.accountId, caller.deviceId});
      // The acknowledgement returns the record as now stored, including its new version and
      // tombstone.
      Json record{{"schoolId", schoolId},
                  {"entityType", type},
                  {"entityId", id},
                  {"version", version},
                  {"data", Json::parse(dataText)},
                  {"deletedAt", kind == "delete" ? Json(updatedAt) : Json(nullptr)},
                  {"lastMutationId", mutationId},
                  {"clientUpdatedAt", updatedAt}};
      answer(mutationId,
             Json{{"mutationId", mutationId},
                  {"entityType", type},
                  {"entityId", id},
                  {"version", version},
                  {"records", Json::array({record})},
                  {"cursor", cursor}},
             "acknowledged");
    }
    // Written even when nothing was accepted, in which case it equals the value read.
    sql.run("UPDATE schools SET last_cursor = $1 WHERE school_id = $2", {cursor, schoolId});
    // Posts or role grants changed: every session must fetch its rights again.
    if (scopeChanged)
      sql.run("UPDATE schools SET scope_version = scope_version + 1 WHERE school_id = $1",
              {schoolId});
    transaction.commit();
  });
  return Json{{"acknowledged", acknowledged}, {"rejected", rejected}, {"conflicts", conflicts}};
}

// Each record is inserted at version 1 and logged as an upsert with a new cursor, with no
// membership, post, version or answer checks. The insert has no conflict clause, so an existing
// (school, type, id) row is not updated.
void Service::importRecordsForTest(const std::string& schoolId, const std::vector<Json>& records) {
  database_->with([&](SqlConnection& sql) {
    WriteTransaction transaction(sql);
    int64_t cursor =
        sql.integerOf("SELECT last_cursor FROM schools WHERE school_id = $1", {schoolId})
            .value_or(0);
    for (const auto& record : records) {
      const std::string data = objectText(record["data"]);
      sql.run(
          "INSERT INTO records (school_id, entity_type, entity_id, version, data, deleted_at, "
          "last_mutation_id, client_updated_at) VALUES ($1, $2, $3, 1, $4, NULL, NULL, $5)",
          {schoolId, record["entityType"].get<std::string>(), record["entityId"].get<std::string>(),
           data, record.value("clientUpdatedAt", "")});
      sql.run(
          "INSERT INTO changes (school_id, cursor, entity_type, entity_id, operation, version, "
          "data, "
          "client_updated_at) VALUES ($1, $2, $3, $4, 'upsert', 1, $5, $6)",
          {schoolId, ++cursor, record["entityType"].get<std::string>(),
           record["entityId"].get<std::string>(), data, record.value("clientUpdatedAt", "")});
    }
    sql.run("UPDATE schools SET last_cursor = $1 WHERE school_id = $2", {cursor, schoolId});
    transaction.commit();
  });
}

}  // namespace vantrel::service
