/*
 * Answers a list screen's query in two steps. matchingEntries keeps the positions of the entries
 * that pass every filter and contain the folded search. queryList then cuts one page from those
 * positions and builds the range text through listRangeText. Page and page size are clamped rather
 * than rejected, so every query gets an answer.
 */
#include "screens/list_query.h"

#include <algorithm>

#include "records/search.h"
#include "support/money.h"
#include "support/text.h"

namespace vantrel {
namespace {

// Filters compare exact, unfolded strings. An empty wanted value is skipped, while a row lacking
// the field fails any non-empty filter.
bool passesFilters(const ListEntry& entry, const std::map<std::string, std::string>& filters) {
  for (const auto& [key, wanted] : filters) {
    if (wanted.empty()) continue;
    const auto found = entry.fields.find(key);
    if (found == entry.fields.end() || found->second != wanted) return false;
  }
  return true;
}

}  // namespace

std::vector<size_t> matchingEntries(std::span<const ListEntry> entries, const ListQuery& query) {
  // Folded once for the whole list.
  const std::string needle = trimmed(foldForSearch(query.search));
  std::vector<size_t> matching;
  for (size_t index = 0; index < entries.size(); ++index) {
    const ListEntry& entry = entries[index];
    if (!passesFilters(entry, query.filters)) continue;
    // Texts are joined with single spaces before folding, so a search can span the end of one text
    // and the start of the next. Each entry is folded again on every query.
    if (!needle.empty() &&
        foldForSearch(joinedWith(entry.searchTexts, " ")).find(needle) == std::string::npos) {
      continue;
    }
    matching.push_back(index);
  }
  return matching;
}

ListSlice queryList(std::span<const ListEntry> entries, const ListQuery& query) {
  const std::vector<size_t> matching = matchingEntries(entries, query);
  ListSlice slice;
  slice.total = matching.size();
  slice.pageSize = std::clamp<int64_t>(query.pageSize, 1, kMaxListPageSize);
  const auto total = static_cast<int64_t>(slice.total);
  // Ceiling division: 5 matches at size 2 give (5 + 1) / 2 = 3 pages. Zero matches still give 1
  // page, so the page clamps to 1 and the slice is empty.
  slice.pageCount = std::max<int64_t>(1, (total + slice.pageSize - 1) / slice.pageSize);
  slice.page = std::clamp<int64_t>(query.page, 1, slice.pageCount);
  // Example: page 9 of 3 clamps to 3, so first = 4 and last = min(5, 6) = 5, and only position 4
  // is served.
  const int64_t first = (slice.page - 1) * slice.pageSize;
  const int64_t last = std::min(total, first + slice.pageSize);
  for (int64_t position = first; position < last; ++position) {
    slice.rows.push_back(matching[static_cast<size_t>(position)]);
  }
  slice.rangeText = listRangeText(slice.total, slice.page, slice.pageSize, slice.rows.size());
  return slice;
}

std::string listRangeText(size_t total, int64_t page, int64_t pageSize, size_t rowsOnPage) {
  const auto count = static_cast<int64_t>(total);
  // The guards keep a page or size below 1 from producing negative offsets. Page 2 of size 20,
  // holding 20 rows of 1 234, gives before = 20 and the range 21 to 40.
  const int64_t before = std::max<int64_t>(0, page - 1) * std::max<int64_t>(1, pageSize);
  // With no rows, first is 0 and last = min(0, …) is 0, whatever page was passed.
  const int64_t first = count > 0 ? before + 1 : 0;
  const int64_t last = std::min(count, before + static_cast<int64_t>(rowsOnPage));
  return "Affichage de " + formatGrouped(first) + " à " + formatGrouped(last) + " sur " +
         formatGrouped(count);
}

}  // namespace vantrel
