/*
 * Packs each record's seven text parts back to back in one block from recordMemory(), keeping part
 * offsets in start_ and a bit per set optional part in present_, so every accessor is a slice of
 * that block. Copies get their own block, moves hand the block over, and release frees it with the
 * total length kept in start_[kParts]. The JSON functions convert between a record and its JSON
 * object, turning any non-object data into "{}".
 */
#include "records/record.h"

#include <algorithm>
#include <cstring>

#include "records/json_reading.h"
#include "records/record_memory.h"
#include "support/user_error.h"

namespace vantrel {

Record::Record() = default;

Record::~Record() {
  release();
}

void Record::allocate(uint32_t size) {
  // A zero total allocates nothing and leaves text_ null, so release and copying skip the block.
  text_ = size ? static_cast<char*>(recordMemory()->allocate(size, 1)) : nullptr;
}

void Record::release() {
  // The size passed must equal the one allocated, so start_[kParts] must still hold the old total
  // here.
  if (text_) recordMemory()->deallocate(text_, start_[kParts], 1);
  text_ = nullptr;
}

Record::Record(const RecordFields& fields) {
  // The order must match the Part enum, since start_ is indexed by it; an absent optional adds no
  // text, and present_ tells it apart from an empty one.
  const std::string_view parts[kParts] = {
      fields.schoolId,
      fields.entityType,
      fields.entityId,
      fields.data,
      fields.deletedAt ? std::string_view(*fields.deletedAt) : std::string_view(),
      fields.lastMutationId ? std::string_view(*fields.lastMutationId) : std::string_view(),
      fields.clientUpdatedAt};
  size_t total = 0;
  for (const auto& part : parts) total += part.size();
  allocate(static_cast<uint32_t>(total));
  uint32_t offset = 0;
  for (int part = 0; part < kParts; ++part) {
    // For schoolId "s1" and entityType "note", start_ begins 0, 2, 6, each part starting where the
    // previous ended.
    start_[part] = offset;
    if (!parts[part].empty()) std::memcpy(text_ + offset, parts[part].data(), parts[part].size());
    offset += static_cast<uint32_t>(parts[part].size());
  }
  start_[kParts] = offset;
  version_ = fields.version;
  present_ = static_cast<uint8_t>((fields.deletedAt ? 1u << kDeletedAt : 0) |
                                  (fields.lastMutationId ? 1u << kMutation : 0));
}

Record::Record(const Record& other) : version_(other.version_), present_(other.present_) {
  allocate(other.start_[kParts]);
  if (text_) std::memcpy(text_, other.text_, other.start_[kParts]);
  std::memcpy(start_, other.start_, sizeof start_);
}

Record& Record::operator=(const Record& other) {
  // Builds a full copy first, then move-assigns it, which releases this record's old block.
  if (this != &other) *this = Record(other);
  return *this;
}

Record::Record(Record&& other) noexcept
    : text_(other.text_), version_(other.version_), present_(other.present_) {
  std::memcpy(start_, other.start_, sizeof start_);
  other.text_ = nullptr;
  // Zeroing the offsets keeps the moved-from record consistent with its null text_: total 0, every
  // part empty.
  std::fill(std::begin(other.start_), std::end(other.start_), 0);
}

Record& Record::operator=(Record&& other) noexcept {
  if (this != &other) {
    release();
    text_ = other.text_;
    version_ = other.version_;
    present_ = other.present_;
    std::memcpy(start_, other.start_, sizeof start_);
    other.text_ = nullptr;
    std::fill(std::begin(other.start_), std::end(other.start_), 0);
  }
  return *this;
}

RecordPtr makeRecord(const RecordFields& fields) {
  // Places the shared control block and Record in the records' memory; the text block is allocated
  // separately by the constructor.
  return std::allocate_shared<const Record>(std::pmr::polymorphic_allocator<Record>(recordMemory()),
                                            fields);
}

bool Record::operator==(const Record& other) const {
  // Equal offsets guarantee equal lengths before the text comparison; a zero total skips memcmp,
  // whose pointers may be null.
  return version_ == other.version_ && present_ == other.present_ &&
         std::memcmp(start_, other.start_, sizeof start_) == 0 &&
         (start_[kParts] == 0 || std::memcmp(text_, other.text_, start_[kParts]) == 0);
}

RecordFields Record::fields() const {
  RecordFields fields;
  fields.schoolId = schoolId();
  fields.entityType = entityType();
  fields.entityId = entityId();
  fields.version = version_;
  fields.data = data();
  if (auto deleted = deletedAt()) fields.deletedAt = std::string(*deleted);
  if (auto mutation = lastMutationId()) fields.lastMutationId = std::string(*mutation);
  fields.clientUpdatedAt = clientUpdatedAt();
  return fields;
}

Json Record::parsedData() const {
  // Malformed text gives a non-object result instead of throwing, which then reads as {}.
  Json parsed = Json::parse(data(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return Json::object();
  return parsed;
}

std::string objectText(const Json& object) {
  if (!object.is_object()) return "{}";
  // Compact output; invalid UTF-8 is replaced instead of throwing.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json toJson(const Record& record) {
  Json json = Json::object();
  auto nullable = [](std::optional<std::string_view> text) {
    return text ? Json(std::string(*text)) : Json(nullptr);
  };
  json["schoolId"] = std::string(record.schoolId());
  json["entityType"] = std::string(record.entityType());
  json["entityId"] = std::string(record.entityId());
  json["version"] = record.version();
  json["data"] = record.parsedData();
  json["deletedAt"] = nullable(record.deletedAt());
  json["lastMutationId"] = nullable(record.lastMutationId());
  json["clientUpdatedAt"] = std::string(record.clientUpdatedAt());
  return json;
}

RecordFields recordFromJson(const Json& json) {
  if (!json.is_object()) invalidRecord();
  RecordFields record;
  record.schoolId = textField(json, "schoolId");
  record.entityType = textField(json, "entityType");
  record.entityId = textField(json, "entityId");
  if (record.entityType.empty() || record.entityId.empty()) invalidRecord();
  auto version = json.find("version");
  // An absent or null version keeps the default 0.
  if (version != json.end() && !version->is_null()) {
    if (!version->is_number_integer() || version->get<int64_t>() < 0) invalidRecord();
    record.version = version->get<int64_t>();
  }
  auto data = json.find("data");
  // Missing data becomes "{}", as does any non-object value through objectText.
  record.data = data != json.end() ? objectText(*data) : "{}";
  record.deletedAt = optionalTextField(json, "deletedAt");
  record.lastMutationId = optionalTextField(json, "lastMutationId");
  record.clientUpdatedAt = textField(json, "clientUpdatedAt");
  return record;
}

}  // namespace vantrel
