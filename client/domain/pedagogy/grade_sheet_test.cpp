// The grade sheet: the context it settles on for a query, its columns, rows, cells, counts
// and averages, on a small school given here.

#include "pedagogy/grade_sheet.h"

#include <gtest/gtest.h>

#include <functional>

#include "access/guards.h"
#include "records/record_for_test.h"
#include "support/user_error.h"

namespace vantrel {
namespace grade_sheet_test {

// Stamped both into every record's data and into its metadata by make.
const std::string kSchool = "school-1";

// Writes id and schoolId into the data as well as the metadata, so readers that filter on either
// field see the record.
RecordPtr make(const std::string& type, const std::string& id, Json data) {
  data["id"] = id;
  data["schoolId"] = kSchool;
  return recordForTest(type, id, data, {.schoolId = kSchool});
}

// Dossou is given an empty matricule, which shows as "[]" in the row checks.
RecordPtr pupil(const char* id, const char* last, const char* first, const char* matricule) {
  return make("student", id, {{"lastName", last}, {"firstName", first}, {"matricule", matricule}});
}

// The enrollment id is "en-" plus the student id, always in class A of y1; Gbaguidi's "withdrawn"
// status keeps him out of the rows and the averages.
RecordPtr enrollment(const char* studentId, const char* status = "active") {
  return make(
      "student_enrollment", std::string("en-") + studentId,
      {{"schoolYearId", "y1"}, {"studentId", studentId}, {"classId", "A"}, {"status", status}});
}

// The name is built from the position, so t2 and c2 are both "Trimestre 2" in different sections;
// the section is stored as gradingProfileId.
RecordPtr period(const char* id, const char* section, int position, const char* status) {
  return make("period", id,
              {{"schoolYearId", "y1"},
               {"gradingProfileId", section},
               {"name", std::string("Trimestre ") + std::to_string(position)},
               {"position", position},
               {"status", status}});
}

// Defaults to course maths-A, period t2, type t-dev, scale 20 and status "open"; update lets extra
// replace any of these keys.
RecordPtr evaluation(const char* id, const char* title, int position, const char* date,
                     Json extra = Json::object()) {
  Json data = {{"schoolYearId", "y1"},        {"courseId", "maths-A"}, {"periodId", "t2"},
               {"evaluationTypeId", "t-dev"}, {"title", title},        {"position", position},
               {"occurredOn", date},          {"scale", 20},           {"status", "open"}};
  data.update(extra);
  return make("evaluation", id, data);
}

// The score defaults to null, which is how the absent entry is given no score.
RecordPtr entry(const char* id, const char* evaluationId, const char* studentId, const char* status,
                Json score = nullptr) {
  return make("grade_entry", id,
              {{"evaluationId", evaluationId},
               {"studentId", studentId},
               {"entryStatus", status},
               {"score", score}});
}

// Year y1: CM1 and CM2 (class A) of the primary section, 6e of the college. CM2 has maths
// with Mme Bello and French without a teacher; each section has its own two trimesters.
// In CM2, Ahouansou, Dossou and Ézin are present and Gbaguidi has left with a mark.
std::vector<RecordPtr> school(std::vector<RecordPtr> extra = {}) {
  // Besides the scenario, these records include a closed year placed before the active one, an
  // archived class with no profile and an archived French course, so each filter in the sheet has
  // something to drop.
  std::vector<RecordPtr> records = {
      make("grading_profile", "prim", {{"name", "Primaire"}, {"position", 1}}),
      make("grading_profile", "col", {{"name", "Collège"}, {"position", 2}}),
      make("school_year", "y0", {{"name", "2025 – 2026"}, {"status", "closed"}}),
      make("school_year", "y1", {{"name", "2026 – 2027"}, {"status", "active"}}),
      make("class", "A",
           {{"name", "CM2"},
            {"level", "CM2"},
            {"schoolYearId", "y1"},
            {"gradingProfileId", "prim"}}),
      make("class", "A1",
           {{"name", "CM1"},
            {"level", "CM1"},
            {"schoolYearId", "y1"},
            {"gradingProfileId", "prim"}}),
      make("class", "B",
           {{"name", "6e"}, {"level", "6e"}, {"schoolYearId", "y1"}, {"gradingProfileId", "col"}}),
      make("class", "Z", {{"name", "CE1"}, {"schoolYearId", "y1"}, {"status", "archived"}}),
      make("subject", "maths", {{"name", "Mathématiques"}}),
      make("subject", "fr", {{"name", "Français"}}),
      make("teacher", "bello", {{"lastName", "Bello"}, {"firstName", "Aïcha"}}),
      make("course", "maths-A",
           {{"schoolYearId", "y1"},
            {"classId", "A"},
            {"subjectId", "maths"},
            {"teacherId", "bello"}}),
      make("course", "fr-A", {{"schoolYearId", "y1"}, {"classId", "A"}, {"subjectId", "fr"}}),
      make("course", "old-A",
           {{"schoolYearId", "y1"}, {"classId", "A"}, {"subjectId", "fr"}, {"status", "archived"}}),
      make("course", "maths-B", {{"schoolYearId", "y1"}, {"classId", "B"}, {"subjectId", "maths"}}),
      period("t1", "prim", 1, "open"),
      period("t2", "prim", 2, "draft"),
      period("c1", "col", 1, "closed"),
      period("c2", "col", 2, "open"),
      make("evaluation_type", "t-dev", {{"name", "Devoir"}, {"gradingProfileId", "prim"}}),
      pupil("s1", "Ahouansou", "Brice", "M-1"),
      pupil("s2", "Ézin", "Carine", "M-2"),
      pupil("s3", "Gbaguidi", "Paul", "M-3"),
      pupil("s4", "Dossou", "Ana", ""),
      enrollment("s2"),
      enrollment("s1"),
      enrollment("s3", "withdrawn"),
      enrollment("s4"),
      // Columns: same position and date ordered by title with numbers by value; the earlier
      // date first among equal positions; position 2 last whatever its date.
      evaluation("e-10", "Devoir 10", 1, "2026-10-01"),
      evaluation("e-9", "Devoir 9", 1, "2026-10-01"),
      evaluation("e-comp", "Composition", 2, "2026-09-01",
                 {{"scale", 10}, {"evaluationTypeId", "t-gone"}}),
      evaluation("e-early", "Interrogation", 1, "2026-09-20"),
      evaluation("e-arch", "Ancien", 1, "2026-09-01", {{"status", "archived"}}),
      entry("g1", "e-9", "s1", "scored", 15),
      entry("g2", "e-9", "s2", "absent"),
      entry("g3", "e-9", "s3", "scored", 7),
      entry("g4", "e-comp", "s1", "scored", 8),
  };
  // Extra records are appended, so they come last in record order.
  records.insert(records.end(), extra.begin(), extra.end());
  return records;
}

// A fresh view is built on each call, so a lock added for one check does not reach the others.
ReadView viewOf(std::vector<RecordPtr> extra = {}) {
  return ReadView(RecordSet::from(school(std::move(extra))), {});
}

// The post takes its rights and an optional list of sections; the only restricted post in the
// tests lists "prim".
std::optional<ActivePostContext> post(std::vector<std::string> rights,
                                      std::optional<std::vector<std::string>> sections = {}) {
  return ActivePostContext{kSchool, "p-1", "grades", std::move(rights), std::move(sections)};
}

// Holds both grades rights, so the reader guard passes either way.
const std::optional<ActivePostContext> kDirection = post({"grades.write", "grades.review"});

// Joins options as "label (meta)" separated by ", ", leaving out the parentheses when meta is
// empty.
std::string labels(const std::vector<PedagogyOption>& options) {
  std::string text;
  for (const PedagogyOption& option : options) {
    text += (text.empty() ? "" : ", ") + option.label +
            (option.meta.empty() ? "" : " (" + option.meta + ")");
  }
  return text;
}

TEST(GradeSheet, SettlesOnAClassCourseAndPeriodForEveryQuery) {
  // acting defaults to kDirection; only the sections case overrides it.
  struct Case {
    const char* name;
    GradeSheetQuery query;
    std::optional<ActivePostContext> acting = kDirection;
    std::string expected;  // "<class> · <course> · <period>"
  };
  // Traces: with nothing asked, y1 is the active year and CM1 (A1) is first, with no course, so
  // courseId is "" and t1 is prim's first open period. Unknown period zz in class B skips the
  // closed c1 for the open c2. A post limited to "prim" does not reach 6e, so classId B falls back
  // to A1.
  const std::vector<Case> cases = {
      {"nothing asked: the active year's first class", {}, kDirection, "A1 ·  · t1"},
      {"a course gives its class", {.courseId = "maths-A"}, kDirection, "A · maths-A · t1"},
      {"the course wins over the class",
       {.classId = "A", .courseId = "maths-B"},
       kDirection,
       "B · maths-B · c2"},
      {"a course of another class than the one asked",
       {.yearId = "y1", .classId = "A1", .courseId = "maths-A"},
       kDirection,
       "A · maths-A · t1"},
      {"an unknown course: the first subject",
       {.classId = "A", .courseId = "none"},
       kDirection,
       "A · fr-A · t1"},
      {"another section's period: the same position",
       {.classId = "A", .periodId = "c2"},
       kDirection,
       "A · fr-A · t2"},
      {"an unknown period: the first open one",
       {.classId = "B", .periodId = "zz"},
       kDirection,
       "B · maths-B · c2"},
      {"a class outside the post's sections",
       {.classId = "B"},
       post({"grades.write"}, std::vector<std::string>{"prim"}),
       "A1 ·  · t1"},
  };
  for (const Case& c : cases) {
    const GradeWorkspace sheet = getRemoteGradeWorkspace(viewOf(), kSchool, c.query, c.acting);
    EXPECT_EQ(sheet.classId + " · " + sheet.courseId + " · " + sheet.periodId, c.expected)
        << c.name;
  }
  // results.read is neither grades right, so the guard throws before anything is read.
  EXPECT_THROW(getRemoteGradeWorkspace(viewOf(), kSchool, {}, post({"results.read"})), UserError);
}

TEST(GradeSheet, ShowsColumnsRowsCellsCountsAndAverages) {
  // grades.write alone is enough for the reader guard.
  const GradeWorkspace sheet = getRemoteGradeWorkspace(
      viewOf(), kSchool, {.classId = "A", .courseId = "maths-A", .periodId = "t2"},
      post({"grades.write"}));
  // The archived CE1 is absent and classes are ordered by level. The archived old-A is dropped,
  // and fr-A, having no teacher, shows "Sans enseignant".
  EXPECT_EQ(labels(sheet.classes), "CM1, CM2, 6e");
  EXPECT_EQ(labels(sheet.courses), "Français (Sans enseignant), Mathématiques (Bello Aïcha)");
  // Only the primary section's periods serve class A; the meta is each period's stored status.
  EXPECT_EQ(labels(sheet.periods), "Trimestre 1 (open), Trimestre 2 (draft)");
  EXPECT_EQ(sheet.className + " · " + sheet.courseName + " · " + sheet.periodName,
            "CM2 · Mathématiques · Trimestre 2");
  EXPECT_EQ(sheet.teacherName, "Bello Aïcha");
  EXPECT_FALSE(sheet.locked);
  // The profile comes from class A's gradingProfileId.
  EXPECT_EQ(sheet.gradingProfile.id, "prim");

  // Per column: title, type, scale, entered / missing, average. Gbaguidi's mark counts as
  // entered, yet Dossou's missing mark on "Devoir 9" is still counted.
  std::string columns;
  for (const GradeSheetEvaluation& column : sheet.evaluations) {
    columns += column.title + " · " + column.evaluationTypeName + " /" +
               std::to_string(static_cast<int>(column.scale)) + " · " +
               std::to_string(column.enteredCount) + "/" + std::to_string(column.missingCount) +
               " · " + (column.average ? std::to_string(*column.average) : "—") + "\n";
  }
  // Composition's unknown type shows "Évaluation" and keeps its own scale of 10. Its single entry,
  // 8/10, gives an average of 16 on the profile's /20, and the column has one entered mark and two
  // missing among the three active pupils.
  EXPECT_EQ(columns,
            "Interrogation · Devoir /20 · 0/3 · —\n"
            "Devoir 9 · Devoir /20 · 2/1 · 7.500000\n"
            "Devoir 10 · Devoir /20 · 0/3 · —\n"
            "Composition · Évaluation /10 · 1/2 · 16.000000\n");

  // Rows by name (accents aside), each with a cell per column; the course average over the
  // pupil's marks rescaled to /20, an absence counting 0.
  std::string rows;
  for (const GradeSheetStudent& row : sheet.students) {
    rows += row.fullName + " [" + row.matricule + "] " +
            (row.average ? std::to_string(*row.average) : "—") + ":";
    for (const GradeSheetCell& cell : row.cells) {
      rows += " " + cell.entryStatus + (cell.score ? "=" + std::to_string(int(*cell.score)) : "") +
              "@" + cell.id.value_or("-") + "v" + std::to_string(cell.version);
    }
    rows += "\n";
  }
  // Rows sort Ahouansou, Dossou, Ézin, with É placed among the E names. Ahouansou's 15/20 and 8/10
  // (that is, 16/20) average to 15.5. Ézin's single absence gives 0. Dossou has no entry and so no
  // average. Stored entries carry version 1, and missing cells show "-" and v0.
  EXPECT_EQ(rows,
            "Ahouansou Brice [M-1] 15.500000: missing@-v0 scored=15@g1v1 missing@-v0 "
            "scored=8@g4v1\n"
            "Dossou Ana [] —: missing@-v0 missing@-v0 missing@-v0 missing@-v0\n"
            "Ézin Carine [M-2] 0.000000: missing@-v0 absent@g2v1 missing@-v0 missing@-v0\n");
  // Ézin's row takes its enrollmentId from the enrollment record, not from the student.
  EXPECT_EQ(sheet.students[2].enrollmentId, "en-s2");

  // A class lock of the period, or a lock of this course, locks the sheet; another course's
  // lock does not.
  const auto lockedBy = [](const char* scope, const char* scopeId) {
    // The lock record names the period t2 and a scope with its scope id.
    const RecordPtr lock =
        make("period_lock", "lock", {{"periodId", "t2"}, {"scope", scope}, {"scopeId", scopeId}});
    // The query omits classId; the course maths-A alone settles the sheet on class A.
    return getRemoteGradeWorkspace(viewOf({lock}), kSchool,
                                   {.courseId = "maths-A", .periodId = "t2"}, kDirection)
        .locked;
  };
  EXPECT_TRUE(lockedBy("class", "A"));
  EXPECT_TRUE(lockedBy("course", "maths-A"));
  // A lock on another course of the same class and period leaves this sheet unlocked.
  EXPECT_FALSE(lockedBy("course", "fr-A"));
}

}  // namespace grade_sheet_test
}  // namespace vantrel
