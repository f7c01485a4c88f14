// Sync reads: the school's records at once (bootstrap) and the change log after a cursor
// (pull), both limited to what the caller's post may see.

#include <algorithm>
#include <set>

#include "access/record_references.h"
#include "access/section_scope.h"
#include "api_error.h"
#include "records/record.h"
#include "service.h"
#include "storage/stored_records.h"

namespace vantrel::service {
namespace {

// Appends `text` to `out` as a JSON string.
void appendString(std::string& out, std::string_view text) {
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

// A record as JSON text; `data` is stored as JSON and copied as it is.
void appendRecord(std::string& out, std::string_view schoolId, std::string_view type,
                  std::string_view id, int64_t version, std::string_view data,
                  std::optional<std::string_view> deletedAt,
                  std::optional<std::string_view> mutationId, std::string_view updatedAt) {
  const auto appendNullable = [&](std::optional<std::string_view> text) {
    if (text)
      appendString(out, *text);
    else
      out += "null";
  };
  out += "{\"schoolId\":";
  appendString(out, schoolId);
  out += ",\"entityType\":";
  appendString(out, type);
  out += ",\"entityId\":";
  appendString(out, id);
  out += ",\"version\":" + std::to_string(version);
  out += ",\"data\":";
  out += data;
  out += ",\"deletedAt\":";
  appendNullable(deletedAt);
  out += ",\"lastMutationId\":";
  appendNullable(mutationId);
  out += ",\"clientUpdatedAt\":";
  appendString(out, updatedAt);
  out += "}";
}

// A record row (school, type, id, version, data, deleted, mutation, updated).
void appendRecord(std::string& out, const SqlRow& row) {
  const auto nullable = [&](int column) {
    return row.isNull(column) ? std::nullopt : std::optional<std::string_view>(row.text(column));
  };
  appendRecord(out, row.text(0), row.text(1), row.text(2), row.integer(3), row.text(4), nullable(5),
               nullable(6), row.text(7));
}

void appendRecord(std::string& out, const Record& record) {
  appendRecord(out, record.schoolId(), record.entityType(), record.entityId(), record.version(),
               record.data(), record.deletedAt(), record.lastMutationId(),
               record.clientUpdatedAt());
}

// Starts a new piece of an answer once the current one passes about a megabyte.
void nextPieceIfFull(std::vector<std::string>& pieces) {
  constexpr size_t kPiece = 1 << 20;
  if (pieces.back().size() <= kPiece) return;
  pieces.emplace_back();
  pieces.back().reserve(kPiece + 4096);
}

}  // namespace

std::optional<ActivePostContext> Service::requireActivePost(SqlConnection& sql,
                                                            const std::string& schoolId,
                                                            const AccessClaims& caller) {
  auto posts = postsOfSchool(sql, schoolId, caller.sessionId);
  if (posts.hasActivePosts && !posts.active) {
    throw ApiError(423, "post_locked",
                   "Choisissez votre poste de travail pour ouvrir l’établissement.");
  }
  return posts.active;
}

std::vector<std::string> Service::bootstrap(const AccessClaims& caller,
                                            const std::string& schoolId) {
  requireMembership(caller, schoolId);
  std::vector<std::string> pieces(1);
  database_->with([&](SqlConnection& sql) {
    const auto post = requireActivePost(sql, schoolId, caller);
    const auto start = [&](int64_t cursor) {
      pieces.back() = "{\"schoolId\":" + Json(schoolId).dump() +
                      ",\"cursor\":" + std::to_string(cursor) + ",\"records\":[";
    };
    bool first = true;
    const auto separate = [&] {
      nextPieceIfFull(pieces);
      if (!first) pieces.back() += ',';
      first = false;
    };
    if (post && post->sectionIds) {
      // A post limited to sections receives what those sections see, nothing more.
      const auto snapshot = snapshots_.current(sql, schoolId);
      snapshots_.remember(schoolId, snapshot.cursor, snapshot.records);  // for its next pull
      const SectionScope scope(*post->sectionIds, snapshot.records);
      start(snapshot.cursor);
      snapshot.records.forEach([&](const RecordPtr& record) {
        if (!scope.keeps(*record)) return;
        separate();
        appendRecord(pieces.back(), *record);
      });
    } else {
      start(sql.integerOf("SELECT last_cursor FROM schools WHERE school_id = $1", {schoolId})
                .value_or(0));
      sql.run(std::string(kRecordColumns) + "WHERE school_id = $1", {schoolId},
              [&](const SqlRow& row) {
                separate();
                appendRecord(pieces.back(), row);
              });
    }
    pieces.back() += "]}";
  });
  return pieces;
}

Json Service::pull(const AccessClaims& caller, const std::string& schoolId, int64_t after,
                   int64_t limit) {
  requireMembership(caller, schoolId);
  if (after < 0) after = 0;
  limit = std::clamp<int64_t>(limit <= 0 ? 200 : limit, 1, 1000);
  Json changes = Json::array();
  Json revocations = Json::array();
  int64_t cursor = after;
  bool hasMore = false;
  database_->with([&](SqlConnection& sql) {
    const auto post = requireActivePost(sql, schoolId, caller);
    // For a post limited to sections: what it sees now, and what it could hold at `after`.
    // A record out of its view is revoked only when it was in view then: revoking records
    // it never received would tell it what exists in other sections.
    // The state at `after` and its scope are made only when something left the view: most
    // pulls find nothing of the kind.
    std::optional<SectionScope> scope, scopeBefore;
    SchoolSnapshots::Snapshot now;
    std::optional<RecordSet> before;
    if (post && post->sectionIds) {
      now = snapshots_.current(sql, schoolId);
      scope.emplace(*post->sectionIds, now.records);
    }
    const auto stateBefore = [&]() -> const RecordSet& {
      if (!before) before = snapshots_.at(sql, schoolId, after);
      return *before;
    };
    const auto viewBefore = [&]() -> const SectionScope& {
      if (!scopeBefore) scopeBefore.emplace(*post->sectionIds, stateBefore());
      return *scopeBefore;
    };
    const auto heldBefore = [&](std::string_view type, std::string_view id) {
      const RecordPtr old = stateBefore().find(type, id);
      return old && !old->isTombstone() && viewBefore().keeps(*old);
    };
    std::vector<RecordPtr> pulled;  // the changed records, for the state at the cursor answered
    bool scopeShaped = false;
    // A page whose changes were all held back is followed by the next one: a page with more
    // to come always carries changes.
    do {
      hasMore = false;
      int64_t read = 0;
      sql.run(
          "SELECT cursor, mutation_id, entity_type, entity_id, operation, version, data, "
          "client_updated_at, account_id, device_id FROM changes "
          "WHERE school_id = $1 AND cursor > $2 ORDER BY cursor LIMIT $3",
          {schoolId, cursor, limit + 1}, [&](const SqlRow& row) {
            if (read++ == limit) {
              hasMore = true;
              return;
            }
            cursor = row.integer(0);
            const std::string type(row.text(2)), id(row.text(3));
            if (SectionScope::shapesScope(type)) scopeShaped = true;
            if (scope) {
              RecordFields fields;
              fields.schoolId = schoolId;
              fields.entityType = type;
              fields.entityId = id;
              fields.version = row.integer(5);
              fields.data = row.text(6);
              fields.clientUpdatedAt = row.text(7);
              if (row.text(4) == "delete") fields.deletedAt = fields.clientUpdatedAt;
              fields.lastMutationId = row.optionalText(1);
              const RecordPtr record = makeRecord(fields);
              pulled.push_back(record);
              // A changed record that the post's sections do not see is not sent; it is
              // revoked if the post may hold it.
              if (!scope->keeps(*record)) {
                if (heldBefore(type, id)) {
                  revocations.push_back(Json{{"entityType", type}, {"entityId", id}});
                }
                return;
              }
            }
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
    if (!scope) return;
    if (cursor == now.cursor) {
      snapshots_.remember(schoolId, cursor, now.records);
    } else {
      RecordSet::Editor reached(stateBefore());
      for (const RecordPtr& record : pulled) reached.put(record);
      snapshots_.remember(schoolId, cursor, reached.finish());
    }
    if (scopeShaped) {
      // A class, enrollment, course… changed: records that did not change may have left the
      // sections' view with it. Those the post could hold and no longer sees are revoked.
      std::set<std::pair<std::string, std::string>> revoked;
      for (const auto& item : revocations) revoked.emplace(item["entityType"], item["entityId"]);
      const SectionScope& held = viewBefore();
      stateBefore().forEach([&](const RecordPtr& old) {
        if (old->isTombstone()) return;
        // A record that did not change is the same object in both states: its links are
        // read once for both judgements.
        const RecordReferences links = readReferences(*old);
        if (!held.keeps(old->entityType(), old->entityId(), links)) return;
        const RecordPtr current = now.records.find(old->entityType(), old->entityId());
        if (current == old && scope->keeps(old->entityType(), old->entityId(), links)) return;
        if (current && current != old && scope->keeps(*current)) return;
        std::pair<std::string, std::string> key{std::string(old->entityType()),
                                                std::string(old->entityId())};
        if (revoked.insert(key).second) {
          revocations.push_back(Json{{"entityType", key.first}, {"entityId", key.second}});
        }
      });
    }
  });
  return Json{
      {"changes", changes}, {"revocations", revocations}, {"cursor", cursor}, {"hasMore", hasMore}};
}

}  // namespace vantrel::service
