#pragma once
// Small text helpers on UTF-8 strings.

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The text without the blanks around it: every Unicode white space (no-break spaces
// included, so that a label of two no-break spaces is no label) and the byte-order mark a
// pasted text may carry.
std::string trimmed(std::string_view text);

// The number of characters (Unicode code points) of a UTF-8 text: "Éa" has 2.
size_t characterCount(std::string_view text);

// Whether the trimmed text reads as an e-mail address: something, "@", something, ".",
// something, without any blank.
bool looksLikeEmail(std::string_view text);

// The parts one after the other, the separator between two: {"a", "b"} and ", " give "a, b".
std::string joinedWith(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace vantrel
