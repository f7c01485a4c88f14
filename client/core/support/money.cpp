#include "support/money.h"

namespace vantrel {

std::string formatGrouped(int64_t value) {
  const bool negative = value < 0;
  // The magnitude as unsigned, so the smallest int64 does not overflow.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += "\u202f";
    grouped += digits[i];
  }
  return negative ? "-" + grouped : grouped;
}

std::string formatMoney(int64_t amount) {
  return formatGrouped(amount) + " F";
}

}  // namespace vantrel
