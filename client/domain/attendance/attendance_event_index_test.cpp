// The year's attendance index brought up to date from what changed: after each edit of a
// sequence (marks, corrections, two devices marking one pupil, dates moved, records removed
// and put again, a pupil changing class), the kept index reads as a new build on the same
// records would, for the whole school and for a post limited to one section.

#include <gtest/gtest.h>

#include <functional>

#include "access/section_scope.h"
#include "attendance/attendance_records.h"
#include "attendance/school_life_for_test.h"
#include "records/derived_values.h"

namespace vantrel {
namespace attendance_event_index_test {

using namespace school_life_for_test;

RecordPtr entry(const std::string& id, const std::string& studentId, const std::string& day,
                const std::string& kind, const Json& more = Json::object()) {
  Json data = {{"studentId", studentId},
               {"schoolYearId", kYear},
               {"occurredOn", day},
               {"kind", kind},
               {"classId", studentId == "s-bru" ? "c-6e" : "c-cm2"}};
  data.update(more);
  return make("attendance_event", id, data);
}

// What the index says, as one line: each pupil's counted entries "id:kind@day".
std::string dump(const AttendanceEventIndex& index) {
  std::string text;
  for (const char* student : {"s-edo", "s-aic", "s-bru"}) {
    text += std::string(text.empty() ? "" : " | ") + student + ":";
    for (const AttendanceEventIndex::Event& event : index.ofStudent(student)) {
      const AttendanceEventRecord* found = index.find(event->occurredOn, student);
      text += " " + event->id + ":" + event->kind + "@" + event->occurredOn.substr(8) +
              (found == event.get() ? "" : "(find disagrees)");
    }
  }
  return text;
}

struct Edit {
  const char* what;
  std::function<void(RecordSet::Editor&)> apply;
  const char* whole;  // the whole school's index after the edit
};

TEST(AttendanceEventIndex, FollowsEachChangeAsANewBuildWould) {
  const std::vector<Edit> edits = {
      {"a day marked",
       [](RecordSet::Editor& e) {
         e.put(entry("a1", "s-edo", "2026-10-01", "presence"));
         e.put(entry("a2", "s-aic", "2026-10-01", "absence"));
         e.put(entry("b1", "s-bru", "2026-10-01", "presence", {{"classId", nullptr}}));
       },
       "s-edo: a1:presence@01 | s-aic: a2:absence@01 | s-bru: b1:presence@01"},
      {"a kind corrected in place",
       [](RecordSet::Editor& e) { e.put(entry("a1", "s-edo", "2026-10-01", "absence")); },
       "s-edo: a1:absence@01 | s-aic: a2:absence@01 | s-bru: b1:presence@01"},
      {"a second device marks the same pupil: the later record counts",
       [](RecordSet::Editor& e) { e.put(entry("a3", "s-edo", "2026-10-01", "lateness")); },
       "s-edo: a3:lateness@01 | s-aic: a2:absence@01 | s-bru: b1:presence@01"},
      {"the earlier one corrected in place still loses",
       [](RecordSet::Editor& e) { e.put(entry("a1", "s-edo", "2026-10-01", "presence")); },
       "s-edo: a3:lateness@01 | s-aic: a2:absence@01 | s-bru: b1:presence@01"},
      {"the later one cleared",
       [](RecordSet::Editor& e) {
         e.put(entry("a3", "s-edo", "2026-10-01", "lateness", {{"status", "archived"}}));
       },
       "s-edo: a1:presence@01 | s-aic: a2:absence@01 | s-bru: b1:presence@01"},
      {"the earlier one removed and put again: now the last",
       [](RecordSet::Editor& e) {
         e.put(entry("a3", "s-edo", "2026-10-01", "lateness"));
         e.remove("attendance_event", "a1");
         e.put(entry("a1", "s-edo", "2026-10-01", "absence"));
       },
       "s-edo: a1:absence@01 | s-aic: a2:absence@01 | s-bru: b1:presence@01"},
      {"an entry of a later day, then an earlier record moved onto it",
       [](RecordSet::Editor& e) {
         e.put(entry("a4", "s-aic", "2026-10-03", "presence"));
         e.put(entry("a5", "s-edo", "2026-10-02", "presence"));
         e.put(entry("a2", "s-aic", "2026-10-03", "lateness"));
       },
       "s-edo: a1:absence@01 a5:presence@02 | s-aic: a4:presence@03 | s-bru: b1:presence@01"},
      {"another year's entry and a removed one",
       [](RecordSet::Editor& e) {
         e.put(entry("a6", "s-edo", "2026-10-06", "absence", {{"schoolYearId", "y-2025"}}));
         e.remove("attendance_event", "a4");
       },
       "s-edo: a1:absence@01 a5:presence@02 | s-aic: a2:lateness@03 | s-bru: b1:presence@01"},
      {"an entry deleted",
       [](RecordSet::Editor& e) {
         e.put(recordForTest("attendance_event", "a5", {}, {.version = 2, .deleted = true}));
       },
       "s-edo: a1:absence@01 | s-aic: a2:lateness@03 | s-bru: b1:presence@01"},
      {"a pupil of the other section moves into CM2",
       [](RecordSet::Editor& e) { e.put(enrollment("e-bru", "s-bru", "c-cm2")); },
       "s-edo: a1:absence@01 | s-aic: a2:lateness@03 | s-bru: b1:presence@01"},
  };

  const auto primary =
      std::make_shared<const SectionScopeFilter>(std::vector<std::string>{"gp-prim"});
  const auto wholeValues = std::make_shared<DerivedValues>();
  const auto primaryValues = std::make_shared<DerivedValues>();
  RecordSet records = RecordSet::from(smallSchool());
  std::vector<RecordSet> history = {records};
  std::shared_ptr<const AttendanceEventIndex> previous;
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    RecordSet::Editor editor(records);
    edit.apply(editor);
    records = editor.finish();
    history.push_back(records);

    const ReadView whole(records, {}, nullptr, wholeValues);
    const std::shared_ptr<const AttendanceEventIndex> index = attendanceEventIndex(whole, kYear);
    const std::string kept = dump(*index);
    EXPECT_EQ(kept, edit.whole);
    // Updated, not built again: Bruno, whom no edit after the first touches, is shared.
    if (previous) EXPECT_EQ(&index->ofStudent("s-bru"), &previous->ofStudent("s-bru"));
    previous = index;
    EXPECT_EQ(kept, dump(AttendanceEventIndex::build(whole, kYear)));
    const ReadView limited(records, {}, primary, primaryValues);
    EXPECT_EQ(dump(*attendanceEventIndex(limited, kYear)),
              dump(AttendanceEventIndex::build(limited, kYear)));
  }

  // Bruno, of 6e, counts for the primary section only once he is in CM2; and an older view
  // asked after the newest is brought back to its own records.
  EXPECT_EQ(dump(*attendanceEventIndex(ReadView(records, {}, primary, primaryValues), kYear)),
            edits.back().whole);
  const ReadView before(history[history.size() - 2], {}, primary, primaryValues);
  EXPECT_EQ(dump(*attendanceEventIndex(before, kYear)),
            "s-edo: a1:absence@01 | s-aic: a2:lateness@03 | s-bru:");
  const ReadView first(history[1], {}, nullptr, wholeValues);
  EXPECT_EQ(dump(*attendanceEventIndex(first, kYear)), edits[0].whole);
}

}  // namespace attendance_event_index_test
}  // namespace vantrel
