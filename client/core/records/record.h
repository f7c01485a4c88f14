#pragma once
// One synchronised entity row: a versioned JSON object identified within its school by
// (entityType, entityId).
//
// `data` is held as compact JSON text and parsed only when a reader asks for it: a large
// school keeps hundreds of thousands of records in memory, and parsed JSON trees would cost
// several times the text they come from.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace vantrel {

struct Record {
  std::string schoolId;
  std::string entityType;
  std::string entityId;
  int64_t version = 0;  // 0: the service has never stored this entity
  std::string data = "{}";  // compact JSON object text; for a deletion, the last known data
  std::optional<std::string> deletedAt;  // set on a tombstone
  std::optional<std::string> lastMutationId;
  std::string clientUpdatedAt;

  bool isTombstone() const { return deletedAt.has_value(); }
  // The parsed `data` object. Throws nothing: text that is not a JSON object reads as {}.
  Json parsedData() const;

  bool operator==(const Record&) const = default;
};

// Records are shared between snapshots of a record list and never changed once made.
using RecordPtr = std::shared_ptr<const Record>;

// Identifies a record within a school.
struct RecordKey {
  std::string entityType;
  std::string entityId;
  bool operator==(const RecordKey&) const = default;
  auto operator<=>(const RecordKey&) const = default;
};

// Compact text of a JSON object; anything else is stored as "{}".
std::string objectText(const Json& object);

Json toJson(const Record& record);
// Reads a record from its JSON object. Missing optional fields take their defaults; a
// missing or non-text entityType/entityId, or a negative or non-integer version, raises
// UserError("Enregistrement local illisible.", "invalid_record").
Record recordFromJson(const Json& json);

}  // namespace vantrel
