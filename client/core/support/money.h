#pragma once
// Amounts are whole FCFA francs. Shown with French digit grouping (narrow no-break space, as
// the browsers' French number format does) and " F": 1234567 → "1 234 567 F".

#include <cstdint>
#include <string>

namespace vantrel {

std::string formatGrouped(int64_t value);
std::string formatMoney(int64_t amount);

}  // namespace vantrel
