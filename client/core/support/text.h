#pragma once
// Small text helpers on UTF-8 strings.

#include <string>
#include <string_view>

namespace vantrel {

// The text without the blanks around it: ASCII white space and the no-break spaces
// (U+00A0, U+202F) and byte-order mark (U+FEFF) a pasted text may carry.
std::string trimmed(std::string_view text);

// The number of characters (Unicode code points) of a UTF-8 text: "Éa" has 2.
size_t characterCount(std::string_view text);

}  // namespace vantrel
