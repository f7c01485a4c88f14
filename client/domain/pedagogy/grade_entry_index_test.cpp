// The grade entries by evaluation brought up to date from what changed: after each edit of a
// sequence (marks typed, corrected, moved to another evaluation, removed and put again,
// deleted), the kept index reads as a new build on the same records would, and the lists of
// the evaluations an edit does not touch stay shared.

#include <gtest/gtest.h>

#include <functional>

#include "pedagogy/evaluation_records.h"
#include "records/derived_values.h"
#include "records/record_for_test.h"

namespace vantrel {
namespace grade_entry_index_test {

RecordPtr mark(const std::string& id, const std::string& evaluationId, const std::string& studentId,
               double score) {
  return recordForTest("grade_entry", id,
                       {{"id", id},
                        {"schoolId", "school-1"},
                        {"evaluationId", evaluationId},
                        {"studentId", studentId},
                        {"entryStatus", "scored"},
                        {"score", score}});
}

// What the index says, as one line: each evaluation's entries "id=score" in list order.
std::string dump(const EntriesByEvaluation& index) {
  std::string text;
  for (const char* evaluation : {"ev-1", "ev-2", "ev-3"}) {
    text += std::string(text.empty() ? "" : " | ") + evaluation + ":";
    for (const GradeEntryRecord& entry : index.of(evaluation)) {
      text += " " + entry.id + "=" + std::to_string(static_cast<int>(entry.score.value_or(-1)));
    }
  }
  return text;
}

struct Edit {
  const char* what;
  std::function<void(RecordSet::Editor&)> apply;
  const char* index;
  // Whether the kept index is brought up to date, rather than read again whole: a mark that
  // keeps its place in the record list while joining another evaluation's marks has a place
  // among them only a new build can tell.
  bool updated = true;
};

TEST(GradeEntryIndex, FollowsEachChangeAsANewBuildWould) {
  const std::vector<Edit> edits = {
      {"a sheet saved",
       [](RecordSet::Editor& e) {
         e.put(mark("g1", "ev-1", "s-a", 12));
         e.put(mark("g2", "ev-1", "s-b", 9));
         e.put(mark("g3", "ev-1", "s-c", 15));
       },
       "ev-1: g1=12 g2=9 g3=15 | ev-2: g9=14 | ev-3:"},
      {"a mark corrected keeps its place",
       [](RecordSet::Editor& e) { e.put(mark("g2", "ev-1", "s-b", 11)); },
       "ev-1: g1=12 g2=11 g3=15 | ev-2: g9=14 | ev-3:"},
      {"removed and put again: now the last",
       [](RecordSet::Editor& e) {
         e.remove("grade_entry", "g1");
         e.put(mark("g1", "ev-1", "s-a", 13));
       },
       "ev-1: g2=11 g3=15 g1=13 | ev-2: g9=14 | ev-3:"},
      {"a mark moved to an evaluation without marks",
       [](RecordSet::Editor& e) { e.put(mark("g3", "ev-3", "s-c", 15)); },
       "ev-1: g2=11 g1=13 | ev-2: g9=14 | ev-3: g3=15"},
      {"a mark moved in place among another evaluation's marks",
       [](RecordSet::Editor& e) {
         e.put(mark("g4", "ev-3", "s-d", 8));
         e.put(mark("g2", "ev-3", "s-b", 11));
       },
       "ev-1: g1=13 | ev-2: g9=14 | ev-3: g2=11 g3=15 g4=8", false},
      {"a mark deleted and one removed",
       [](RecordSet::Editor& e) {
         e.put(recordForTest("grade_entry", "g3", {}, {.version = 2, .deleted = true}));
         e.remove("grade_entry", "g1");
       },
       "ev-1: | ev-2: g9=14 | ev-3: g2=11 g4=8"},
  };

  const auto values = std::make_shared<DerivedValues>();
  RecordSet records = RecordSet::from({mark("g9", "ev-2", "s-a", 14)});
  std::shared_ptr<const EntriesByEvaluation> previous =
      entriesByEvaluation(ReadView(records, {}, nullptr, values));
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    RecordSet::Editor editor(records);
    edit.apply(editor);
    records = editor.finish();

    const ReadView view(records, {}, nullptr, values);
    const std::shared_ptr<const EntriesByEvaluation> index = entriesByEvaluation(view);
    EXPECT_EQ(dump(*index), edit.index);
    EXPECT_EQ(dump(*index), dump(EntriesByEvaluation::build(view)));
    // Updated, not read again whole: the evaluation no edit touches keeps its list.
    EXPECT_EQ(&index->of("ev-2") == &previous->of("ev-2"), edit.updated);
    previous = index;
  }
}

}  // namespace grade_entry_index_test
}  // namespace vantrel
