#pragma once
// The field readers every domain area uses on record data. Writers always write camelCase
// keys; for every key asked, a reader also accepts its snake_case spelling right after it
// ("schoolYearId", then "school_year_id"). Keys are tried in the order given.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"
#include "support/json.h"

namespace vantrel {

using Keys = std::initializer_list<std::string_view>;

// "schoolYearId" → "school_year_id": "_" before each upper-case letter, lower-cased.
std::string snakeCase(std::string_view key);

// The value stored under the key, else under its snake_case spelling; null is a value (it can
// mean something, as for a post's print limit), absence gives nullptr.
const Json* storedValue(const Json& data, std::string_view key);

// The first value under the keys that is neither null nor absent.
std::optional<Json> dataValue(const Record& record, Keys keys);
std::optional<Json> dataValue(const Json& data, Keys keys);
// That value as text, trimmed; "" when absent.
std::string dataText(const Record& record, Keys keys);
// The first value that is not null/absent and whose text is not blank, trimmed; else "".
std::string fieldText(const Json& object, Keys keys);
// The first value that converts to a finite number (as a script's Number() would: "" and
// null give 0 and stop the search); else 0.
double fieldNumber(const Json& object, Keys keys);
// The first array value, its elements as text, empty ones dropped; else an empty list.
std::vector<std::string> fieldList(const Json& object, Keys keys);
// data.createdAt, else the record's clientUpdatedAt.
std::string recordCreatedAt(const Record& record);

// The text a script's String() would give for a JSON value ("12", "true", "a,b").
std::string jsonToText(const Json& value);

}  // namespace vantrel
