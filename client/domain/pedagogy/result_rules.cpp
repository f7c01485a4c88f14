/*
 * Rounds a result by the grading profile's mode and decimals, ranks items on their unrounded
 * values, and puts a value into words as a mention, a level label or plain decimal text.
 * formatResultValue picks levelLabel or mentionFor by the profile's assessment mode, and
 * levelLabel falls back to plainNumberText for any other mode. The rounding and the level lookup
 * share roundHalfUp. No state is kept between calls.
 */
#include "pedagogy/result_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "support/french_text.h"

namespace vantrel {

namespace {

// Half up without the precision loss of floor(x + 0.5): x − floor(x) is exact in doubles.
double roundHalfUp(double x) {
  // Halves round toward +∞ for negatives too: -2.5 has floor -3 and remainder 0.5, so it gives -2.
  const double whole = std::floor(x);
  return x - whole >= 0.5 ? whole + 1 : whole;
}

// Indexed by level n − 1, so the first label is level 1.
constexpr std::array<std::string_view, 4> kCompetencyLevels = {
    "Non acquis", "En cours d’acquisition", "Acquis", "Maîtrisé"};
constexpr std::array<std::string_view, 3> kObservationLevels = {"À accompagner", "En progression",
                                                                "Acquis"};

template <size_t N>
std::string levelOf(double value, const std::array<std::string_view, N>& levels) {
  // The level is clamped at both ends: 0.3 rounds to 0 and is raised to level 1, and 9 is capped
  // at N (4 gives "Maîtrisé").
  const double n = std::max(1.0, roundHalfUp(value));
  return std::string(levels[static_cast<size_t>(std::min<double>(n, N)) - 1]);
}

}  // namespace

std::optional<double> roundResult(std::optional<double> value, const GradingProfile& profile) {
  // isfinite turns away NaN and ±infinity, which no rounding mode could handle.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // Two decimals give a factor of 100.
  const double factor = std::pow(10.0, profile.decimalPlaces);
  // The scaled value snapped to a millionth of a step first: a decimal such as 1.005 or 2.3 is
  // held in binary a hair below or above itself, and the mode's rounding must not move it a
  // whole step for that (1.005 → 1.01 when nearest, 2.3 → 2.3 when floor, 1 → 1 when ceil).
  const double scaled = std::round(*value * factor * 1e6) / 1e6;
  double rounded;
  // Any mode other than "floor" or "ceil", whether "nearest" or an unknown text, rounds half up.
  if (profile.roundingMode == "floor") {
    rounded = std::floor(scaled);
  } else if (profile.roundingMode == "ceil") {
    rounded = std::ceil(scaled);
  } else {
    rounded = roundHalfUp(scaled);
  }
  // 12.345 at 2 decimals scales to 1234.5, rounds to 1235 when nearest, and comes back as 12.35.
  return rounded / factor;
}

std::vector<RankedItem> rankResults(std::vector<RankItem> items, std::string_view rankingMode) {
  // The sort is stable, and ids are the last key, so the order is fixed even for equal values.
  // Valued items sort before items with no value, by descending value. Items with no value skip
  // the value test and are ordered by id alone.
  std::stable_sort(items.begin(), items.end(), [](const RankItem& a, const RankItem& b) {
    if (a.value.has_value() != b.value.has_value()) return a.value.has_value();
    if (a.value && *a.value != *b.value) return *a.value > *b.value;
    return compareFrench(a.id, b.id) < 0;
  });
  // Any mode other than "dense" ranks in competition style.
  const bool dense = rankingMode == "dense";
  std::vector<RankedItem> ranked;
  ranked.reserve(items.size());
  int distinctValues = 0;
  std::optional<double> previousValue;
  std::optional<int> previousRank;
  for (size_t i = 0; i < items.size(); ++i) {
    RankItem& item = items[i];
    std::optional<int> rank;
    if (item.value) {
      // For 15, 14, 14, 12: i = 0 gives rank 1; i = 1 gives rank 2; i = 2 repeats rank 2; i = 3
      // gives 4 in competition (i + 1) or 3 in dense (the third distinct value). Unvalued items
      // sort last, so i counts only valued items up to here.
      if (!previousValue || *item.value != *previousValue) {
        ++distinctValues;
        rank = dense ? distinctValues : static_cast<int>(i) + 1;
      } else {
        rank = previousRank;
      }
      previousValue = item.value;
      previousRank = rank;
    }
    // items was taken by value, so its ids can be moved out.
    ranked.push_back({std::move(item.id), rank});
  }
  return ranked;
}

std::string_view mentionFor(std::optional<double> value, const GradingProfile& profile) {
  if (!value) return "Non calculée";
  // With scale 20, 16 gives a ratio of 0.8 ("Très bien") and 15.99 gives 0.7995 ("Bien").
  const double ratio = *value / profile.defaultScale;
  if (ratio >= 0.8) return "Très bien";
  if (ratio >= 0.7) return "Bien";
  if (ratio >= 0.6) return "Assez bien";
  // The pass mark is compared with the raw value, not with the ratio: 11 on 20 with a pass mark of
  // 12 gives "Insuffisant".
  if (*value >= profile.passingGrade) return "Passable";
  return "Insuffisant";
}

std::string levelLabel(std::optional<double> value, std::string_view assessmentMode) {
  if (!value) return "—";
  if (assessmentMode == "competency") return levelOf(*value, kCompetencyLevels);
  if (assessmentMode == "observation") return levelOf(*value, kObservationLevels);
  return plainNumberText(*value);
}

std::string formatResultValue(std::optional<double> value, const GradingProfile& profile) {
  if (profile.assessmentMode == "competency" || profile.assessmentMode == "observation") {
    return levelLabel(value, profile.assessmentMode);
  }
  return std::string(mentionFor(value, profile));
}

std::string plainNumberText(double value) {
  char buffer[32];
  // to_chars with no format writes the shortest text that reads back as the same double. That text
  // fits well within the 32-byte buffer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace vantrel
