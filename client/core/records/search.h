#pragma once
// Accent- and case-blind text matching for search boxes: "Élève" finds "eleve".

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// NFD decomposition, combining marks U+0300–U+036F removed, lower-cased with French rules.
std::string foldForSearch(std::string_view text);

// True when the folded, trimmed query is empty or occurs in the folded texts joined by
// single spaces.
bool matchesSearch(const std::vector<std::string>& texts, std::string_view query);

}  // namespace vantrel
