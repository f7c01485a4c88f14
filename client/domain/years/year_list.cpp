/*
 * Builds the school-year list page and its export from the rows of listRemoteSchoolYears. Each row
 * becomes a ListEntry whose search text is its name and whose filter field is its status. The list
 * routines return indices into those entries, and both functions map the indices back onto the
 * rows because the entries are built in row order.
 */
#include "years/year_list.h"

namespace vantrel {
namespace {

// The entries keep the order of years, so an index into the entries is also an index into years.
std::vector<ListEntry> entriesOf(const std::vector<SchoolYearRow>& years) {
  std::vector<ListEntry> entries;
  entries.reserve(years.size());
  for (const SchoolYearRow& year : years) entries.push_back(yearListEntry(year));
  return entries;
}

}  // namespace

ListEntry yearListEntry(const SchoolYearRow& year) {
  return ListEntry{.searchTexts = {year.name}, .fields = {{"status", year.status}}};
}

YearListPage queryYearsList(const ReadView& view, std::string_view schoolId,
                            const ListQuery& query) {
  std::vector<SchoolYearRow> years = listRemoteSchoolYears(view, schoolId);
  YearListPage page;
  page.slice = queryList(entriesOf(years), query);
  // The slice's row indices select the matching rows, which are moved out of the local rows into
  // the page.
  for (size_t position : page.slice.rows) page.rows.push_back(std::move(years[position]));
  return page;
}

std::vector<Json> yearsListExportRows(const ReadView& view, std::string_view schoolId,
                                      const ListQuery& query) {
  const std::vector<SchoolYearRow> years = listRemoteSchoolYears(view, schoolId);
  std::vector<Json> rows;
  for (size_t position : matchingEntries(entriesOf(years), query)) {
    const SchoolYearRow& year = years[position];
    // Export keys are snake_case, and the status is written as its list label instead of its
    // stored value.
    rows.push_back(Json{{"name", year.name},
                        {"starts_on", year.startsOn},
                        {"ends_on", year.endsOn},
                        {"student_count", year.studentCount},
                        {"class_count", year.classCount},
                        {"course_count", year.courseCount},
                        {"period_count", year.periodCount},
                        {"status", yearStatusLabel(year.status, YearStatusPlace::kList)}});
  }
  return rows;
}

}  // namespace vantrel
