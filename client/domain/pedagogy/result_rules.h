#pragma once
// How a computed result is rounded, ranked and put into words. Averages, ranks and thresholds
// are computed from unrounded values; the rounding of the section's grading profile applies
// only to what is shown or handed on. Pure functions, callable from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grading/grading_profile.h"

namespace vantrel {

// `value` rounded to the profile's `decimalPlaces` d: g(value × 10^d) / 10^d, with g a round
// half up ("nearest"), down ("floor") or up ("ceil") by the profile's `roundingMode`, applied
// to the scaled value once snapped to a millionth, so that a decimal's binary error never
// moves it a step: 1.005 gives 1.01 (nearest), 2.3 stays 2.3 (floor, 2 decimals), 1 stays 1
// (ceil). Null, or a value that is not a finite number, gives null.
std::optional<double> roundResult(std::optional<double> value, const GradingProfile& profile);

// One student (or row) to rank: its id and its unrounded value, null when it has none.
struct RankItem {
  std::string id;
  std::optional<double> value;
};

struct RankedItem {
  std::string id;
  std::optional<int> rank;  // null for an item without a value

  bool operator==(const RankedItem&) const = default;
};

// The items in rank order: valued items first by descending value, then items without a
// value; equal values, and items without a value, by id (French collation). Equal values
// (compared exactly, unrounded) share the rank of the first of them; the next value ranks at
// its 1-based place in "competition" mode (1, 2, 2, 4) or at the count of distinct values
// so far in "dense" mode (1, 2, 2, 3). Items without a value get no rank and shift nobody.
std::vector<RankedItem> rankResults(std::vector<RankItem> items, std::string_view rankingMode);

// The mention of a (rounded) average: "Non calculée" for null; else with r = value /
// `defaultScale`: r ≥ 0.8 "Très bien", r ≥ 0.7 "Bien", r ≥ 0.6 "Assez bien", value ≥
// `passingGrade` "Passable", otherwise "Insuffisant".
std::string_view mentionFor(std::optional<double> value, const GradingProfile& profile);

// The level an average reaches in an assessment mode: "—" for null; else n = the value
// rounded half up to a whole number, at least 1. "competency": the n-th of "Non acquis",
// "En cours d’acquisition", "Acquis", "Maîtrisé" (the 4th above); "observation": the n-th of
// "À accompagner", "En progression", "Acquis" (the 3rd above); any other mode: the value in
// plain decimal notation (plainNumberText).
std::string levelLabel(std::optional<double> value, std::string_view assessmentMode);

// What a result reads as beside its figure: levelLabel in the competency and observation
// modes, mentionFor otherwise.
std::string formatResultValue(std::optional<double> value, const GradingProfile& profile);

// The shortest decimal text that reads back as `value` ("20", "12.5", "15.43").
std::string plainNumberText(double value);

}  // namespace vantrel
