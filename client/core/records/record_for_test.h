#pragma once
// A record for tests: the school "school-1" unless told otherwise, version 1, live, with fixed
// times, its data given as JSON.

#include <cstdint>
#include <string>

#include "records/json_reading.h"
#include "records/record.h"
#include "support/json.h"

namespace vantrel {

struct TestRecordOptions {
  std::string schoolId = "school-1";
  int64_t version = 1;
  bool deleted = false;
};

inline RecordPtr recordForTest(const std::string& type, const std::string& id, const Json& data,
                               const TestRecordOptions& options = {}) {
  RecordFields fields;
  fields.schoolId = options.schoolId;
  fields.entityType = type;
  fields.entityId = id;
  fields.version = options.version;
  fields.data = objectText(data);
  if (options.deleted) fields.deletedAt = "2026-02-01T00:00:00.000Z";
  fields.clientUpdatedAt = "2026-01-01T00:00:00.000Z";
  return makeRecord(fields);
}

}  // namespace vantrel
