/*
 * Tests the years list and the wording of year status changes. The first test builds five year
 * records, one of them in another school, and runs queryYearsList for several ListQuery cases.
 * Each case checks the ids in order, the total of matching years and the range text. The export is
 * checked to return every matching year whatever page is asked. The second test checks the order
 * and texts of yearStatusChanges and the labels of the offered period statuses.
 */
#include "years/year_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_for_test.h"
#include "years/status_changes.h"
#include "years/year_statuses.h"

namespace vantrel {
namespace year_list_test {

// Every record defaults to this school, so a record given another school id stands for data the
// query must leave out.
const std::string kSchool = "school-1";

// The school id is written both into the JSON data and into the record's own fields, so the two
// agree.
RecordPtr year(const std::string& id, const std::string& name, const std::string& status,
               const std::string& startsOn, const std::string& school = kSchool) {
  return recordForTest("school_year", id,
                       {{"id", id},
                        {"schoolId", school},
                        {"name", name},
                        {"startsOn", startsOn},
                        {"status", status}},
                       {.schoolId = school, .version = 1});
}

// Keeps list order, so a comparison with expected ids also checks the newest-first sort.
std::vector<std::string> idsOf(const std::vector<SchoolYearRow>& rows) {
  std::vector<std::string> ids;
  for (const SchoolYearRow& row : rows) ids.push_back(row.id);
  return ids;
}

// The years list asked through the generic query: the school's years only, latest start first,
// searched by name and filtered by status.
TEST(YearsList, AnswersAPageOfTheSchoolsYears) {
  // The starts all differ within the school, so the expected order is y-26 (2026-09-07), y-25,
  // y-24, y-23. The "other" record shares y-25's start but belongs to school-2.
  const ReadView view(RecordSet::from({
                          year("y-24", "2024 – 2025", "closed", "2024-09-02"),
                          year("y-26", "2026 – 2027", "draft", "2026-09-07"),
                          year("y-25", "2025 – 2026", "active", "2025-09-01"),
                          year("other", "2025 – 2026 bis", "active", "2025-09-01", "school-2"),
                          year("y-23", "Année de reprise", "closed", "2023-09-04"),
                      }),
                      {});
  struct Case {
    std::string name;
    ListQuery query;
    std::vector<std::string> ids;
    size_t total;
    std::string rangeText;
  };
  // With pageSize 3, page 2 covers items 4 to 4, leaving only y-23. The search "annee" finds
  // "Année" with the accent ignored, and "2025" matches both "2024 – 2025" and "2025 – 2026".
  const std::vector<Case> cases = {
      {"every year", {}, {"y-26", "y-25", "y-24", "y-23"}, 4, "Affichage de 1 à 4 sur 4"},
      {"second page", {.page = 2, .pageSize = 3}, {"y-23"}, 4, "Affichage de 4 à 4 sur 4"},
      {"by name, accents ignored", {.search = "annee"}, {"y-23"}, 1, "Affichage de 1 à 1 sur 1"},
      {"by part of the name", {.search = "2025"}, {"y-25", "y-24"}, 2, "Affichage de 1 à 2 sur 2"},
      {"by status",
       {.filters = {{"status", "closed"}}},
       {"y-24", "y-23"},
       2,
       "Affichage de 1 à 2 sur 2"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const YearListPage page = queryYearsList(view, kSchool, test.query);
    EXPECT_EQ(idsOf(page.rows), test.ids);
    EXPECT_EQ(page.slice.total, test.total);
    EXPECT_EQ(page.slice.rangeText, test.rangeText);
  }

  // The export reads every matching year, each worded as its card.
  const std::vector<Json> rows =
      yearsListExportRows(view, kSchool, {.search = "2025", .page = 2, .pageSize = 1});
  // Page 2 of size 1 would hold one year, but both years matching "2025" come back.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["name"], "2025 – 2026");
  // These are the list wording of yearStatusLabel: active reads "En cours" and closed reads
  // "Terminée".
  EXPECT_EQ(rows[0]["status"], "En cours");
  EXPECT_EQ(rows[1]["status"], "Terminée");
}

TEST(YearStatusChanges, WordEachChangeAndThePeriodStatusesOffered) {
  std::vector<std::string> statuses;
  for (const YearStatusChange& change : yearStatusChanges()) {
    statuses.emplace_back(change.status);
    EXPECT_FALSE(change.title.empty() || change.message.empty() || change.done.empty());
  }
  // The changes come in this order, so index 1 below is the change to "closed".
  EXPECT_EQ(statuses, (std::vector<std::string>{"active", "closed", "draft"}));
  EXPECT_TRUE(yearStatusChanges()[1].danger);  // closing is drawn as dangerous

  std::vector<std::string> labels;
  for (std::string_view status : offeredPeriodStatuses()) {
    labels.emplace_back(periodStatusLabel(status));
  }
  // The four offered statuses each map to a distinct word, in offer order.
  EXPECT_EQ(labels, (std::vector<std::string>{"À venir", "En cours", "Verrouillée", "Clôturée"}));
}

}  // namespace year_list_test
}  // namespace vantrel
