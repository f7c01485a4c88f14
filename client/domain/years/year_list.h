#pragma once
// The years list (YEAR-001, the `years.list` data port) served through the generic list query
// (screens/list_query.h): the screen asks for a page and gets the page's years with the count
// of every matching year and the range text. The search reads a year's name ("2025" finds
// "2025 – 2026"); the filter "status" compares a year's stored status. The years keep the
// list's order: latest start first.

#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "screens/list_query.h"
#include "support/json.h"
#include "years/school_years.h"

namespace vantrel {

// A year as the query reads it.
ListEntry yearListEntry(const SchoolYearRow& year);

struct YearListPage {
  std::vector<SchoolYearRow> rows;  // the page's years
  ListSlice slice;
};

// The page `query` asks for among the school's years.
YearListPage queryYearsList(const ReadView& view, std::string_view schoolId,
                            const ListQuery& query);

// Every year that matches the search and the filters (the page is not read), each as the
// cells of the list's columns ("status" with its label), for the list's export.
std::vector<Json> yearsListExportRows(const ReadView& view, std::string_view schoolId,
                                      const ListQuery& query);

}  // namespace vantrel
