/*
 * Reads numbers out of stored record data, turns doubles back into JSON, and rewrites a field
 * under its camelCase key; the three helpers are independent and share no state.
 */
#include "grading/stored_values.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/text.h"

namespace vantrel {

std::optional<double> storedNumber(const Json& data, Keys keys) {
  const std::optional<Json> value = dataValue(data, keys);
  if (!value) return std::nullopt;
  if (value->is_number()) {
    const double number = value->get<double>();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
  }
  if (!value->is_string()) return std::nullopt;
  const std::string text = trimmed(value->get<std::string>());
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // strtod must consume the whole trimmed text: "12abc" stops at 'a' and gives nullopt, and "inf"
  // or "nan" parse but fail the finiteness check.
  if (*end != '\0' || !std::isfinite(number)) return std::nullopt;
  return number;
}

Json numberJson(double value) {
  constexpr double kLargestExact = 9007199254740992.0;  // 2^53
  // Only whole values within ±2^53, where every integer is exact in a double, become int64: 20.0
  // gives 20, while 20.5 and 1e300 stay doubles.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= kLargestExact) {
    return static_cast<int64_t>(value);
  }
  return value;
}

void overwrite(Json& data, std::string_view key, Json value) {
  const std::string snake = snakeCase(key);
  // The erase runs only when the snake_case spelling differs from the key itself, so a key that is
  // already lowercase is simply overwritten.
  if (snake != key) data.erase(snake);
  data[std::string(key)] = std::move(value);
}

}  // namespace vantrel
