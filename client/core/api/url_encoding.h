#pragma once
// Encoding of the variable parts of service addresses.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// A path segment: every byte but letters, digits and - _ . ! ~ * ' ( ) as %XX, so that "/",
// "?" and "#" in an identifier stay inside its segment.
std::string encodeUriComponent(std::string_view text);

// A query string "key=value&key=value" in the form encoding: letters, digits and * - . _ kept,
// spaces as "+", every other byte as %XX.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace vantrel
