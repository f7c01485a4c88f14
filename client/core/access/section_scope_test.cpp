/*
 * Checks section scoping against one fixture school: `filterToSections` for several section lists,
 * `SectionScopeFilter` read through `ReadView` across a series of snapshots, and one filter shared
 * by threads that read two snapshots. `make` and `deleted` build records, `edited` derives each
 * later snapshot from an earlier one, and `ids` turns a record list into one string so that whole
 * lists, order included, compare in a single expectation. `expectViewMatches` ties the two paths
 * together: what a view shows, type by type and record by record, must equal what
 * `filterToSections` keeps of the whole snapshot.
 */
#include "access/section_scope.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel {
namespace section_scope_test {

// Every fixture record gets the same school, version 1 and update stamp. Only `entityType`,
// `entityId`, `data` and whether it is a tombstone vary between records.
RecordPtr make(const char* type, const char* id, Json data, bool deleted = false) {
  RecordFields fields;
  fields.schoolId = "school-1";
  fields.entityType = type;
  fields.entityId = id;
  fields.version = 1;
  fields.data = objectText(data);
  // A set `deletedAt` is what turns the record into a tombstone. Tombstones stay in the list but
  // make none of the in-scope sets.
  if (deleted) fields.deletedAt = "2026-02-01T00:00:00.000Z";
  fields.clientUpdatedAt = "2026-01-01T00:00:00.000Z";
  return makeRecord(fields);
}

// Builds a tombstone with the given type, identifier and data.
RecordPtr deleted(const char* type, const char* id, Json data) {
  return make(type, id, std::move(data), true);
}

// A small school with two sections, gp-A and gp-B, and the records around them. Records
// named "-gone" are tombstones; "-old" hang on a tombstone.
std::vector<RecordPtr> school() {
  // Several records spell a link in snake_case (class-B, enr-B, course-B-both, eval-B, fee-B,
  // pay-B, lock-course-B, tariff-A) to exercise the camelCase → snake_case fallback. pay-A-plan's
  // only allocation names a fee plan rather than an assignment.
  return {
      make("school", "school-1", {{"name", "Collège Les Lauriers"}}),
      make("school_year", "year-1", {{"label", "2026 – 2027"}}),
      make("period", "period-all", {{"schoolYearId", "year-1"}}),
      make("period", "period-B", {{"schoolYearId", "year-1"}, {"gradingProfileId", "gp-B"}}),
      make("grading_profile", "gp-A", {{"name", "Premier cycle"}}),
      make("grading_profile", "gp-B", {{"name", "Second cycle"}}),
      make("class", "class-A", {{"gradingProfileId", "gp-A"}}),
      make("class", "class-B", {{"grading_profile_id", "gp-B"}}),
      deleted("class", "class-A-gone", {{"gradingProfileId", "gp-A"}}),
      make("student", "student-A", {{"lastName", "ADJOVI"}}),
      make("student", "student-B", {{"lastName", "DOSSOU"}}),
      make("student", "student-gone", {{"lastName", "ZINSOU"}}),
      make("student", "student-old", {{"lastName", "TOSSOU"}}),
      make("student_enrollment", "enr-A", {{"studentId", "student-A"}, {"classId", "class-A"}}),
      make("student_enrollment", "enr-B", {{"student_id", "student-B"}, {"class_id", "class-B"}}),
      deleted("student_enrollment", "enr-gone",
              {{"studentId", "student-gone"}, {"classId", "class-A"}}),
      make("student_enrollment", "enr-old",
           {{"studentId", "student-old"}, {"classId", "class-A-gone"}}),
      make("teacher", "teacher-A", {{"fullName", "HOUNSA Marc"}}),
      make("teacher", "teacher-B", {{"fullName", "GBÈDO Édith"}}),
      make("teacher", "teacher-both", {{"fullName", "SOSSOU Koffi"}}),
      make("teacher", "teacher-gone", {{"fullName", "AKPLOGAN Noël"}}),
      make("course", "course-A", {{"classId", "class-A"}, {"teacherId", "teacher-A"}}),
      make("course", "course-B", {{"classId", "class-B"}, {"teacherId", "teacher-B"}}),
      make("course", "course-A-both", {{"classId", "class-A"}, {"teacherId", "teacher-both"}}),
      make("course", "course-B-both", {{"classId", "class-B"}, {"teacher_id", "teacher-both"}}),
      deleted("course", "course-gone", {{"classId", "class-A"}, {"teacherId", "teacher-gone"}}),
      make("evaluation", "eval-A", {{"courseId", "course-A"}, {"classId", "class-A"}}),
      make("evaluation", "eval-B", {{"course_id", "course-B"}}),
      make("grade_entry", "grade-A",
           {{"evaluationId", "eval-A"}, {"studentId", "student-A"}, {"classId", "class-A"}}),
      make("grade_entry", "grade-B", {{"evaluationId", "eval-B"}, {"studentId", "student-B"}}),
      make("grade_entry", "grade-mixed", {{"evaluationId", "eval-A"}, {"studentId", "student-B"}}),
      make("student_fee_assignment", "fee-A",
           {{"studentId", "student-A"}, {"enrollmentId", "enr-A"}}),
      make("student_fee_assignment", "fee-A-any", {{"studentId", "student-A"}}),
      make("student_fee_assignment", "fee-A-other",
           {{"studentId", "student-A"}, {"enrollmentId", "enr-B"}}),
      make("student_fee_assignment", "fee-B",
           {{"studentId", "student-B"}, {"enrollment_id", "enr-B"}}),
      make("payment", "pay-A",
           {{"studentId", "student-A"},
            {"allocations",
             {{{"assignmentId", "fee-A"}}, {{"studentFeeAssignmentId", "fee-A-any"}}}}}),
      make("payment", "pay-A-cross",
           {{"studentId", "student-A"},
            {"allocations", {{{"assignmentId", "fee-A"}}, {{"assignmentId", "fee-B"}}}}}),
      make("payment", "pay-A-plain", {{"studentId", "student-A"}, {"amount", 5000}}),
      make("payment", "pay-A-plan",
           {{"studentId", "student-A"}, {"allocations", {{{"feePlanId", "plan-A"}}}}}),
      make("payment", "pay-B",
           {{"studentId", "student-B"}, {"allocations", {{{"assignment_id", "fee-B"}}}}}),
      make("generated_document", "receipt-A", {{"paymentId", "pay-A"}, {"studentId", "student-A"}}),
      make("generated_document", "receipt-A-cross",
           {{"paymentId", "pay-A-cross"}, {"studentId", "student-A"}}),
      make("generated_document", "doc-school", {{"kind", "finance_report"}}),
      make("generated_document", "doc-class-B", {{"classId", "class-B"}}),
      make("expense", "expense-school", {{"amount", 25000}}),
      make("expense", "expense-A", {{"classId", "class-A"}}),
      make("expense", "expense-gp-A", {{"gradingProfileId", "gp-A"}}),
      make("expense", "expense-gp-B", {{"gradingProfileId", "gp-B"}}),
      make("period_lock", "lock-all", {{"scope", "all"}}),
      make("period_lock", "lock-class-A", {{"scope", "class"}, {"scopeId", "class-A"}}),
      make("period_lock", "lock-class-B", {{"scope", "class"}, {"scopeId", "class-B"}}),
      make("period_lock", "lock-course-A", {{"scope", "course"}, {"scopeId", "course-A"}}),
      make("period_lock", "lock-course-B", {{"scope", "course"}, {"scope_id", "course-B"}}),
      make("holiday_session", "holiday-A", {{"gradingProfileId", "gp-A"}}),
      make("holiday_session", "holiday-B", {{"gradingProfileId", "gp-B"}}),
      make("holiday_class", "holiday-no-section", {{"classId", "class-A"}}),
      make("fee_plan", "plan-A", {{"classIds", {"class-B", "class-A"}}}),
      make("fee_plan", "plan-B", {{"classIds", {"class-B"}}}),
      make("fee_plan", "plan-single-A", {{"classId", "class-A"}}),
      make("fee_plan", "plan-none", {{"name", "Cantine"}}),
      make("class_fee_plan", "tariff-A", {{"class_id", "class-A"}}),
      make("class_fee_plan", "tariff-B", {{"classId", "class-B"}}),
      make("timetable_session", "slot-A-both",
           {{"classId", "class-A"}, {"teacherId", "teacher-both"}}),
      make("timetable_session", "slot-B", {{"classId", "class-B"}, {"teacherId", "teacher-B"}}),
      make("teacher_document", "teacher-doc-B", {{"teacherId", "teacher-B"}}),
      make("attendance_event", "absence-A", {{"studentId", "student-A"}, {"classId", "class-A"}}),
      make("attendance_event", "absence-B", {{"studentId", "student-B"}}),
      make("post_account", "post-1", {{"roleKey", "grades"}, {"sectionIds", {"gp-A"}}}),
      make("role_permissions", "role-grades", {{"roleKey", "grades"}}),
      make("bulletin_template", "template-1", {{"name", "Modèle officiel"}}),
  };
}

// Joins the identifiers with single spaces in list order. `{}` gives an empty string and `{a, b}`
// gives "a b".
std::string ids(const std::vector<RecordPtr>& records) {
  std::string text;
  for (const auto& record : records) {
    text += (text.empty() ? "" : " ") + std::string(record->entityId());
  }
  return text;
}

// Traced from the expected lists: fee-A-other and pay-A-cross fall out under gp-A alone because
// they name enr-B and fee-B. plan-A shows under either section because its `classIds` names both
// classes. grade-mixed needs both sections. pay-A-plan, plan-none, doc-school and expense-school
// appear in no list.
TEST(SectionScope, WhatAPostLimitedToSectionsSees) {
  const std::vector<RecordPtr> records = school();
  struct Case {
    std::vector<std::string> sections;
    const char* kept;
  };
  // The third case repeats gp-A, and its expected list still has each record once. For an unknown
  // section, only records that name no link remain, and not even the gp-A grading profile is among
  // them.
  const Case cases[] = {
      {{"gp-A"},
       "school-1 year-1 period-all gp-A class-A student-A enr-A teacher-A teacher-both course-A "
       "course-A-both eval-A grade-A fee-A fee-A-any pay-A pay-A-plain receipt-A expense-A "
       "expense-gp-A lock-all lock-class-A lock-course-A holiday-A plan-A plan-single-A "
       "tariff-A slot-A-both absence-A post-1 role-grades template-1"},
      {{"gp-B"},
       "school-1 year-1 period-all period-B gp-B class-B student-B enr-B teacher-B teacher-both "
       "course-B course-B-both eval-B grade-B fee-B pay-B doc-class-B expense-gp-B lock-all "
       "lock-class-B lock-course-B holiday-B plan-A plan-B tariff-B slot-B teacher-doc-B "
       "absence-B post-1 role-grades template-1"},
      // Both sections: what links the two is visible too; school-wide records, records that
      // hang on tombstones and holiday records without a section are still not.
      {{"gp-A", "gp-B", "gp-A"},
       "school-1 year-1 period-all period-B gp-A gp-B class-A class-B student-A student-B "
       "enr-A enr-B teacher-A teacher-B teacher-both course-A course-B course-A-both "
       "course-B-both eval-A eval-B grade-A grade-B grade-mixed fee-A fee-A-any fee-A-other "
       "fee-B pay-A pay-A-cross pay-A-plain pay-B receipt-A receipt-A-cross doc-class-B "
       "expense-A expense-gp-A expense-gp-B lock-all lock-class-A lock-class-B lock-course-A "
       "lock-course-B holiday-A holiday-B plan-A plan-B plan-single-A tariff-A tariff-B "
       "slot-A-both slot-B teacher-doc-B absence-A absence-B post-1 role-grades template-1"},
      {{"gp-unknown"}, "school-1 year-1 period-all lock-all post-1 role-grades template-1"},
  };
  for (const auto& c : cases) {
    // The first section labels a failure, because the cases differ there.
    EXPECT_EQ(ids(filterToSections(records, c.sections)), c.kept) << c.sections.front();
  }
  // With no sections every record comes back in order, tombstones included.
  EXPECT_EQ(ids(filterToSections(records, {})), ids(records));
}

// What the read view shows through the filter, type by type, must be what filterToSections
// keeps of the whole list.
void expectViewMatches(const RecordSet& all, const std::shared_ptr<const ScopeFilter>& filter,
                       const std::vector<std::string>& sections, const std::string& step) {
  // Builds a view over the snapshot with the filter applied, and compares it with
  // `filterToSections` over the whole snapshot.
  const ReadView view(all, {}, filter);
  const std::vector<RecordPtr> kept = filterToSections(all.all(), sections);
  for (const std::string& type : all.types()) {
    std::vector<RecordPtr> expected;
    for (const auto& record : kept) {
      // The expected list drops tombstones, so the view must leave them out of what it shows.
      if (record->entityType() == type && !record->isTombstone()) expected.push_back(record);
    }
    EXPECT_EQ(ids(view.records(type)), ids(expected)) << step << ": " << type;
    // Single-record lookup must agree with the list: a hidden record, tombstone or out of scope,
    // is looked up as null.
    for (const auto& record : all.ofType(type)) {
      const bool visible = std::find(expected.begin(), expected.end(), record) != expected.end();
      EXPECT_EQ(view.record(type, record->entityId()) != nullptr, visible)
          << step << ": " << type << " " << record->entityId();
    }
  }
}

// `find` must find the record; the result is dereferenced unchecked. The new version replaces the
// whole `data` and keeps every other field. The base snapshot stays readable, and the test reads
// `first` again after later edits.
RecordSet edited(const RecordSet& base, const char* type, const char* id, Json data,
                 bool tombstone = false) {
  RecordSet::Editor editor(base);
  RecordFields fields = editor.find(type, id)->fields();
  fields.version += 1;
  fields.data = objectText(data);
  if (tombstone) fields.deletedAt = "2026-03-01T00:00:00.000Z";
  editor.put(fields);
  return editor.finish();
}

// Each step changes one kind of record and then checks that the shared filter agrees with a fresh
// `filterToSections` on the new snapshot.
TEST(SectionScope, FilterFollowsEachSnapshotOfTheRecords) {
  const std::vector<std::string> sections = {"gp-A"};
  const auto filter = std::make_shared<const SectionScopeFilter>(sections);
  const RecordSet first = RecordSet::from(school());
  expectViewMatches(first, filter, sections, "first");

  // A record that shapes no set changes: its new version is judged afresh.
  const RecordSet regraded = edited(first, "grade_entry", "grade-B",
                                    {{"evaluationId", "eval-A"}, {"studentId", "student-A"}});
  // grade_entry makes no in-scope set, so the sets can carry over. Only the new version of grade-B
  // needs a verdict, and it is now kept through eval-A and student-A.
  expectViewMatches(regraded, filter, sections, "grade-B now in eval-A");
  EXPECT_NE(ReadView(regraded, {}, filter).record("grade_entry", "grade-B"), nullptr);

  // A class changes section: everything that hangs on it follows.
  const RecordSet moved = edited(regraded, "class", "class-B", {{"gradingProfileId", "gp-A"}});
  // A class makes the sets, so they must be rebuilt. class-B now falls under gp-A, and with it
  // student-B.
  expectViewMatches(moved, filter, sections, "class-B moved to gp-A");
  EXPECT_NE(ReadView(moved, {}, filter).record("student", "student-B"), nullptr);

  // A deleted enrollment no longer brings its student.
  const RecordSet unenrolled = edited(moved, "student_enrollment", "enr-A",
                                      {{"studentId", "student-A"}, {"classId", "class-A"}}, true);
  // enr-A is now a tombstone, and only live enrollments bring their students. student-A drops out,
  // although its data is unchanged.
  expectViewMatches(unenrolled, filter, sections, "enr-A deleted");
  EXPECT_EQ(ReadView(unenrolled, {}, filter).record("student", "student-A"), nullptr);

  // A reader still holding an older snapshot sees that snapshot's scope.
  expectViewMatches(first, filter, sections, "first again");
  // The filter follows whichever snapshot it is given, so returning to `first` must restore the
  // original scope, where student-B is hidden.
  EXPECT_EQ(ReadView(first, {}, filter).record("student", "student-B"), nullptr);

  // No sections: no narrowing.
  const auto unlimited = std::make_shared<const SectionScopeFilter>(std::vector<std::string>{});
  // Four expense records exist (school-wide, class-A, gp-A and gp-B), and with no sections the
  // view shows all four.
  EXPECT_EQ(ReadView(first, {}, unlimited).records("expense").size(), 4u);
}

TEST(SectionScope, ReadersOfTwoSnapshotsShareOneFilter) {
  const auto filter = std::make_shared<const SectionScopeFilter>(std::vector<std::string>{"gp-A"});
  const RecordSet before = RecordSet::from(school());
  const RecordSet after = edited(before, "class", "class-B", {{"gradingProfileId", "gp-A"}});
  std::vector<std::thread> readers;
  // Mismatches are counted in an atomic and checked once after the join, rather than asserted
  // inside the threads.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // The parity of `i + t` flips every iteration and differs between neighbouring threads, so
        // the shared cache keeps switching between the two snapshots while other threads read it.
        const bool late = (i + t) % 2 == 1;
        const ReadView view(late ? after : before, {}, filter);
        // Before the edit gp-A holds student-A only, since student-gone's enrollment is a
        // tombstone and student-old's class is one. After the edit student-B joins, giving 2.
        if (view.records("student").size() != (late ? 2u : 1u)) ++wrong;
        // grade-A alone before the edit. After it, grade-B and grade-mixed join, because student-B
        // and eval-B come into scope: 3.
        if (view.records("grade_entry").size() != (late ? 3u : 1u)) ++wrong;
      }
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace section_scope_test
}  // namespace vantrel
