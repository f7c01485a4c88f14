#pragma once
// The generic list query: what a list screen asks of a data port (screens/data_ports.h) and
// what it gets back. The screen sends the search typed, the filters chosen and the page it
// wants; the port answers one page of rows with the count of every matching row and the range
// text the screen shows under them. The interface never holds more than one page, so that a
// register of a few thousand pupils is searched and paged here, not in the page.
//
// A port turns each of its rows into a ListEntry (the texts its search reads, the values its
// filters compare) in the order it lists them; queryList answers the positions of the rows of
// the page asked for. Pure functions, callable from any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

// The rows a page may hold at most, whatever the screen asks.
inline constexpr int64_t kMaxListPageSize = 100;

// One row of a port as the query reads it.
struct ListEntry {
  // What the search box reads: a row matches when the search, folded (accents and case
  // ignored, records/search.h), occurs in these texts joined by single spaces.
  std::vector<std::string> searchTexts;
  // The values the filters compare, by field key ("status" → "active").
  std::map<std::string, std::string> fields;
};

struct ListQuery {
  std::string search;
  // Field key → the value wanted; an empty value stands for every value (the filter's first
  // option, "Tous les statuts").
  std::map<std::string, std::string> filters;
  int64_t page = 1;  // counted from 1
  int64_t pageSize = 20;
};

// The page of a list the query answers.
struct ListSlice {
  std::vector<size_t> rows;  // positions in the entries of the page's rows, in list order
  size_t total = 0;          // the rows that match the search and the filters
  // The page served: the one asked for, brought within 1 … pageCount (a list that shrank
  // since the screen asked answers its last page).
  int64_t page = 1;
  int64_t pageCount = 1;  // at least 1, also for an empty list
  int64_t pageSize = 20;  // as asked, within 1 … kMaxListPageSize
  // "Affichage de 21 à 40 sur 1 234", as listRangeText.
  std::string rangeText;
};

// The positions of the entries that match the search and every filter, in the entries' order:
// the port's order is kept, so that the pages of one search tile it without gaps or repeats.
std::vector<size_t> matchingEntries(std::span<const ListEntry> entries, const ListQuery& query);

// The page `query` asks for among the matching entries.
ListSlice queryList(std::span<const ListEntry> entries, const ListQuery& query);

// "Affichage de {first} à {last} sur {total}": the positions of the first and last rows shown
// (counted from 1; 0 and 0 for an empty list), every number with French grouping.
std::string listRangeText(size_t total, int64_t page, int64_t pageSize, size_t rowsOnPage);

}  // namespace vantrel
