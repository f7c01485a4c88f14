/*
 * Tests queryList and matchingEntries over a five-pupil register and over a generated register of
 * 1 500. They check paging, clamping, folded search, filters and the range text. They also test
 * listExportDataset against a pupil list declaration: its filter texts, its typed columns with
 * meta columns, its flattened rows, and its rejection of a layout that is not a list.
 */
#include "screens/list_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/list_export.h"
#include "screens/screen_specification.h"

namespace vantrel {
namespace list_query_test {

// A register in the order its port lists it (not alphabetical): name and matricule searched,
// the class and the status filtered.
std::vector<ListEntry> pupils() {
  // Each pupil is searched by name and matricule and filtered by classId and status, matching the
  // fields the cases use.
  const auto pupil = [](std::string name, std::string matricule, std::string classId,
                        std::string status) {
    return ListEntry{.searchTexts = {std::move(name), std::move(matricule)},
                     .fields = {{"classId", std::move(classId)}, {"status", std::move(status)}}};
  };
  return {
      pupil("Éric DOSSOU", "MAT-0007", "6a", "active"),          // 0
      pupil("Aïcha HOUNKPÈ", "MAT-0012", "6b", "active"),        // 1
      pupil("Koffi ADJOVI", "MAT-0003", "6a", "transferred"),    // 2
      pupil("Élodie AHOUANDJINOU", "MAT-0020", "6a", "active"),  // 3
      pupil("Ẹ̀dẹ́ OLÁ", "MAT-0031", "6b", "active"),              // 4
  };
}

TEST(ListQuery, AnswersThePageOfTheMatchingRowsWithItsRange) {
  struct Case {
    std::string name;
    ListQuery query;
    std::vector<size_t> rows;
    size_t total;
    int64_t page;
    int64_t pageCount;
    std::string rangeText;
  };
  // Traces: 5 rows at size 2 give 3 pages, and pages 9 and -4 clamp to 3 and 1. "o" occurs in all
  // five names, so order alone is tested. "mat-002" matches only MAT-0020. Class 6a plus active
  // leaves 0 and 3, since 2 is transferred, and both contain a folded "e". A missing field or a
  // search with no match gives 0 to 0 with page 3 clamped to 1. Size 0 clamps to 1, giving 5 pages
  // and row 1 on page 2.
  const std::vector<Case> cases = {
      {"first page", {.page = 1, .pageSize = 2}, {0, 1}, 5, 1, 3, "Affichage de 1 à 2 sur 5"},
      {"last page, shorter", {.page = 3, .pageSize = 2}, {4}, 5, 3, 3, "Affichage de 5 à 5 sur 5"},
      {"past the end: the last page",
       {.page = 9, .pageSize = 2},
       {4},
       5,
       3,
       3,
       "Affichage de 5 à 5 sur 5"},
      {"before the start: the first page",
       {.page = -4, .pageSize = 2},
       {0, 1},
       5,
       1,
       3,
       "Affichage de 1 à 2 sur 5"},
      {"accents and case ignored", {.search = "ERIC"}, {0}, 1, 1, 1, "Affichage de 1 à 1 sur 1"},
      {"an accented search finds the plain letter",
       {.search = "Adjóvi"},
       {2},
       1,
       1,
       1,
       "Affichage de 1 à 1 sur 1"},
      {"Beninese letters folded", {.search = "ede ola"}, {4}, 1, 1, 1, "Affichage de 1 à 1 sur 1"},
      {"surrounding spaces ignored",
       {.search = "  hounkpe  "},
       {1},
       1,
       1,
       1,
       "Affichage de 1 à 1 sur 1"},
      {"every searched text is read",
       {.search = "mat-002"},
       {3},
       1,
       1,
       1,
       "Affichage de 1 à 1 sur 1"},
      {"the list's order is kept",
       {.search = "o"},
       {0, 1, 2, 3, 4},
       5,
       1,
       1,
       "Affichage de 1 à 5 sur 5"},
      {"a filter by field value",
       {.filters = {{"classId", "6a"}}},
       {0, 2, 3},
       3,
       1,
       1,
       "Affichage de 1 à 3 sur 3"},
      {"filters and search together",
       {.search = "é", .filters = {{"classId", "6a"}, {"status", "active"}}},
       {0, 3},
       2,
       1,
       1,
       "Affichage de 1 à 2 sur 2"},
      {"an empty filter value stands for all",
       {.filters = {{"classId", ""}}},
       {0, 1, 2, 3, 4},
       5,
       1,
       1,
       "Affichage de 1 à 5 sur 5"},
      {"a field no row has matches nothing",
       {.filters = {{"cycle", "Primaire"}}},
       {},
       0,
       1,
       1,
       "Affichage de 0 à 0 sur 0"},
      {"nothing found", {.search = "zoé", .page = 3}, {}, 0, 1, 1, "Affichage de 0 à 0 sur 0"},
      {"a page of one row at least",
       {.page = 2, .pageSize = 0},
       {1},
       5,
       2,
       5,
       "Affichage de 2 à 2 sur 5"},
  };
  const std::vector<ListEntry> entries = pupils();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case runs against the same unchanged entries, and SCOPED_TRACE names the case in any
    // failure.
    const ListSlice slice = queryList(entries, test.query);
    EXPECT_EQ(slice.rows, test.rows);
    EXPECT_EQ(slice.total, test.total);
    EXPECT_EQ(slice.page, test.page);
    EXPECT_EQ(slice.pageCount, test.pageCount);
    EXPECT_EQ(slice.rangeText, test.rangeText);
  }
}

// A register of 1 500 pupils: the pages of a search tile its matches exactly once, a page never
// holds more than the limit, and the range reads with French grouping.
TEST(ListQuery, PagesOfALargeRegisterTileTheMatchesWithinTheLimit) {
  // Every third text is accented, so the accented search "ÉLÈVE" must match both spellings, while
  // classId alternates between 6a and 6b.
  std::vector<ListEntry> entries;
  for (int index = 0; index < 1500; ++index) {
    entries.push_back(
        {.searchTexts = {(index % 3 == 0 ? "Élève " : "Eleve ") + std::to_string(index)},
         .fields = {{"classId", index % 2 == 0 ? "6a" : "6b"}}});
  }
  const ListQuery query{.search = "ÉLÈVE", .filters = {{"classId", "6a"}}, .pageSize = 40};
  const std::vector<size_t> matching = matchingEntries(entries, query);
  // Half of the 1 500 entries are in 6a, and folding makes every one of them match the search,
  // giving 750.
  ASSERT_EQ(matching.size(), 750u);

  std::vector<size_t> seen;
  ListSlice slice;
  // Pages are asked in order until the last one; no page may be clamped, and their positions
  // appended in turn must equal the whole match list.
  for (int64_t page = 1;; ++page) {
    ListQuery asked = query;
    asked.page = page;
    slice = queryList(entries, asked);
    ASSERT_EQ(slice.page, page);
    ASSERT_LE(slice.rows.size(), 40u);
    seen.insert(seen.end(), slice.rows.begin(), slice.rows.end());
    if (page == slice.pageCount) break;
  }
  EXPECT_EQ(seen, matching);
  // 750 / 40 = 18.75, rounded up to 19 pages. The last page starts after 18 × 40 = 720 rows and
  // holds 30, giving 721 to 750.
  EXPECT_EQ(slice.pageCount, 19);
  EXPECT_EQ(slice.rangeText, "Affichage de 721 à 750 sur 750");

  // With no search or filter, all 1 500 entries match. A size of 5000 clamps to 100, giving 15
  // pages, so page 38 clamps to 15 and covers positions 1 401 to 1 500.
  const ListSlice whole = queryList(entries, {.page = 38, .pageSize = 5000});
  EXPECT_EQ(whole.pageSize, kMaxListPageSize);
  EXPECT_EQ(whole.rows.size(), 100u);
  EXPECT_EQ(whole.page, 15);
  // The expected grouping separator is a narrow no-break space (U+202F).
  EXPECT_EQ(whole.rangeText, "Affichage de 1\u202f401 à 1\u202f500 sur 1\u202f500");
}

// ---------------------------------------------------------------------------------------------
// The export dataset

ScreenSpecification pupilList() {
  ScreenSpecification list{.screenId = "STU-001",
                           .route = "/app/administration/students",
                           .dataPort = "students.list",
                           .header = {"Administration scolaire", "Élèves", "Le registre."}};
  // The status filter offers only its "all" option, so a chosen "active" has no label. The columns
  // cover each cell kind, and class_name takes the default kind.
  list.layout = ResourceListLayout{
      .filters = {{"classId", "Classe", {{"Toutes les classes", ""}, {"6e A", "6a"}}},
                  {"status", "Statut", {{"Tous les statuts", ""}}}},
      .table = {.columns = {{"full_name", "Élève", CellKind::kPerson},
                            {"fees", "Scolarité", CellKind::kMoney},
                            {"status", "Statut", CellKind::kStatus},
                            {"presence", "Présence", CellKind::kProgress},
                            {"age", "Âge", CellKind::kNumber},
                            {"class_name", "Classe"}}}};
  return list;
}

TEST(ListExport, HoldsTheWholeListWithItsColumnsAndWhatChoseIt) {
  // The second row has a plain name and lacks presence, age and class_name, so it gets nulls,
  // including under full_name.meta.
  const std::vector<Json> rows = {
      Json{{"full_name", {{"value", "Éric DOSSOU"}, {"meta", "MAT-0007"}}},
           {"fees", 125000},
           {"status", {{"value", "Inscrit"}, {"meta", "  "}}},
           {"presence", 87},
           {"class_name", "6e A"}},
      Json{{"full_name", "Koffi ADJOVI"}, {"fees", nullptr}, {"status", "Transféré"}},
  };
  // The search is trimmed to "o". The empty gender value is skipped, and gender is not declared
  // anyway.
  const Json dataset =
      listExportDataset(pupilList(), rows,
                        {.schoolName = "EPP Akpakpa",
                         .yearName = "2025 – 2026",
                         .search = "  o ",
                         .filters = {{"classId", "6a"}, {"status", "active"}, {"gender", ""}}});

  EXPECT_EQ(dataset["title"], "Élèves");
  EXPECT_EQ(dataset["subtitle"], "Le registre.");
  EXPECT_EQ(dataset["schoolName"], "EPP Akpakpa");
  EXPECT_EQ(dataset["yearName"], "2025 – 2026");
  // The option's label; a value the declaration does not offer as itself.
  EXPECT_EQ(dataset["filters"], Json::parse(R"(["Recherche\u00a0: o", "6e A", "active"])"));
  // Only the person column carries secondary values; a blank one does not count.
  EXPECT_EQ(dataset["columns"], Json::parse(R"([
      {"key": "full_name", "label": "Élève", "type": "text"},
      {"key": "full_name.meta", "label": "Matricule", "type": "text"},
      {"key": "fees", "label": "Scolarité", "type": "money"},
      {"key": "status", "label": "Statut", "type": "status"},
      {"key": "presence", "label": "Présence", "type": "number"},
      {"key": "age", "label": "Âge", "type": "number"},
      {"key": "class_name", "label": "Classe", "type": "text"}])"));
  EXPECT_EQ(dataset["rows"], Json::parse(R"([
      {"full_name": "Éric DOSSOU", "full_name.meta": "MAT-0007", "fees": 125000,
       "status": "Inscrit", "presence": 87, "age": null, "class_name": "6e A"},
      {"full_name": "Koffi ADJOVI", "full_name.meta": null, "fees": null,
       "status": "Transféré", "presence": null, "age": null, "class_name": null}])"));

  // The same declaration with a dashboard layout must raise std::invalid_argument before any row
  // is read.
  ScreenSpecification notAList = pupilList();
  notAList.layout = DashboardLayout{};
  EXPECT_THROW(listExportDataset(notAList, rows, {}), std::invalid_argument);
}

TEST(ListExport, AMetaColumnOtherThanAPersonIsADetailOfItsColumn) {
  // A single row with a meta on the last declared column; the empty context gives no search and no
  // filters.
  const Json dataset = listExportDataset(
      pupilList(), {Json{{"class_name", {{"value", "6e A"}, {"meta", "28"}}}}}, {});
  EXPECT_EQ(dataset["filters"], Json::array());
  // A meta column on a non-person column takes the column's label with " · détail" and is appended
  // right after it, here last.
  EXPECT_EQ(dataset["columns"].back(),
            Json::parse(R"({"key": "class_name.meta", "label": "Classe · détail",
                            "type": "text"})"));
  EXPECT_EQ(dataset["rows"][0]["class_name.meta"], "28");
}

}  // namespace list_query_test
}  // namespace vantrel
