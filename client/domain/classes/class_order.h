#pragma once
// The order in which classes are listed everywhere (the class list, the class choices of the
// student and course forms): by level, from the first preschool section to the final year,
// then by name as a person reads it ("Atelier 9" before "Atelier 10", case and accents
// ignored).
//
// Callable from any thread.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The rank of a class's level, 10 ("petite section", "PS") to 160 ("terminale", "Tle"); 1000
// for a level none of the patterns names. The level and the name are joined by a space,
// folded (accents removed, lower-cased), every run of characters other than a–z and 0–9 made
// one space, and the first pattern found as whole words gives the rank. The bare digits "2"
// (seconde) and "1" (première) are looked for in the level only: a class named "Atelier 2"
// is not a seconde.
int levelRank(std::string_view name, std::string_view level);

// Compares two class names with the French collation, numbers by their value, case and
// accents ignored. Negative, 0 or positive.
int compareClassNames(std::string_view a, std::string_view b);

// Sorts `items` by levelRank ascending, then by compareClassNames; equal items keep their
// order. `nameOf` and `levelOf` read an item's name and level.
template <typename Item, typename NameOf, typename LevelOf>
void sortClasses(std::vector<Item>& items, NameOf nameOf, LevelOf levelOf) {
  struct Keyed {
    int rank;
    std::string name;
    size_t position;
  };
  std::vector<Keyed> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string name(nameOf(items[i]));
    keys.push_back({levelRank(name, levelOf(items[i])), name, i});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return compareClassNames(a.name, b.name) < 0;
  });
  std::vector<Item> sorted;
  sorted.reserve(items.size());
  for (const Keyed& key : keys) sorted.push_back(std::move(items[key.position]));
  items = std::move(sorted);
}

}  // namespace vantrel
