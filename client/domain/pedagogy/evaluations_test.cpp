// Evaluations and grade entry: the dialog's and a mark's checks in order, the options and
// values of the dialog, and the two saves — every refusal in its order, then what a save
// writes — on records given here.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "access/guards.h"
#include "pedagogy/evaluation_forms.h"
#include "pedagogy/evaluation_records.h"
#include "pedagogy/grade_entries.h"
#include "pedagogy/grade_sheet.h"
#include "records/record_for_test.h"
#include "students/student_records.h"
#include "support/user_error.h"
#include "testing/device_for_test.h"

namespace vantrel {
namespace evaluations_test {

const std::string kSchool = "school-1";

// Builds a record whose data carries the same id and school as its metadata. The version defaults
// to 1. Cases that check conflicts depend on the versions given here: e1 is at 3 and g1 at 2.
RecordPtr make(const std::string& type, const std::string& id, Json data, int64_t version = 1) {
  data["id"] = id;
  data["schoolId"] = kSchool;
  return recordForTest(type, id, data, {.schoolId = kSchool, .version = version});
}

// The enrollment id is derived as "en-" plus the pupil, so the entry for s1 points at en-s1 from
// the school. The score is null unless given, as for an absence.
Json entry(const char* evaluationId, const char* studentId, const char* status,
           Json score = nullptr) {
  return {{"evaluationId", evaluationId},
          {"studentId", studentId},
          {"enrollmentId", std::string("en-") + studentId},
          {"entryStatus", status},
          {"score", score}};
}

// Every enrollment built here is in year y1 and class A; only the status varies.
Json enrollment(const char* studentId, const char* status) {
  return {{"schoolYearId", "y1"}, {"studentId", studentId}, {"classId", "A"}, {"status", status}};
}

// The extra fields are merged over the defaults with update, so a period can override its year
// (p-old sets y0) or add dates, a position or a grading profile.
Json period(const char* status, Json extra = Json::object()) {
  Json data = {{"schoolYearId", "y1"}, {"name", "Trimestre"}, {"status", status}};
  data.update(extra);
  return data;
}

// Every evaluation built here belongs to course maths-A and type t-dev, with scale 20. Only the
// period and status vary, so cases differ only by the rule they aim at.
Json evaluation(const char* periodId, const char* status) {
  return {{"schoolYearId", "y1"}, {"courseId", "maths-A"},
          {"periodId", periodId}, {"evaluationTypeId", "t-dev"},
          {"title", "Devoir 1"},  {"occurredOn", "2026-10-02"},
          {"scale", 20},          {"status", status}};
}

// Class A (section sec-1) and class B (sec-2) of year y1, each with a maths course. Period
// p1 serves every section, from September to December; p-free has no dates; p-sec2 serves
// sec-2 only. In class A, s1 and s2 are present and s3 has left; e1 holds s1's 16 and s2's
// absence, e-rev is sent to control.
std::vector<RecordPtr> school() {
  // The grading profile ids double as section ids: class A and type t-dev point at sec-1, so a
  // post limited to sec-2 falls outside. e1 is stored at version 3, g1 at version 2, g2 at version
  // 1.
  return {
      make("grading_profile", "sec-1", {{"name", "Primaire"}, {"defaultScale", 20}}),
      make("grading_profile", "sec-2", {{"name", "Collège"}}),
      make("school_year", "y1", {{"name", "2026 – 2027"}, {"status", "active"}}),
      make("class", "A", {{"name", "CM2"}, {"schoolYearId", "y1"}, {"gradingProfileId", "sec-1"}}),
      make("class", "B", {{"name", "6e"}, {"schoolYearId", "y1"}, {"gradingProfileId", "sec-2"}}),
      make("course", "maths-A", {{"schoolYearId", "y1"}, {"classId", "A"}}),
      make("course", "maths-B", {{"schoolYearId", "y1"}, {"classId", "B"}}),
      make("period", "p1",
           period("open", {{"position", 1}, {"startsOn", "2026-09-01"}, {"endsOn", "2026-12-20"}})),
      make("period", "p-free", period("draft", {{"position", 2}})),
      make("period", "p-sec2", period("open", {{"gradingProfileId", "sec-2"}})),
      make("period", "p-locked", period("locked")),
      make("period", "p-old", period("open", {{"schoolYearId", "y0"}})),
      make("evaluation_type", "t-dev",
           {{"name", "Devoir"}, {"gradingProfileId", "sec-1"}, {"defaultWeight", 2}}),
      make("evaluation_type", "t-old",
           {{"name", "Ancien"}, {"gradingProfileId", "sec-1"}, {"status", "archived"}}),
      make("evaluation_type", "t-sec2", {{"name", "Composition"}, {"gradingProfileId", "sec-2"}}),
      make("student_enrollment", "en-s1", enrollment("s1", "active")),
      make("student_enrollment", "en-s2", enrollment("s2", "active")),
      make("student_enrollment", "en-s3", enrollment("s3", "withdrawn")),
      make("evaluation", "e1", evaluation("p1", "open"), 3),
      make("evaluation", "e-rev", evaluation("p1", "reviewed")),
      make("evaluation", "e-free", evaluation("p-free", "draft")),
      make("grade_entry", "g1", entry("e1", "s1", "scored", 16), 2),
      make("grade_entry", "g2", entry("e1", "s2", "absent")),
  };
}

// Each call builds a new view over the school plus the records of one case, such as a period lock
// or an added evaluation. No case sees another's extras.
ReadView viewOf(std::vector<RecordPtr> extra = {}) {
  std::vector<RecordPtr> all = school();
  all.insert(all.end(), extra.begin(), extra.end());
  return ReadView(RecordSet::from(all), {});
}

// Builds a post on school-1 with the given rights. When sections are left unset, the section check
// lets class A through. A list such as {"sec-2"} makes both saves refuse with kOutsideSections.
std::optional<ActivePostContext> post(std::vector<std::string> rights,
                                      std::optional<std::vector<std::string>> sections = {}) {
  return ActivePostContext{kSchool, "p-1", "grades", std::move(rights), std::move(sections)};
}

// A post that holds only "grades.write". The cases show this is enough for the options, the form
// data and both saves. A post with no rights, or only "grades.review", is refused with
// kDirectionAuthorizationMessage.
const std::optional<ActivePostContext> kTeacher = post({"grades.write"});

// Turns a planning call into one string: "planned" when it returns, or the UserError's message.
// Each case can then compare a single value. Any other exception is not caught and fails the test.
std::string outcome(const std::function<void()>& plan) {
  try {
    plan();
    return "planned";
  } catch (const UserError& error) {
    return error.what();
  }
}

// A lock on period p1 that is still in force (unlockedAt null) and scoped to one class. A lock on
// A refuses both saves on maths-A; a lock on B leaves them planned.
RecordPtr classLock(const char* classId) {
  return make(
      "period_lock", "lock-1",
      {{"periodId", "p1"}, {"scope", "class"}, {"scopeId", classId}, {"unlockedAt", nullptr}});
}

// A new evaluation form (no id) that passes every check. p1 serves sec-1 and runs from 2026-09-01
// to 2026-12-20, which includes 2026-11-05. The padded title shows trimming: it is written as
// "Interrogation 2".
EvaluationForm newForm() {
  return {.schoolId = kSchool,
          .yearId = "y1",
          .courseId = "maths-A",
          .periodId = "p1",
          .evaluationTypeId = "t-dev",
          .title = "  Interrogation 2 ",
          .occurredOn = "2026-11-05",
          .scale = 10,
          .position = 2,
          .status = "open"};
}

// validateEvaluationInput returns every failing message, not just the first, always in the order
// the "empty" case lists them.
TEST(EvaluationChecks, FormMessagesComeInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(EvaluationForm&)> change;
    std::vector<std::string> messages;
  };
  // The "empty" form has an empty course id, yet gets no course message; the course is only
  // checked by the save, as the "unknown type" and "form first" cases show. A title of a space and
  // a no-break space counts as blank. A date must be zero-padded ISO, so "2026-1-05" fails.
  const std::vector<Case> cases = {
      {"complete", [](EvaluationForm&) {}, {}},
      {"empty",
       [](EvaluationForm& f) { f = EvaluationForm{.scale = 0, .position = 0}; },
       {"La période est obligatoire.", "Le type d’évaluation est obligatoire.",
        "Le titre de l’évaluation est obligatoire.", "La date de l’évaluation est invalide.",
        "Le barème doit être strictement positif.",
        "L’ordre de l’évaluation doit être un entier positif."}},
      {"blank title",
       [](EvaluationForm& f) { f.title = " \u00a0"; },
       {"Le titre de l’évaluation est obligatoire."}},
      {"French date",
       [](EvaluationForm& f) { f.occurredOn = "05/11/2026"; },
       {"La date de l’évaluation est invalide."}},
      {"short date",
       [](EvaluationForm& f) { f.occurredOn = "2026-1-05"; },
       {"La date de l’évaluation est invalide."}},
      {"scale not a number",
       [](EvaluationForm& f) { f.scale = std::nan(""); },
       {"Le barème doit être strictement positif."}},
      {"fractional position",
       [](EvaluationForm& f) { f.position = 1.5; },
       {"L’ordre de l’évaluation doit être un entier positif."}},
  };
  // Each case starts from a fresh newForm, so one case's change never carries into the next.
  for (const Case& c : cases) {
    EvaluationForm form = newForm();
    c.change(form);
    EXPECT_EQ(validateEvaluationInput(form), c.messages) << c.name;
  }
}

// The score bounds include both ends (0 and 20 pass, 21 and -1 fail). The message prints the scale
// as given, so 12.5 reads "12.5". A NaN score reads as no score. An unknown status and a zero
// scale are both reported, status first.
TEST(EvaluationChecks, MarkMessagesComeInTheirOrder) {
  struct Case {
    const char* status;
    std::optional<double> score;
    double scale;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"scored", 12.5, 20, {}},
      {"scored", 0, 20, {}},
      {"scored", 20, 20, {}},
      {"absent", std::nullopt, 20, {}},
      {"missing", std::nullopt, 20, {}},
      {"scored", 21, 20, {"La note doit être comprise entre 0 et 20."}},
      {"scored", -1, 12.5, {"La note doit être comprise entre 0 et 12.5."}},
      {"scored", std::nullopt, 20, {"La note est obligatoire."}},
      {"scored", std::nan(""), 20, {"La note est obligatoire."}},
      {"exempt", 3, 20, {"Seule une note saisie peut contenir une valeur."}},
      {"noted",
       std::nullopt,
       0,
       {"État de note invalide.", "Le barème doit être strictement positif."}},
  };
  // The failure text shows status, score (or "null") and scale, since the cases have no names.
  for (const Case& c : cases) {
    EXPECT_EQ(validateGradeEntry(c.status, c.score, c.scale), c.messages)
        << c.status << " " << (c.score ? std::to_string(*c.score) : "null") << " /" << c.scale;
  }
}

// Of the three types, only t-dev is offered: t-old is archived and t-sec2 serves sec-2. p-sec2
// (other section), p-locked (locked) and p-old (year y0) are left out. The draft p-free is offered
// with the open p1.
TEST(EvaluationDialog, OffersTheSectionsTypesAndTheOpenPeriodsServingTheClass) {
  const EvaluationOptions options =
      getRemoteEvaluationOptions(viewOf(), kSchool, "y1", "maths-A", kTeacher);
  ASSERT_EQ(options.types.size(), 1u);
  EXPECT_EQ(options.types[0], (EvaluationTypeOption{"t-dev", "Devoir", 2}));
  EXPECT_EQ(options.periods, (std::vector<PedagogyOption>{{"p1", "Trimestre", "open"},
                                                          {"p-free", "Trimestre", "draft"}}));

  // The form data takes its year, scale and version from e1: y1, 20, and 3 as made.
  const std::optional<EvaluationForm> stored =
      getRemoteEvaluationFormData(viewOf(), kSchool, "e1", kTeacher);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->yearId, "y1");
  EXPECT_EQ(stored->scale, 20);
  EXPECT_EQ(stored->version, 3);
  // An unknown evaluation reads as none. A post with no rights throws instead, before anything is
  // looked up.
  EXPECT_FALSE(getRemoteEvaluationFormData(viewOf(), kSchool, "e-none", kTeacher));
  EXPECT_EQ(outcome([] { getRemoteEvaluationFormData(viewOf(), kSchool, "e1", post({})); }),
            kDirectionAuthorizationMessage);
}

// The cases follow the save's rules in order, each breaking one of them. "form first" breaks two,
// to show the form's message wins over the course lookup. The last three are accepted edge cases.
TEST(EvaluationSave, RefusesInTheOrderOfItsRules) {
  struct Case {
    const char* name;
    std::function<void(EvaluationForm&)> change;
    std::vector<RecordPtr> extra = {};
    std::optional<ActivePostContext> acting = kTeacher;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no right",
       [](EvaluationForm&) {},
       {},
       post({"grades.review"}),
       std::string(kDirectionAuthorizationMessage)},
      {"form first",
       [](EvaluationForm& f) {
         // A blank title and an unknown course: only the title's message is expected.
         f.title = "";
         f.courseId = "none";
       },
       {},
       kTeacher,
       "Le titre de l’évaluation est obligatoire."},
      {"unknown type",
       [](EvaluationForm& f) { f.evaluationTypeId = "t-none"; },
       {},
       kTeacher,
       "Cours, période ou type d’évaluation indisponible."},
      {"other section's post",
       [](EvaluationForm&) {},
       {},
       post({"grades.write"}, std::vector<std::string>{"sec-2"}),
       std::string(kOutsideSections)},
      {"period of another section",
       [](EvaluationForm& f) { f.periodId = "p-sec2"; },
       {},
       kTeacher,
       "Cette période ne correspond pas à la classe du cours."},
      {"period of another year",
       [](EvaluationForm& f) { f.periodId = "p-old"; },
       {},
       kTeacher,
       "Cette période ne correspond pas à la classe du cours."},
      {"locked period",
       [](EvaluationForm& f) { f.periodId = "p-locked"; },
       {},
       kTeacher,
       "Cette période est fermée aux évaluations."},
      {"archived type",
       [](EvaluationForm& f) { f.evaluationTypeId = "t-old"; },
       {},
       kTeacher,
       "Ce type d’évaluation ne correspond pas à la section."},
      {"type of another section",
       [](EvaluationForm& f) { f.evaluationTypeId = "t-sec2"; },
       {},
       kTeacher,
       "Ce type d’évaluation ne correspond pas à la section."},
      {"date after the period",
       [](EvaluationForm& f) { f.occurredOn = "2026-12-21"; },
       {},
       kTeacher,
       "La date de l’évaluation doit appartenir à la période choisie."},
      {"class lock",
       [](EvaluationForm&) {},
       {classLock("A")},
       kTeacher,
       "Cette période est verrouillée."},
      {"sent to control",
       [](EvaluationForm& f) {
         // The version matches the stored e-rev, so only its "reviewed" status refuses.
         f.id = "e-rev";
         f.version = 1;
       },
       {},
       kTeacher,
       "Une évaluation validée ou verrouillée ne peut plus être modifiée."},
      {"changed elsewhere",
       [](EvaluationForm& f) {
         // Version 2 against the stored 3 is a conflict. The scale is set back to 20 so the mark
         // check cannot be the reason.
         f.id = "e1";
         f.version = 2;
         f.scale = 20;
       },
       {},
       kTeacher,
       "Cette évaluation a été modifiée sur un autre appareil."},
      {"scale below a mark",
       [](EvaluationForm& f) {
         // The version matches, so the scale of 15 is refused for being under g1's stored 16,
         // which the message quotes.
         f.id = "e1";
         f.version = 3;
         f.scale = 15;
       },
       {},
       kTeacher,
       "Le barème ne peut pas être inférieur à une note déjà saisie (16)."},
      // Accepted: a period without dates takes any date; another class's lock; the scale
      // down to the highest mark.
      {"period without dates",
       [](EvaluationForm& f) {
         // p-free has no dates, so even a date outside the school year is accepted.
         f.periodId = "p-free";
         f.occurredOn = "2027-08-01";
       },
       {},
       kTeacher,
       "planned"},
      {"other class's lock", [](EvaluationForm&) {}, {classLock("B")}, kTeacher, "planned"},
      {"scale at the highest mark",
       [](EvaluationForm& f) {
         // A scale equal to the highest mark (16) is accepted: the bound includes it.
         f.id = "e1";
         f.version = 3;
         f.scale = 16;
       },
       {},
       kTeacher,
       "planned"},
  };
  // Each case gets a fresh form and the same seed, so cases do not depend on one another's draws.
  for (const Case& c : cases) {
    EvaluationForm form = newForm();
    c.change(form);
    SeededRandomForTest random(1);
    EXPECT_EQ(
        outcome([&] { planEvaluationSave(viewOf(c.extra), kSchool, form, c.acting, random); }),
        c.message)
        << c.name;
  }
}

// A new form plans exactly one change, keyed by the new id. The dump fixes the field order. It
// shows the scale as a double (10.0), a coefficient of 1 the form does not carry, the trimmed
// title, and no reviewEvents field on creation.
TEST(EvaluationSave, WritesTheTrimmedFormWithCoefficientOneOverTheStoredData) {
  SeededRandomForTest random(7);
  const PlannedEvaluation created =
      planEvaluationSave(viewOf(), kSchool, newForm(), kTeacher, random);
  ASSERT_EQ(created.changes.size(), 1u);
  EXPECT_EQ(created.changes[0].entityType, "evaluation");
  EXPECT_EQ(created.changes[0].entityId, created.evaluationId);
  EXPECT_EQ(created.changes[0].data.dump(),
            R"({"id":")" + created.evaluationId +
                R"(","schoolId":"school-1","schoolYearId":"y1","courseId":"maths-A",)"
                R"("periodId":"p1","evaluationTypeId":"t-dev","title":"Interrogation 2",)"
                R"("occurredOn":"2026-11-05","scale":10.0,"coefficient":1,"position":2,)"
                R"("status":"open"})");

  // An edit keeps the review history; a status the dialog does not offer saves as a draft.
  EvaluationForm edit = newForm();
  // The version matches the stored e1's 3 and the scale stays at 20, so the edit passes every
  // refusal.
  edit.id = "e1";
  edit.version = 3;
  edit.scale = 20;
  // "locked" is not one of the dialog's statuses; the saved data reads "draft".
  edit.status = "locked";
  // An e1 carrying one history event, at the same version 3. The saved data keeps that event.
  const std::vector<RecordPtr> withHistory = {make(
      "evaluation", "e1",
      [] {
        Json data = evaluation("p1", "open");
        data["reviewEvents"] = Json::array({{{"id", "ev-1"}, {"action", "unlocked"}}});
        return data;
      }(),
      3)};
  // Reuses the generator left over from the creation above; only the data is inspected.
  const Json saved =
      planEvaluationSave(viewOf(withHistory), kSchool, edit, kTeacher, random).changes[0].data;
  EXPECT_EQ(saved["status"], "draft");
  EXPECT_EQ(saved["reviewEvents"].size(), 1u);
}

// Builds a typed sheet cell. As in entry, the enrollment is "en-" plus the pupil, and the cell has
// no id or version, like one never saved.
GradeCellInput cell(const char* evaluationId, const char* studentId, const char* status,
                    std::optional<double> score = std::nullopt) {
  return {.evaluationId = evaluationId,
          .studentId = studentId,
          .enrollmentId = std::string("en-") + studentId,
          .entryStatus = status,
          .score = score};
}

// The cells as the sheet loaded them: s1's 16 and s2's absence on e1.
std::vector<GradeCellInput> loadedCells() {
  // The ids and versions match g1 (version 2) and g2 (version 1), so these cells pass the conflict
  // checks as loaded.
  GradeCellInput scored = cell("e1", "s1", "scored", 16);
  scored.id = "g1";
  scored.version = 2;
  GradeCellInput absent = cell("e1", "s2", "absent");
  absent.id = "g2";
  absent.version = 1;
  return {scored, absent};
}

// As with the evaluation save, each case breaks one rule in turn. Course and section come before
// the period. The period comes before the evaluations, then the pupils, duplicates, conflicts and
// finally each mark's own checks.
TEST(GradeSave, RefusesInTheOrderOfItsRules) {
  struct Case {
    const char* name;
    std::function<void(std::vector<GradeCellInput>&)> change;
    std::vector<RecordPtr> extra = {};
    std::string periodId = "p1";
    std::string courseId = "maths-A";
    std::optional<ActivePostContext> acting = kTeacher;
    std::string message;
  };
  using Cells = std::vector<GradeCellInput>;
  // e-rev is "reviewed", and e-free belongs to p-free while the sheet is p1's. Both get the same
  // refusal. s3's enrollment is withdrawn, and "en-s1-before" names no active enrollment.
  const std::vector<Case> cases = {
      {"no right",
       [](Cells&) {},
       {},
       "p1",
       "maths-A",
       post({"grades.review"}),
       std::string(kDirectionAuthorizationMessage)},
      {"unknown course",
       [](Cells&) {},
       {},
       "p1",
       "maths-Z",
       kTeacher,
       "Cours ou période indisponible."},
      {"other section's post",
       [](Cells&) {},
       {},
       "p1",
       "maths-A",
       post({"grades.write"}, std::vector<std::string>{"sec-2"}),
       std::string(kOutsideSections)},
      {"locked period",
       [](Cells&) {},
       {},
       "p-locked",
       "maths-A",
       kTeacher,
       "Cette période est fermée à la saisie."},
      {"class lock",
       [](Cells&) {},
       {classLock("A")},
       "p1",
       "maths-A",
       kTeacher,
       "Cette saisie est verrouillée."},
      {"evaluation sent to control",
       [](Cells& c) { c.push_back(cell("e-rev", "s1", "absent")); },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "Une évaluation n’est plus ouverte à la saisie."},
      {"evaluation of another period",
       [](Cells& c) { c.push_back(cell("e-free", "s1", "absent")); },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "Une évaluation n’est plus ouverte à la saisie."},
      {"withdrawn pupil",
       [](Cells& c) { c.push_back(cell("e1", "s3", "scored", 9)); },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "Un élève ne fait plus partie de cette classe."},
      {"enrollment replaced since loading",
       [](Cells& c) { c[0].enrollmentId = "en-s1-before"; },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "Un élève ne fait plus partie de cette classe."},
      {"same cell twice",
       [](Cells& c) { c.push_back(cell("e1", "s2", "exempt")); },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "Une note est présente deux fois."},
      {"entry changed elsewhere",
       [](Cells& c) { c[0].version = 1; },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "Une note a été modifiée sur un autre appareil. Rechargez la page."},
      {"entry made elsewhere",
       [](Cells& c) {
         // A cell that claims to be new for e1/s2, while g2 already holds that pair, is taken as
         // an entry made on another device.
         c[1].id = "";
         c[1].version = 0;
       },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "Une note a été modifiée sur un autre appareil. Rechargez la page."},
      {"21 on /20",
       [](Cells& c) { c[0].score = 21; },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "La note doit être comprise entre 0 et 20."},
      {"absence with a mark",
       [](Cells& c) { c[1].score = 4; },
       {},
       "p1",
       "maths-A",
       kTeacher,
       "Seule une note saisie peut contenir une valeur."},
      // Another class's lock leaves this course open.
      {"other class's lock", [](Cells&) {}, {classLock("B")}, "p1", "maths-A", kTeacher, "planned"},
  };
  // The plan is rebuilt from freshly loaded cells each time. Locks arrive through the case's extra
  // records.
  for (const Case& c : cases) {
    Cells cells = loadedCells();
    c.change(cells);
    SeededRandomForTest random(1);
    EXPECT_EQ(outcome([&] {
                planGradeEntriesSave(viewOf(c.extra), kSchool, c.periodId, c.courseId, cells,
                                     c.acting);
              }),
              c.message)
        << c.name;
  }
  // An empty sheet writes nothing, even on a locked period.
  EXPECT_TRUE(planGradeEntriesSave(viewOf(), kSchool, "p-locked", "maths-A", {}, kTeacher).empty());
}

// All cells are written in one batch, including the unchanged absence. The loaded entries keep
// their stored field order, with schoolId and note appended. The new entry is written in its own
// order. An empty note is written as null.
TEST(GradeSave, WritesEveryCellAsLoadedOrTypedInOneBatch) {
  // The loaded absence goes back unchanged, s1's mark is cleared, s2's exemption is new on e2.
  std::vector<GradeCellInput> cells = loadedCells();
  // Clearing s1's mark still writes g1, as "missing" with a null score, rather than dropping the
  // record.
  cells[0].entryStatus = "missing";
  cells[0].score.reset();
  GradeCellInput exempt = cell("e2", "s2", "exempt");
  // The blank enrollment is written as en-s2, s2's active enrollment in class A. The note is
  // written trimmed.
  exempt.enrollmentId = "";
  exempt.note = "  certificat médical ";
  cells.push_back(exempt);
  // e2 is a draft evaluation of p1; a draft takes marks like an open one.
  const std::vector<RecordChange> changes =
      planGradeEntriesSave(viewOf({make("evaluation", "e2", evaluation("p1", "draft"))}), kSchool,
                           "p1", "maths-A", cells, kTeacher);
  std::string written;
  for (const RecordChange& change : changes) {
    Json data = change.data;
    // The new entry's id is not fixed here, so it is replaced before the comparison. g1 and g2
    // keep their ids.
    if (change.entityId != "g1" && change.entityId != "g2") data["id"] = "<new>";
    written += data.dump() + "\n";
  }
  EXPECT_EQ(
      written,
      R"({"evaluationId":"e1","studentId":"s1","enrollmentId":"en-s1","entryStatus":"missing","score":null,"id":"g1","schoolId":"school-1","note":null})"
      "\n"
      R"({"evaluationId":"e1","studentId":"s2","enrollmentId":"en-s2","entryStatus":"absent","score":null,"id":"g2","schoolId":"school-1","note":null})"
      "\n"
      R"({"id":"<new>","schoolId":"school-1","evaluationId":"e2","studentId":"s2","enrollmentId":"en-s2","score":null,"entryStatus":"exempt","note":"certificat médical"})"
      "\n");
}

// An empty evaluation record reads as open, at position 1, with no scale, so scaleOr gives the
// default. An empty entry reads as "missing". The "reviewed" label depends on the place it is
// shown.
TEST(EvaluationRecords, ReadWithDefaultsAndCountMarksOfThePupilsOfTheClass) {
  const EvaluationRecord bare = readEvaluation(*make("evaluation", "e", Json::object()));
  EXPECT_EQ(bare.status, "open");
  EXPECT_EQ(bare.position, 1);
  EXPECT_EQ(bare.scaleOr(12), 12);
  EXPECT_EQ(readGradeEntry(*make("grade_entry", "g", Json::object())).entryStatus, "missing");
  EXPECT_EQ(evaluationStatusLabel("reviewed", EvaluationStatusPlace::kReview), "À valider");
  EXPECT_EQ(evaluationStatusLabel("reviewed", EvaluationStatusPlace::kCourse), "Revue");
  // The event stores no actorLabel, so it reads as kUnknownReviewActor.
  Json events = {{"reviewEvents", {{{"id", "ev"}, {"action", "submitted"}, {"reason", nullptr}}}}};
  EXPECT_EQ(readReviewEvents(events)[0].actorLabel, "Poste local");

  // s3 left the class with a mark: it neither counts as entered nor hides s2’s missing mark.
  const std::vector<GradeEntryRecord> entries = {
      readGradeEntry(*make("grade_entry", "a", entry("e", "s1", "scored", 12))),
      readGradeEntry(*make("grade_entry", "b", entry("e", "s3", "scored", 7))),
      readGradeEntry(*make("grade_entry", "c", entry("e", "s2", "missing"))),
  };
  // Against class A's active enrollments (s1 and s2), the result is {1, 1}. s1's 12 is entered,
  // s2's "missing" entry counts as missing, and withdrawn s3's 7 is ignored.
  const ReadView view = viewOf();
  EXPECT_EQ(markCounts(entries, activeClassEnrollments(view, "y1", "A")), (MarkCounts{1, 1}));
}

// ---------------------------------------------------------------------------------------
// Through the workspace store of a device, against the real service on loopback

struct Device : DeviceForTest {
  // Each device gets its own store folder, which is removed when the device is done.
  explicit Device(const std::string& baseUrl)
      : DeviceForTest(baseUrl, freshFolder(), /*removeFolder=*/true) {}
  // The process id keeps parallel runs apart. remove_all clears what an earlier run with the same
  // id left behind.
  static std::filesystem::path freshFolder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vantrel-evaluations-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    return folder;
  }
};

// The same checks run through a device's store against the loopback service. The direction post is
// selected, so the saves are made under that post.
TEST(GradesThroughTheStore, TheSheetsCellsSaveBackAndARefusedSaveWritesNothing) {
  LoopbackServiceForTest service;
  Device office(service.baseUrl());
  office.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", "motdepasse-sûr"});
  const std::string schoolId =
      office.schools.createSchool("Complexe scolaire Les Palmiers", "Cotonou", "Bénin");
  office.schools.openRemoteSchool(office.choiceOf(schoolId));
  const std::string direction = office.postId("Direction initiale");
  office.posts.selectPostRole("direction", direction, "");
  // The school's id is known only after creation, so every seeded record gets it added here.
  const auto data = [&](Json fields) {
    fields["schoolId"] = schoolId;
    return fields;
  };
  // Seeds the school without evaluations or grade entries. The sheet's cells for s1 and s2
  // therefore start without stored entries.
  office.store.mutate({
      {"grading_profile", "sec-1", "upsert", data({{"name", "Primaire"}})},
      {"school_year", "y1", "upsert", data({{"name", "2026 – 2027"}, {"status", "active"}})},
      {"class", "A", "upsert",
       data({{"name", "CM2"}, {"schoolYearId", "y1"}, {"gradingProfileId", "sec-1"}})},
      {"course", "maths-A", "upsert", data({{"schoolYearId", "y1"}, {"classId", "A"}})},
      {"period", "p1", "upsert", data(period("open"))},
      {"evaluation_type", "t-dev", "upsert",
       data({{"name", "Devoir"}, {"gradingProfileId", "sec-1"}})},
      {"student", "s1", "upsert", data({{"lastName", "Bello"}, {"firstName", "Aïcha"}})},
      {"student", "s2", "upsert", data({{"lastName", "Dossou"}, {"firstName", "Koffi"}})},
      {"student_enrollment", "en-s1", "upsert", data(enrollment("s1", "active"))},
      {"student_enrollment", "en-s2", "upsert", data(enrollment("s2", "active"))},
  });
  const std::optional<ActivePostContext> acting = office.session.activePost();
  EvaluationForm form = newForm();
  form.schoolId = schoolId;
  // The evaluation is created from newForm, so its scale is 10. That is why s1's 9.5 later passes.
  const std::string evaluationId = saveRemoteEvaluation(office.store, acting, form, office.random);

  // The first save marks s1 absent and s2 exempt; the sheet then shows both entries.
  const auto sheet = [&] {
    // Reads from a new view at each call, so the sheet shows what the store holds after the latest
    // save.
    return getRemoteGradeWorkspace(office.store.readView(), schoolId,
                                   {.courseId = "maths-A", .periodId = "p1"}, acting);
  };
  // Turns the sheet's cells back into save input, carrying each cell's id (empty when never saved)
  // and version, so a resave passes the conflict checks.
  const auto cellsOf = [](const GradeWorkspace& workspace) {
    std::vector<GradeCellInput> cells;
    for (const GradeSheetStudent& row : workspace.students) {
      for (const GradeSheetCell& cell : row.cells) {
        cells.push_back({.id = cell.id.value_or(""),
                         .evaluationId = cell.evaluationId,
                         .studentId = cell.studentId,
                         .enrollmentId = cell.enrollmentId,
                         .entryStatus = cell.entryStatus,
                         .score = cell.score,
                         .note = cell.note.value_or(""),
                         .version = cell.version});
      }
    }
    return cells;
  };
  // One evaluation and two active pupils give two cells, in sheet order: s1, then s2.
  std::vector<GradeCellInput> cells = cellsOf(sheet());
  ASSERT_EQ(cells.size(), 2u);
  cells[0].entryStatus = "absent";
  cells[1].entryStatus = "exempt";
  saveRemoteGradeEntries(office.store, acting, "p1", "maths-A", cells);
  office.store.flushPending();
  const GradeWorkspace marked = sheet();
  ASSERT_EQ(marked.evaluations.size(), 1u);
  EXPECT_EQ(marked.evaluations[0].id, evaluationId);
  // Absent and exempt both count as entered, since neither is "missing"; nothing is left missing.
  EXPECT_EQ(marked.evaluations[0].enteredCount, 2);
  EXPECT_EQ(marked.evaluations[0].missingCount, 0);

  // Saving the loaded absent and exempt cells back, with a mark typed for s1 on the /10, succeeds.
  std::vector<GradeCellInput> again = cellsOf(marked);
  // The cells come from the sheet after the first save, so they carry the new ids and versions and
  // are accepted.
  again[0].entryStatus = "scored";
  again[0].score = 9.5;
  saveRemoteGradeEntries(office.store, acting, "p1", "maths-A", again);

  // A refused save writes nothing: the entries stay as they were.
  const auto stored = [&] {
    // Lists every stored entry as pupil, status and score. std::to_string prints six decimals,
    // hence "9.500000".
    std::string text;
    for (const RecordPtr& record : office.store.records("grade_entry")) {
      const GradeEntryRecord entry = readGradeEntry(*record);
      text += entry.studentId + "=" + entry.entryStatus +
              (entry.score ? " " + std::to_string(*entry.score) : "") + "; ";
    }
    return text;
  };
  const std::string before = stored();
  EXPECT_EQ(before, "s1=scored 9.500000; s2=exempt; ");
  // The copy of the first cell triggers the duplicate refusal. The change to s2 makes any partial
  // write visible, yet stored() stays as before.
  std::vector<GradeCellInput> twice = cellsOf(sheet());
  twice[1].entryStatus = "absent";
  twice.push_back(twice[0]);
  EXPECT_THROW(saveRemoteGradeEntries(office.store, acting, "p1", "maths-A", twice), UserError);
  EXPECT_EQ(stored(), before);
}

}  // namespace evaluations_test
}  // namespace vantrel
