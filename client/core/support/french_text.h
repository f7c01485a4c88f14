#pragma once
// French text rules for names and labels: collation order for sorting, and lower-casing for
// comparisons that ignore case ("ÉCONOMAT" and "économat" name the same role).
//
// Every function here may be called from any thread.

#include <string>
#include <string_view>

namespace vantrel {

// Orders two UTF-8 texts by French collation: accents and case count only when the letters
// are otherwise equal ("Eleve" < "élève" < "Élève" < "zèbre", "Économat" between "Directeur"
// and "Fournitures"). Returns a negative number, 0 or a positive number. Invalid UTF-8
// sequences compare as U+FFFD. Each thread works on its own copy of one collator, so a sort
// of a few thousand names costs no lock and no set-up per comparison.
int compareFrench(std::string_view a, std::string_view b);

// True when `a` sorts before `b` by compareFrench; a strict weak order for std::sort.
struct FrenchLess {
  bool operator()(std::string_view a, std::string_view b) const { return compareFrench(a, b) < 0; }
};

// The UTF-8 text lower-cased with French rules ("ÉCOLE" → "école").
std::string lowerFrench(std::string_view text);

// Whether two texts are equal once both are lower-cased with French rules. Composed and
// decomposed accents count as the same letter ("É" typed as E + combining acute); blanks are
// not trimmed: callers compare trimmed labels.
bool equalsIgnoringCaseFrench(std::string_view a, std::string_view b);

}  // namespace vantrel
