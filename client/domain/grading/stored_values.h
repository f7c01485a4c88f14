#pragma once
// Field helpers shared by the grading files: numbers as they are stored in record data, and
// the overwrite that a whole-record upsert applies to the stored data.

#include <optional>
#include <string_view>

#include "records/accessors.h"
#include "support/json.h"

namespace vantrel {

// The first value under the keys (null counts as absent) when it is a finite number or a
// text holding one; nullopt when absent, blank, or anything else. Unlike fieldNumber, a
// stored 0 and a missing value stay apart, which the defaults need.
std::optional<double> storedNumber(const Json& data, Keys keys);

// A whole number as a JSON integer (20, not 20.0), any other as a JSON number.
Json numberJson(double value);

// Writes the field under its camelCase key and drops an older snake_case spelling, which a
// reader would otherwise still find behind a null.
void overwrite(Json& data, std::string_view key, Json value);

}  // namespace vantrel
