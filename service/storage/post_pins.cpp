/*
 * Keeps post PIN hashes in the post_pins table instead of inside the posts' record data, which
 * keeps only a hasPin flag. separatePostPin is the write path: it applies an incoming record's PIN
 * fields to the table and returns the data stripped of them. postPinHash and postPinHashes read
 * the table back. movePostPinsOutOfRecords converts stored records and change-log entries once,
 * inside a write transaction, and marks itself done in service_migrations.
 */
#include "storage/post_pins.h"

#include <vector>

namespace vantrel::service {
namespace {

// Both spellings are read; the first key found, in this order, decides.
constexpr const char* kPinKeys[] = {"pinHash", "pin_hash"};

// The PIN a post's data asks for: nullopt when it names none (the stored one stays).
std::optional<std::string> requestedPin(const Json& data) {
  for (const char* key : kPinKeys) {
    auto it = data.find(key);
    if (it == data.end()) continue;
    // A present but non-text value, such as null, yields "", which means remove the PIN; an absent
    // key yields nullopt, which keeps it.
    return it->is_string() ? it->get<std::string>() : std::string();
  }
  return std::nullopt;
}

// The data without its PIN fields, with `hasPin` saying whether there is one.
Json withoutPin(Json data, bool hasPin) {
  for (const char* key : kPinKeys) data.erase(key);
  // Any has_pin is dropped too, so only hasPin remains.
  data.erase("has_pin");
  data["hasPin"] = hasPin;
  return data;
}

}  // namespace

std::string postPinHash(SqlConnection& sql, const std::string& schoolId,
                        const std::string& postId) {
  // A post with no row gives "", read as no PIN.
  return sql
      .textOf("SELECT pin_hash FROM post_pins WHERE school_id = $1 AND post_id = $2",
              {schoolId, postId})
      .value_or("");
}

std::map<std::string, std::string> postPinHashes(SqlConnection& sql, const std::string& schoolId) {
  std::map<std::string, std::string> hashes;
  sql.run("SELECT post_id, pin_hash FROM post_pins WHERE school_id = $1", {schoolId},
          [&](const SqlRow& row) { hashes.emplace(row.text(0), row.text(1)); });
  return hashes;
}

Json separatePostPin(SqlConnection& sql, const std::string& schoolId, const std::string& postId,
                     Json data, bool deleted) {
  // Data that is not an object is treated as {}, so it names no PIN.
  if (!data.is_object()) data = Json::object();
  // A deleted post always loses its PIN.
  const std::optional<std::string> requested = deleted ? std::string() : requestedPin(data);
  if (requested && requested->empty()) {
    sql.run("DELETE FROM post_pins WHERE school_id = $1 AND post_id = $2", {schoolId, postId});
  } else if (requested) {
    sql.run(
        "INSERT INTO post_pins (school_id, post_id, pin_hash) VALUES ($1, $2, $3) "
        "ON CONFLICT (school_id, post_id) DO UPDATE SET pin_hash = $3",
        {schoolId, postId, *requested});
  }
  // When the data names no PIN, the flag comes from the table: {"label": "A"} for a post with a
  // stored hash gives hasPin true.
  const bool hasPin = requested ? !requested->empty() : !postPinHash(sql, schoolId, postId).empty();
  return withoutPin(std::move(data), hasPin);
}

void movePostPinsOutOfRecords(SqlConnection& sql) {
  WriteTransaction transaction(sql);
  // When the migration is already marked, it returns before writing anything.
  if (sql.integerOf("SELECT 1 FROM service_migrations WHERE name = 'post-pins'")) return;
  struct Row {
    std::string schoolId, entityId, data;
    int64_t cursor = 0;
    bool deleted = false;
  };
  // Records first, so that the table holds each post's latest hash.
  std::vector<Row> rows;
  sql.run("SELECT school_id, entity_id, data, deleted_at FROM records WHERE entity_type = $1",
          {kPostRecordType}, [&](const SqlRow& row) {
            rows.push_back(Row{std::string(row.text(0)), std::string(row.text(1)),
                               std::string(row.text(2)), 0, !row.isNull(3)});
          });
  for (const Row& row : rows) {
    const Json data = Json::parse(row.data, nullptr, false);
    // Records without PIN fields are left as stored, hasPin included.
    if (!data.is_object() || !requestedPin(data)) continue;
    const Json stored = separatePostPin(sql, row.schoolId, row.entityId, data, row.deleted);
    sql.run(
        "UPDATE records SET data = $1 WHERE school_id = $2 AND entity_type = $3 AND "
        "entity_id = $4",
        {stored.dump(), row.schoolId, kPostRecordType, row.entityId});
  }
  // Then the log, which pulls from an early cursor would send again.
  rows.clear();
  sql.run("SELECT school_id, cursor, data FROM changes WHERE entity_type = $1", {kPostRecordType},
          [&](const SqlRow& row) {
            rows.push_back(
                Row{std::string(row.text(0)), "", std::string(row.text(2)), row.integer(1), false});
          });
  for (const Row& row : rows) {
    const Json data = Json::parse(row.data, nullptr, false);
    // Change-log entries are only stripped: their hasPin comes from their own PIN field, and
    // post_pins is not touched, because the records pass above already set it.
    if (!data.is_object()) continue;
    const std::optional<std::string> pin = requestedPin(data);
    if (!pin) continue;
    sql.run("UPDATE changes SET data = $1 WHERE school_id = $2 AND cursor = $3",
            {withoutPin(data, !pin->empty()).dump(), row.schoolId, row.cursor});
  }
  // ON CONFLICT DO NOTHING keeps the mark a no-op if it already exists.
  sql.run("INSERT INTO service_migrations (name) VALUES ('post-pins') ON CONFLICT DO NOTHING");
  transaction.commit();
}

}  // namespace vantrel::service
