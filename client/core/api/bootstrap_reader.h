#pragma once
// Reads the service's bootstrap answer, {"schoolId":…, "cursor":N, "records":[{record}, …]},
// straight from its text. A large school's answer runs to hundreds of megabytes: a parsed
// document of it would cost seconds to build and free and several times the text in memory,
// so the reader walks the text once and makes only one record's fields at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "records/record.h"

namespace vantrel {

// What the answer says besides its records, read as the parsed answer would be: a schoolId
// that is not text, or a cursor that is not an integer, is absent.
struct BootstrapSummary {
  std::optional<std::string> schoolId;
  std::optional<int64_t> cursor;
  size_t recordCount = 0;
};

// Called once per element of "records", in order. The fields are those recordFromJson makes
// of the element (data as the same compact text); they are valid during the call only.
using BootstrapRecordSink = std::function<void(const RecordFields&)>;

// Reads `text`, one JSON object whose keys come in any order (unknown ones are skipped);
// "records" that is not an array gives no records.
//
// Raises UserError("La réponse du service est illisible.", "invalid_answer") when the text
// is not one JSON object (a leading byte-order mark and surrounding blanks aside), nests
// deeper than kMaxAnswerDepth (support/json_parse.h) or holds "records" twice; otherwise
// UserError("Enregistrement local illisible.", "invalid_record") when recordFromJson refuses an
// element, once the whole text has been read. No record goes to `onRecord` after a refused one, but
// those before a fault have gone: a caller collects them and keeps none when this raises. Whatever
// `onRecord` raises passes through.
BootstrapSummary readBootstrapAnswer(std::string_view text, const BootstrapRecordSink& onRecord);

}  // namespace vantrel
