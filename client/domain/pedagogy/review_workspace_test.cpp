/*
 * Tests the grade review panel that reviewPanel builds for one course and period. Each test builds
 * records with course() and applied(), reads them through a ReadView, and compares the panel's
 * text from dump() with the expected screen. The first test walks a course from mark entry through
 * planReviewSubmission and planCourseLock, writing each plan's changes back into the records
 * before the next read. The second test checks who may read the panel. The third checks that the
 * combined workspace orders its review columns like the sheet.
 */
#include "pedagogy/review_workspace.h"

#include <gtest/gtest.h>

#include "access/guards.h"
#include "pedagogy/grade_review.h"
#include "records/record_for_test.h"
#include "support/user_error.h"

namespace vantrel {
namespace review_workspace_test {

// Every record and post in these tests belongs to this school, and reviewPanel is given the same
// id.
const std::string kSchool = "school-1";

// Each fixture record starts at version 1, and applied() raises versions from there.
RecordPtr make(const std::string& type, const std::string& id, Json data) {
  return recordForTest(type, id, data, {.schoolId = kSchool, .version = 1});
}

// Every evaluation falls in year y1, course maths-A and period p1 and is open; only title,
// position, scale and type vary. A null scale leaves the panel to use the section's default, which
// reads as barème 10 in the first test.
Json evaluation(const char* title, int position, Json scale, const char* typeId) {
  return {{"schoolYearId", "y1"},       {"courseId", "maths-A"},
          {"periodId", "p1"},           {"title", title},
          {"position", position},       {"scale", scale},
          {"evaluationTypeId", typeId}, {"status", "open"}};
}

// The test expects "absent" and "exempt" entries to count as entered: Interro shows 2 entries from
// s1 scored and s2 absent.
Json entry(const char* evaluationId, const char* studentId, const char* status) {
  return {{"evaluationId", evaluationId}, {"studentId", studentId}, {"entryStatus", status}};
}

// A "withdrawn" enrollment takes its pupil out of the expected marks, so s4's scored mark on
// Interro counts nowhere in the first panel.
Json enrollment(const char* studentId, const char* status) {
  return {{"schoolYearId", "y1"}, {"studentId", studentId}, {"classId", "A"}, {"status", status}};
}

// Class A of section "sec" (scale 10; the first section marks on 20), period p1 serving every
// section, three pupils present and one withdrawn; two
// evaluations of the maths course in period p1, "Composition" listed first by its position
// and missing its scale, "Interro" on 12.5 with one mark missing.
std::vector<RecordPtr> course() {
  // With s1 to s3 active, 2 evaluations expect 6 marks. Interro has s1 and s2 and Composition has
  // all three, so 5 are entered and s3's Interro mark is the missing one; 5 of 6 shows as 83%.
  return {
      make("grading_profile", "prim",
           {{"name", "Primaire"}, {"position", 1}, {"defaultScale", 20}}),
      make("grading_profile", "sec",
           {{"name", "Secondaire"}, {"position", 2}, {"defaultScale", 10}}),
      make("class", "A", {{"schoolYearId", "y1"}, {"gradingProfileId", "sec"}}),
      make("teacher", "t1", {{"firstName", "Awa"}, {"lastName", "DOSSOU"}}),
      make("course", "maths-A", {{"schoolYearId", "y1"}, {"classId", "A"}}),
      make("period", "p1",
           {{"schoolYearId", "y1"}, {"gradingProfileId", "sec"}, {"status", "open"}}),
      make("evaluation_type", "interro", {{"name", "Interrogation"}}),
      make("student_enrollment", "en1", enrollment("s1", "active")),
      make("student_enrollment", "en2", enrollment("s2", "active")),
      make("student_enrollment", "en3", enrollment("s3", "active")),
      make("student_enrollment", "en4", enrollment("s4", "withdrawn")),
      make("evaluation", "e-interro", evaluation("Interro", 2, 12.5, "interro")),
      make("evaluation", "e-compo", evaluation("Composition", 1, nullptr, "unknown-type")),
      make("grade_entry", "g1", entry("e-interro", "s1", "scored")),
      make("grade_entry", "g2", entry("e-interro", "s2", "absent")),
      make("grade_entry", "g3", entry("e-interro", "s4", "scored")),
      make("grade_entry", "g4", entry("e-compo", "s1", "scored")),
      make("grade_entry", "g5", entry("e-compo", "s2", "exempt")),
      make("grade_entry", "g6", entry("e-compo", "s3", "scored")),
  };
}

// Writes each change as a new version of its record: one past the current record's version, or 1
// for a record not yet present.
std::vector<RecordPtr> applied(const std::vector<RecordPtr>& records,
                               const std::vector<RecordChange>& changes) {
  RecordSet::Editor editor(RecordSet::from(records));
  for (const RecordChange& change : changes) {
    const RecordPtr before = editor.find(change.entityType, change.entityId);
    // The record's data becomes the change's data as a whole, so a change must restate every field
    // the record keeps; the course upsert repeats schoolYearId and classId beside teacherId.
    editor.put(recordForTest(change.entityType, change.entityId, change.data,
                             {.schoolId = kSchool, .version = before ? before->version() + 1 : 1}));
  }
  return editor.finish().all();
}

// A read view over exactly these records, with the second argument left empty.
ReadView viewOf(const std::vector<RecordPtr>& records) {
  return ReadView(RecordSet::from(records), {});
}

ActivePostContext post(std::string roleKey, std::vector<std::string> permissions) {
  // The post id is built from roleKey before roleKey is moved into the next member, which is sound
  // because a braced list evaluates its elements left to right.
  return ActivePostContext{
      kSchool, "post-" + roleKey, std::move(roleKey), std::move(permissions), {}};
}
// kDirection holds both grade rights and is offered review actions; kGradeEntry holds only
// grades.write, so it may read the panel but is offered no action.
const std::optional<ActivePostContext> kDirection =
    post("direction", {"grades.write", "grades.review"});
const std::optional<ActivePostContext> kGradeEntry = post("grades", {"grades.write"});

// The screen as one text: badge, counters, notice, lines, status, teacher, coverage, actions.
std::string dump(const ReviewPanel& panel) {
  // The counters read expected/entered/missing/evaluation count, and "-" stands for no
  // missing-marks notice.
  std::string out = panel.badge + " | " + std::to_string(panel.expectedMarks) + "/" +
                    std::to_string(panel.enteredMarks) + "/" + std::to_string(panel.missingMarks) +
                    "/" + std::to_string(panel.evaluationCount) + " | " +
                    panel.missingNotice.value_or("-") + " |";
  for (const ReviewEvaluationLine& line : panel.evaluations) {
    out += " " + line.title + " (" + line.detail + ": " + line.check + ")";
  }
  out += " | " + panel.courseStatus + " · " + panel.teacherLabel + " · " +
         std::to_string(panel.coveragePercent) + "% |";
  for (const ReviewAction& action : panel.actions) {
    // A disabled action keeps its place with "(off)", so "lock(off)" means locking is offered but
    // not yet allowed.
    out += " " + action.key + (action.enabled ? "" : "(off)");
  }
  return out;
}

TEST(ReviewWorkspace, WhatTheScreenShowsAtEachStep) {
  // A fixed seed for the planners' randomness, so every run plans the same changes.
  SeededRandomForTest random(4);
  std::vector<RecordPtr> records = course();
  // Composition comes first because of its position 1. Its unknown type reads "Évaluation" and its
  // null scale reads the section's 10. Interro counts 2 entries because s4 is withdrawn, and the
  // lock stays off while s3's mark is missing.
  EXPECT_EQ(dump(reviewPanel(viewOf(records), kSchool, "p1", "maths-A", kDirection)),
            "1 manquante(s) | 6/5/1/2 | 1 note(s) manquante(s) avant le verrouillage | "
            "Composition (Évaluation · 3 saisie(s) · barème 10: Saisie ouverte) "
            "Interro (Interrogation · 2 saisie(s) · barème 12,5: 1 à vérifier) | "
            "Saisie ouverte · Non affecté · 83% | lock(off)");
  // A post that only enters marks is offered no review action.
  EXPECT_TRUE(reviewPanel(viewOf(records), kSchool, "p1", "maths-A", kGradeEntry).actions.empty());

  // Exempting s3 on Interro fills the last mark, and naming t1 as teacher turns "Non affecté" into
  // "DOSSOU Awa" (last name first).
  records = applied(
      records, {RecordChange{"grade_entry", "g7", "upsert", entry("e-interro", "s3", "exempt")},
                RecordChange{"course",
                             "maths-A",
                             "upsert",
                             {{"schoolYearId", "y1"}, {"classId", "A"}, {"teacherId", "t1"}}}});
  // The submission plan is built from the current view and applied like any other change set.
  // Afterwards both evaluations read "À valider", the course reads "En contrôle", and lock and
  // reopen are both enabled.
  records = applied(records, planReviewSubmission(viewOf(records), "p1", "maths-A", kDirection,
                                                  "2026-03-01T08:00:00.000Z", random));
  EXPECT_EQ(dump(reviewPanel(viewOf(records), kSchool, "p1", "maths-A", kDirection)),
            "Prêt | 6/6/0/2 | - | Composition (Évaluation · 3 saisie(s) · barème 10: À valider) "
            "Interro (Interrogation · 3 saisie(s) · barème 12,5: À valider) | "
            "En contrôle · DOSSOU Awa · 100% | lock reopen");

  // The lock uses a later timestamp, and the panel then reports that time as lockedAt and offers
  // unlock alone.
  records = applied(records, planCourseLock(viewOf(records), kSchool, "p1", "maths-A", kDirection,
                                            "2026-03-02T08:00:00.000Z", random));
  const ReviewPanel locked = reviewPanel(viewOf(records), kSchool, "p1", "maths-A", kDirection);
  EXPECT_EQ(dump(locked),
            "Verrouillé | 6/6/0/2 | - | Composition (Évaluation · 3 saisie(s) · barème 10: "
            "Verrouillée) Interro (Interrogation · 3 saisie(s) · barème 12,5: Verrouillée) | "
            "Verrouillé · DOSSOU Awa · 100% | unlock");
  // ASSERT stops the test here if no lock is active, before the locked panel's action and history
  // are read.
  ASSERT_TRUE(locked.activeLockId);
  EXPECT_EQ(locked.lockedAt, "2026-03-02T08:00:00.000Z");
  EXPECT_TRUE(locked.actions[0].needsReason);
  EXPECT_EQ(locked.actions[0].confirmTitle, "Déverrouiller les notes");

  // The history, newest first: two "locked", then two "submitted".
  EXPECT_EQ(locked.eventCountText, "4 événement(s)");
  std::string history;
  // Each event reads action/evaluation/reason, and "—" is the text of an event with no reason.
  // Within each action, e-interro comes before e-compo.
  for (const ReviewEventRow& event : locked.events) {
    history += event.action + "/" + event.evaluationId + "/" + event.reasonText + " ";
  }
  EXPECT_EQ(history,
            "locked/e-interro/— locked/e-compo/— submitted/e-interro/— submitted/e-compo/— ");
}

// Every refusal arrives as a UserError from reviewPanel. A call that does not throw leaves message
// empty, which fails each case here since each one expects a refusal.
TEST(ReviewWorkspace, ReadOnlyWithinTheRightsAndSections) {
  const ReadView view = viewOf(course());
  auto limited = post("grades", {"grades.write"});
  // This post holds a grade right but is limited to a section "other" while class A is in "sec",
  // so it passes the rights check and is refused for scope instead.
  limited.sectionIds = std::vector<std::string>{"other"};
  const struct {
    const char* name;
    std::optional<ActivePostContext> acting;
    std::string expected;
  } cases[] = {
      {"no post", std::nullopt, std::string(kDirectionAuthorizationMessage)},
      {"neither grade right", post("administration", {"students.read"}),
       std::string(kDirectionAuthorizationMessage)},
      {"another section", limited, "Cette modification sort du périmètre de votre poste."},
  };
  for (const auto& c : cases) {
    std::string message;
    try {
      reviewPanel(view, kSchool, "p1", "maths-A", c.acting);
    } catch (const UserError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.expected) << c.name;
  }
  // No course chosen: an empty screen, nothing to lock.
  EXPECT_EQ(dump(reviewPanel(view, kSchool, "p1", "", kDirection)),
            "Prêt | 0/0/0/0 | - | | Saisie ouverte · Non affecté · 0% | lock(off)");
}

TEST(ReviewWorkspace, TheSheetWithItsReview) {
  std::vector<RecordPtr> records = course();
  // Subject, class and period gain names for the description. Both evaluations move to position 1
  // with scale 20 and type interro, leaving their titles as the only difference.
  records = applied(
      records,
      {RecordChange{"subject", "maths", "upsert", {{"name", "Mathématiques"}}},
       RecordChange{"class",
                    "A",
                    "upsert",
                    {{"schoolYearId", "y1"}, {"gradingProfileId", "sec"}, {"name", "6e A"}}},
       RecordChange{"course",
                    "maths-A",
                    "upsert",
                    {{"schoolYearId", "y1"}, {"classId", "A"}, {"subjectId", "maths"}}},
       RecordChange{"period",
                    "p1",
                    "upsert",
                    {{"schoolYearId", "y1"},
                     {"gradingProfileId", "sec"},
                     {"name", "Trimestre 1"},
                     {"status", "open"}}},
       // Same place and no date: the sheet orders the titles by their numbers.
       RecordChange{"evaluation", "e-compo", "upsert", evaluation("Devoir 10", 1, 20, "interro")},
       RecordChange{"evaluation", "e-interro", "upsert",
                    evaluation("Devoir 9", 1, 20, "interro")}});
  // Only the year and the course are given, with no period.
  const GradeReviewWorkspace workspace = getRemoteGradeReviewWorkspace(
      viewOf(records), kSchool, {.yearId = "y1", .courseId = "maths-A"}, kDirection);
  EXPECT_EQ(workspace.description, "6e A · Mathématiques · Trimestre 1");
  ASSERT_EQ(workspace.sheet.evaluations.size(), 2u);
  ASSERT_EQ(workspace.review.evaluations.size(), 2u);
  // Each review column must match the sheet column at the same index, so "Devoir 9" leads both
  // even though plain text order would put "Devoir 10" first.
  for (size_t column = 0; column < 2; ++column) {
    EXPECT_EQ(workspace.review.evaluations[column].evaluationId,
              workspace.sheet.evaluations[column].id);
  }
  EXPECT_EQ(workspace.review.evaluations[0].title, "Devoir 9");
  // s3 still has no mark on e-interro here, since the exemption g7 is written only in the first
  // test.
  EXPECT_EQ(workspace.review.missingMarks, 1);

  // No course id is given, so the workspace shows a prompt in place of a description and a review
  // with no evaluation.
  const GradeReviewWorkspace noCourse =
      getRemoteGradeReviewWorkspace(viewOf(records), kSchool, {.yearId = "y2"}, kDirection);
  EXPECT_EQ(noCourse.description, "Sélectionnez un cours.");
  EXPECT_EQ(noCourse.review.evaluationCount, 0);
}

}  // namespace review_workspace_test
}  // namespace vantrel
