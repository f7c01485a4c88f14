#pragma once
// One synchronised entity row: a versioned JSON object identified within its school by
// (entityType, entityId).
//
// A Record is immutable and compact: its texts sit back to back in one block and `data`
// stays JSON text until a reader parses it. A large school holds some 300 000 records;
// a parsed tree or a separate string per field would cost several times the text itself.
// To make or change a record, fill a RecordFields and build a Record from it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace vantrel {

// The fields of a record as plain values.
struct RecordFields {
  std::string schoolId;
  std::string entityType;
  std::string entityId;
  int64_t version = 0;      // 0: the service has never stored this entity
  std::string data = "{}";  // compact JSON object text; for a deletion, the last known data
  std::optional<std::string> deletedAt;  // set on a tombstone
  std::optional<std::string> lastMutationId;
  std::string clientUpdatedAt;

  bool operator==(const RecordFields&) const = default;
};

class Record {
 public:
  Record();
  explicit Record(const RecordFields& fields);
  ~Record();
  Record(const Record& other);
  Record& operator=(const Record& other);
  Record(Record&& other) noexcept;
  Record& operator=(Record&& other) noexcept;

  std::string_view schoolId() const { return text(kSchool); }
  std::string_view entityType() const { return text(kType); }
  std::string_view entityId() const { return text(kId); }
  int64_t version() const { return version_; }
  // Compact JSON object text.
  std::string_view data() const { return text(kData); }
  std::optional<std::string_view> deletedAt() const { return optional(kDeletedAt); }
  std::optional<std::string_view> lastMutationId() const { return optional(kMutation); }
  std::string_view clientUpdatedAt() const { return text(kUpdated); }

  bool isTombstone() const { return present_ & (1u << kDeletedAt); }
  // The parsed `data` object; text that is not a JSON object reads as {}.
  Json parsedData() const;
  // A copy of the fields, to change some and build a new record.
  RecordFields fields() const;

  bool operator==(const Record& other) const;

 private:
  enum Part { kSchool, kType, kId, kData, kDeletedAt, kMutation, kUpdated, kParts };

  std::string_view text(Part part) const {
    return {text_ + start_[part], start_[part + 1] - start_[part]};
  }
  void allocate(uint32_t size);
  void release();
  std::optional<std::string_view> optional(Part part) const {
    if (!(present_ & (1u << part))) return std::nullopt;
    return text(part);
  }

  char* text_ = nullptr;  // start_[kParts] bytes from recordMemory()
  int64_t version_ = 0;
  uint32_t start_[kParts + 1] = {};  // offsets of each part in text_, then the total
  uint8_t present_ = 0;              // which optional parts are set
};

// Records are shared between snapshots of a record list and never changed once made.
using RecordPtr = std::shared_ptr<const Record>;

// A shared record, taken from the records' memory (see record_memory.h).
RecordPtr makeRecord(const RecordFields& fields);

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
RecordFields recordFromJson(const Json& json);

}  // namespace vantrel
