/*
 * Computes the two keys that sortClasses in class_order.h combines into the class order: a level
 * rank and a name comparison. levelRank turns the level and the name into a space-padded string of
 * folded words. It then walks a fixed table from the first preschool section to the final year and
 * returns the rank of the first row with a matching pattern. compareClassNames uses a French ICU
 * collator at primary strength with numeric collation; it is built once and cloned per thread.
 * When no collator exists or a comparison fails, it falls back to a byte-wise comparison.
 */
#include "classes/class_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>

#include "records/search.h"

namespace vantrel {
namespace {

// Patterns are written in the form words() produces (folded, lower-case, single spaces), because
// they are matched against its output as they are.
struct RankPatterns {
  int rank;
  std::vector<std::string_view> patterns;       // looked for in the level and the name
  std::vector<std::string_view> levelPatterns;  // looked for in the level only
};

// Rows are tried in rank order and the first match wins, so a text naming two levels takes the
// lower rank: "CM2 / 6e" gives " cm2 6e ", which matches "cm2" at 90 before "6e" at 100 is tried.
const std::vector<RankPatterns>& rankTable() {
  static const std::vector<RankPatterns> table = {
      {10, {"petite section", "ps"}, {}},
      {20, {"moyenne section", "ms"}, {}},
      {30, {"grande section", "gs"}, {}},
      {40, {"cours d initiation", "ci"}, {}},
      {50, {"cours preparatoire", "cp"}, {}},
      {60, {"cours elementaire premiere annee", "ce1", "ce 1"}, {}},
      {70, {"cours elementaire deuxieme annee", "ce2", "ce 2"}, {}},
      {80, {"cours moyen premiere annee", "cm1", "cm 1"}, {}},
      {90, {"cours moyen deuxieme annee", "cm2", "cm 2"}, {}},
      {100, {"sixieme", "6e", "6eme"}, {}},
      {110, {"cinquieme", "5e", "5eme"}, {}},
      {120, {"quatrieme", "4e", "4eme"}, {}},
      {130, {"troisieme", "3e", "3eme"}, {}},
      {140, {"seconde", "2de", "2nde"}, {"2"}},
      {150, {"premiere", "1re", "1ere"}, {"1"}},
      {160, {"terminale", "tle"}, {}},
  };
  return table;
}

// Above every table rank, so classes whose level is not recognised sort after all ranked ones,
// then by name.
constexpr int kUnranked = 1000;

// The text folded, each run of characters other than a–z and 0–9 one space, between two
// spaces, so that a pattern is a whole word when " pattern " occurs in it.
std::string words(std::string_view text) {
  const std::string folded = foldForSearch(text);
  // Starting with a space gives the first word its left boundary and keeps the string non-empty,
  // so back() below is always valid.
  std::string result = " ";
  for (const char c : folded) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // Digits are kept, so "CE 1" becomes " ce 1 " and matches the pattern "ce 1", while "CE1"
    // becomes " ce1 " and matches "ce1".
    if (kept) {
      result += c;
    } else if (result.back() != ' ') {
      result += ' ';
    }
  }
  // Closes the last word; for example "Grande Section - A" ends as " grande section a ".
  if (result.back() != ' ') result += ' ';
  return result;
}

bool hasWords(const std::string& text, std::string_view pattern) {
  // The padding makes only whole words match: "ps" is found in " ps a " but not in " cps ".
  return text.find(" " + std::string(pattern) + " ") != std::string::npos;
}

// Built once; each thread clones it, as a collator may not be shared between threads.
const icu::Collator* masterClassCollator() {
  // The lambda yields null if the collator cannot be created or the numeric attribute is refused,
  // and every comparison then takes the byte-wise fallback. Primary strength ignores case and
  // accents; numeric collation compares digit runs by value, so "Atelier 9" sorts before "Atelier
  // 10".
  static const std::unique_ptr<const icu::Collator> master = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getFrench(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    collator->setStrength(icu::Collator::PRIMARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
  }();
  return master.get();
}

icu::Collator* classCollator() {
  // Each thread clones the shared master on first use; when the master is null, the clone is null
  // too.
  thread_local const std::unique_ptr<icu::Collator> collator = [] {
    const icu::Collator* master = masterClassCollator();
    return std::unique_ptr<icu::Collator>(master ? master->clone() : nullptr);
  }();
  return collator.get();
}

}  // namespace

int levelRank(std::string_view name, std::string_view level) {
  // The level comes first in the joined text. "Atelier 2" with an empty level gives " atelier 2 ",
  // which matches nothing; levelOnly is " ", so the rank is 1000. A level of "2" matches the
  // seconde row through levelOnly and gives 140.
  const std::string joined = words(std::string(level) + " " + std::string(name));
  const std::string levelOnly = words(level);
  for (const RankPatterns& row : rankTable()) {
    for (std::string_view pattern : row.patterns) {
      if (hasWords(joined, pattern)) return row.rank;
    }
    for (std::string_view pattern : row.levelPatterns) {
      if (hasWords(levelOnly, pattern)) return row.rank;
    }
  }
  return kUnranked;
}

int compareClassNames(std::string_view a, std::string_view b) {
  // A null collator skips straight to the fallback.
  if (icu::Collator* collator = classCollator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    // ICU returns -1, 0 or 1, which already fit the signed result.
    if (U_SUCCESS(status)) return result;
  }
  // The fallback compares bytes, so case, accents and digit values count there: "Atelier 10" sorts
  // before "Atelier 9".
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace vantrel
