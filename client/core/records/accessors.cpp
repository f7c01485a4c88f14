/*
 * Reads values from record data by a list of camelCase keys, trying each key and then its
 * snake_case spelling. visitValues walks those candidates in order and lets each reader decide
 * when to stop: at the first non-null value, the first non-blank text, the first finite number or
 * the first array. Conversions follow a script's String() and Number() rules, so text and numbers
 * read as a script would read them. The Record overloads parse only the members whose names were
 * asked before searching them.
 */
#include "records/accessors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/data_members.h"

namespace vantrel {
namespace {

enum class Nulls { kSkip, kVisit };

// Calls `visit` on each present value in key order (each key, then its snake_case
// spelling), nulls only when asked; stops when `visit` returns true.
template <typename Visit>
void visitValues(const Json& object, Keys keys, Visit&& visit, Nulls nulls = Nulls::kSkip) {
  // Non-objects such as null, arrays or strings have no members, so every reader gives its empty
  // result for them.
  if (!object.is_object()) return;
  for (std::string_view key : keys) {
    const std::string camel(key);
    const std::string snake = snakeCase(key);
    for (const std::string* name : {&camel, &snake}) {
      // A key with no upper-case letter spells the same in snake_case; breaking here keeps the
      // same member from being visited twice.
      if (name == &snake && snake == camel) break;
      auto it = object.find(*name);
      if (it == object.end() || (it->is_null() && nulls == Nulls::kSkip)) continue;
      if (visit(*it)) return;
    }
  }
}

std::string trim(std::string_view text) {
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t begin = 0, end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string numberText(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
  // Whole numbers below 1e21 print with no exponent or fraction: 15.0 gives "15" and 1e20 gives 21
  // digits. 1e21 itself falls through to the exponent form "1e+21".
  if (number == std::floor(number) && std::fabs(number) < 1e21) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", number);
    return text;
  }
  return Json(number).dump();  // shortest text that reads back as the same double
}

// Number(text) of a script: blank → 0, decimal or hexadecimal literal, else NaN.
double textToNumber(const std::string& raw) {
  const std::string text = trim(raw);
  if (text.empty()) return 0;
  if (text == "Infinity" || text == "+Infinity") return INFINITY;
  if (text == "-Infinity") return -INFINITY;
  char* end = nullptr;
  // "0x10" reads the digits after the prefix in base 16, giving 16, and a trailing character as in
  // "0x1g" gives NaN. A bare "0x" has only two characters, so it reaches the check below, where
  // 'x' gives NaN.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const unsigned long long value = std::strtoull(text.c_str() + 2, &end, 16);
    return *end == '\0' ? static_cast<double>(value) : NAN;
  }
  for (char c : text) {  // strtod also takes "inf", "nan" and hex floats; a script does not
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'e' && c != 'E' &&
        c != '+' && c != '-') {
      // A space inside, as in "15 000", also lands here, since trimming removes only the outer
      // blanks.
      return NAN;
    }
  }
  const double value = std::strtod(text.c_str(), &end);
  // Whatever strtod stops before gives NaN: "1.2.3" is read up to "1.2" and then rejected.
  return *end == '\0' ? value : NAN;
}

double toNumber(const Json& value) {
  if (value.is_null()) return 0;
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return textToNumber(value.get<std::string>());
  if (value.is_array()) {
    if (value.empty()) return 0;
    // A one-element array reads as its element's text: ["5"] gives 5 and [[2]] gives 2. Longer
    // arrays and objects fall through to NaN.
    if (value.size() == 1) return textToNumber(jsonToText(value[0]));
  }
  return NAN;
}

}  // namespace

const Json* storedValue(const Json& data, std::string_view key) {
  if (!data.is_object()) return nullptr;
  // The camelCase spelling is tried first, so a member stored both ways reads from that one. A
  // null found there is returned, not skipped.
  for (const std::string& name : {std::string(key), snakeCase(key)}) {
    auto it = data.find(name);
    if (it != data.end()) return &*it;
  }
  return nullptr;
}

std::string snakeCase(std::string_view key) {
  std::string snake;
  snake.reserve(key.size() + 4);
  for (char c : key) {
    // Only ASCII upper case is split, so a key with no upper-case letter comes back unchanged.
    if (c >= 'A' && c <= 'Z') {
      snake += '_';
      snake += static_cast<char>(c - 'A' + 'a');
    } else {
      snake += c;
    }
  }
  return snake;
}

std::string jsonToText(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer()) return value.dump();
  if (value.is_number()) return numberText(value.get<double>());
  if (value.is_array()) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) text += ',';
      // A null element leaves an empty slot: [1,null,"a"] gives "1,,a".
      if (!value[i].is_null()) text += jsonToText(value[i]);
    }
    return text;
  }
  return "[object Object]";
}

std::optional<Json> dataValue(const Json& data, Keys keys) {
  std::optional<Json> found;
  visitValues(data, keys, [&](const Json& value) {
    found = value;
    return true;
  });
  return found;
}

std::optional<Json> dataValue(const Record& record, Keys keys) {
  // Only the members asked are parsed: a pupil's photo is not read to learn his school.
  std::vector<std::string> names;
  for (std::string_view key : keys) {
    names.emplace_back(key);
    names.push_back(snakeCase(key));
  }
  // The filter sees each stored key. Both spellings are listed so that a snake_case member is
  // parsed too.
  const Json data = parsedDataMembers(record, [&names](std::string_view key) {
    return std::find(names.begin(), names.end(), key) != names.end();
  });
  return dataValue(data, keys);
}

std::string dataText(const Record& record, Keys keys) {
  const auto value = dataValue(record, keys);
  // Unlike fieldText, a value that trims to "" is returned as "" rather than passed over for the
  // next key.
  return value ? trim(jsonToText(*value)) : "";
}

std::string fieldText(const Json& object, Keys keys) {
  std::string found;
  visitValues(object, keys, [&](const Json& value) {
    found = trim(jsonToText(value));
    // Returning false on blank text moves on, so "   " under the first key yields to the next key.
    return !found.empty();
  });
  return found;
}

double fieldNumber(const Json& object, Keys keys) {
  double found = 0;
  // A null converts to 0 and so stops the search: nulls are visited too.
  visitValues(
      object, keys,
      [&](const Json& value) {
        const double number = toNumber(value);
        // NaN, from text like "15 000", or an infinity moves on to the next key. found stays 0
        // when no value converts.
        if (!std::isfinite(number)) return false;
        found = number;
        return true;
      },
      Nulls::kVisit);
  return found;
}

std::vector<std::string> fieldList(const Json& object, Keys keys) {
  std::vector<std::string> list;
  visitValues(object, keys, [&](const Json& value) {
    // Non-array values are passed over. The first array ends the search, even when all of its
    // items are blank.
    if (!value.is_array()) return false;
    for (const auto& item : value) {
      // Nulls are dropped here, since jsonToText would give "null" for them; numbers and booleans
      // become text, so 3 gives "3".
      std::string text = item.is_null() ? "" : trim(jsonToText(item));
      if (!text.empty()) list.push_back(std::move(text));
    }
    return true;
  });
  return list;
}

std::string recordCreatedAt(const Record& record) {
  std::string createdAt = fieldText(record.parsedData(), {"createdAt"});
  // A blank or absent createdAt, in either spelling, falls back to clientUpdatedAt.
  return createdAt.empty() ? std::string(record.clientUpdatedAt()) : createdAt;
}

}  // namespace vantrel
