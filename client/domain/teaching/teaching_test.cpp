/*
 * Tests the teaching area on in-memory record sets. Builders create records of each type with a
 * fixed school, and a ReadView wraps them for the readers and planners. Each test checks one of
 * three things: the ordered messages of a form check, the change batches a planner returns, or the
 * rows a reader derives. `applied` replays planned changes as the store would, so a later step
 * sees earlier writes. `outcome` turns a UserError into its message so that refusals compare as
 * text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "records/accessors.h"
#include "records/record_for_test.h"
#include "support/clock.h"
#include "support/random.h"
#include "support/user_error.h"
#include "teaching/course_changes.h"
#include "teaching/course_list.h"
#include "teaching/course_rows.h"
#include "teaching/course_workspace.h"
#include "teaching/school_schedule.h"
#include "teaching/subject_list.h"
#include "teaching/subjects.h"
#include "teaching/teacher_changes.h"
#include "teaching/teacher_list.h"
#include "teaching/teacher_workspace.h"

namespace vantrel {
namespace teaching_test {

// kYear is the default year of every course and session builder; a record of another year
// overrides schoolYearId through `extra`.
const std::string kSchool = "school-1";
const std::string kYear = "y-2026";

RecordPtr make(const std::string& type, const std::string& id, Json data) {
  // These two fields are always written last, so a builder's extra data cannot change a record's
  // id or school.
  data["id"] = id;
  data["schoolId"] = kSchool;
  return recordForTest(type, id, data);
}

// By default a class is active and belongs to the "gp-sec" section, which the course-file test
// pairs with its periods.
RecordPtr schoolClass(const std::string& id, const std::string& name,
                      const std::string& section = "gp-sec", const std::string& status = "active") {
  return make(
      "class", id,
      {{"name", name}, {"schoolYearId", kYear}, {"gradingProfileId", section}, {"status", status}});
}

RecordPtr subject(const std::string& id, const std::string& name, Json extra = Json::object()) {
  extra["name"] = name;
  return make("subject", id, extra);
}

RecordPtr teacher(const std::string& id, const std::string& first, const std::string& last,
                  Json extra = Json::object()) {
  extra["firstName"] = first;
  extra["lastName"] = last;
  return make("teacher", id, extra);
}

RecordPtr course(const std::string& id, const std::string& classId, const std::string& subjectId,
                 const std::string& teacherId = "", Json extra = Json::object()) {
  // extra.value keeps a year the caller supplied and falls back to kYear otherwise.
  extra["schoolYearId"] = extra.value("schoolYearId", kYear);
  extra["classId"] = classId;
  extra["subjectId"] = subjectId;
  // An empty teacher id leaves the field absent rather than blank, which is how a course without a
  // teacher is stored here.
  if (!teacherId.empty()) extra["teacherId"] = teacherId;
  return make("course", id, extra);
}

RecordPtr session(const std::string& id, const std::string& courseId, const std::string& classId,
                  int weekday, const std::string& startsAt, Json extra = Json::object()) {
  extra["schoolYearId"] = extra.value("schoolYearId", kYear);
  extra["courseId"] = courseId;
  extra["classId"] = classId;
  extra["weekday"] = weekday;
  extra["startsAt"] = startsAt;
  // Without an explicit end, a session ends at "09:00", which is why the timetable shows "– 09:00"
  // for ts-2 and ts-4.
  extra["endsAt"] = extra.value("endsAt", "09:00");
  extra["status"] = extra.value("status", "active");
  return make("timetable_session", id, extra);
}

std::optional<ActivePostContext> post(const std::string& role, std::vector<std::string> grants) {
  // The post id is "p-" followed by the role; the last field is left empty for every post in these
  // tests.
  return ActivePostContext{kSchool, "p-" + role, role, std::move(grants), std::nullopt};
}

// The Direction post holds archives.execute on top of the secretariat's grants, and its role also
// differs; the archive test shows the role is what decides.
const std::optional<ActivePostContext> kDirection =
    post("direction", {"teachers.read", "teachers.write", "subjects.read", "subjects.write",
                       "courses.write", "classes.read", "archives.execute"});
const std::optional<ActivePostContext> kSecretariat =
    post("administration", {"teachers.read", "teachers.write", "subjects.read", "subjects.write",
                            "courses.write", "classes.read"});

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  // The separator goes only between items, so an empty list joins to "", the value the checks
  // expect for a valid form.
  for (const auto& item : texts) text += (text.empty() ? "" : " | ") + item;
  return text;
}

// The message an operation raises, or "ok".
std::string outcome(const std::function<void()>& operation) {
  // Only UserError is caught; any other exception escapes and fails the test instead of passing as
  // a message.
  try {
    operation();
    return "ok";
  } catch (const UserError& error) {
    return error.what();
  }
}

// The records once the changes are applied, as the store applies an upsert.
RecordSet applied(const RecordSet& records, const std::vector<RecordChange>& changes) {
  // The editor starts from the current records; an existing record keeps its other fields, and
  // only its data is replaced wholesale.
  RecordSet::Editor editor(records);
  for (const RecordChange& change : changes) {
    RecordFields fields;
    if (const RecordPtr existing = editor.find(change.entityType, change.entityId)) {
      fields = existing->fields();
    }
    // School, type and id come from the change, so a new record is created under kSchool.
    fields.schoolId = kSchool;
    fields.entityType = change.entityType;
    fields.entityId = change.entityId;
    fields.data = objectText(change.data);
    editor.put(fields);
  }
  return editor.finish();
}

// ---------------------------------------------------------------------------------------
// The forms' checks, in rule order

TEST(TeachingForms, TeacherChecksInOrder) {
  // Each case starts from a form with both names filled, applies its one change and joins the
  // messages in the order the check reports them.
  const auto form = [](std::function<void(TeacherForm&)> change) {
    TeacherForm teacherForm{.firstName = "Aïcha", .lastName = "Bello"};
    change(teacherForm);
    return joined(validateTeacherForm(teacherForm));
  };
  const struct {
    const char* label;
    std::function<void(TeacherForm&)> change;
    std::string expected;
  } cases[] = {
      {"complete", [](TeacherForm&) {}, ""},
      {"every rule at once",
       [](TeacherForm& f) {
         // A name made only of spaces counts as missing, so names are trimmed before the check.
         f.firstName = " ";
         f.lastName = "";
         // "college" is not one of the six levels that isEducationLevel accepts.
         f.educationLevel = "college";
         f.email = "a b@x.bj";
         // The three dates fail on a non-ISO layout, a thirteenth month and a day past the end of
         // the month.
         f.birthDate = "12/03/1990";
         f.hiredOn = "2019-13-01";
         f.leftOn = "2019-02-30";
       },
       "Le prénom est obligatoire. | Le nom est obligatoire. | Le niveau d’enseignement est "
       "invalide. | L’adresse email est invalide. | La date de naissance est invalide. | La "
       "date d’arrivée est invalide. | La date de départ est invalide."},
      {"departure before arrival",
       [](TeacherForm& f) {
         // The departure falls one day before the arrival; only the ordering message appears
         // because both dates are valid.
         f.hiredOn = "2020-09-01";
         f.leftOn = "2020-08-31";
       },
       "La date de départ ne peut pas précéder la date d’arrivée."},
      {"known level, trimmed address",
       [](TeacherForm& f) {
         f.educationLevel = "higher_ed";
         // Spaces around the address are accepted, so the email is trimmed before its format
         // check.
         f.email = "  a.bello@ecole.bj ";
       },
       ""},
      {"address without dot after @", [](TeacherForm& f) { f.email = "a@ecole"; },
       "L’adresse email est invalide."},
      {"address with two @", [](TeacherForm& f) { f.email = "a@b@ecole.bj"; },
       "L’adresse email est invalide."},
      {"address ending with its dot", [](TeacherForm& f) { f.email = "a@ecole."; },
       "L’adresse email est invalide."},
  };
  // The label is streamed into the failure so a broken case can be identified.
  for (const auto& c : cases) EXPECT_EQ(form(c.change), c.expected) << c.label;
}

TEST(TeachingForms, SubjectAndCourseChecksInOrder) {
  EXPECT_EQ(joined(validateSubjectForm(SubjectForm{.name = "Mathématiques"})), "");
  // All four fields fail at once, and the messages follow the order name, cycle, scale,
  // coefficient.
  EXPECT_EQ(joined(validateSubjectForm(SubjectForm{
                .name = " ", .cycleScope = "", .defaultScale = 0, .defaultCoefficient = -1})),
            "Le nom de la matière est obligatoire. | Le cycle est obligatoire. | Le barème doit "
            "être strictement positif. | Le coefficient par défaut doit être strictement positif.");
  // A scale typed as text that is no number reads as 0.
  EXPECT_EQ(subjectFormFromJson(Json{{"name", "SVT"}, {"defaultScale", "vingt"}}).defaultScale, 0);

  // A course form with only class and subject passes because of its defaults. "2,5" is refused,
  // since a decimal comma is not read as 2.5. A coefficient of 0.5 passes while -15 minutes fails.
  // Blank minutes are refused rather than defaulted, and 12.5 minutes fails because the volume
  // must be a whole number.
  const struct {
    Json form;
    std::string expected;
  } courses[] = {
      {{{"classId", "c1"}, {"subjectId", "s1"}}, ""},  // coefficient 1 and 60 minutes by default
      {{{"classId", ""}, {"subjectId", ""}, {"coefficient", 0}, {"weeklyMinutes", 12.5}},
       "La classe est obligatoire. | La matière est obligatoire. | Le coefficient doit être "
       "strictement positif. | Le volume hebdomadaire doit être un nombre entier positif ou nul."},
      {{{"classId", "c1"}, {"subjectId", "s1"}, {"coefficient", "2,5"}},
       "Le coefficient doit être strictement positif."},
      {{{"classId", "c1"}, {"subjectId", "s1"}, {"coefficient", "0.5"}, {"weeklyMinutes", "-15"}},
       "Le volume hebdomadaire doit être un nombre entier positif ou nul."},
      {{{"classId", "c1"}, {"subjectId", "s1"}, {"weeklyMinutes", ""}},
       "Le volume hebdomadaire doit être un nombre entier positif ou nul."},
  };
  for (const auto& c : courses) {
    // The form's dump identifies the failing case.
    EXPECT_EQ(joined(validateCourseForm(courseFormFromJson(c.form))), c.expected) << c.form.dump();
  }
}

// ---------------------------------------------------------------------------------------
// Writes

TEST(TeachingWrites, TeacherSaveKeepsStoredFieldsAndNullsBlankOnes) {
  // "badge" is not a form field, so the save must carry it over from the stored record.
  const RecordSet records = RecordSet::from(
      {teacher("t1", "Aïcha", "Bello", {{"hiredOn", "2019-09-01"}, {"badge", "B-12"}})});
  SeededRandomForTest random(1);
  // Loading the form fills a blank status with "active" and a blank type with "permanent".
  TeacherForm form = teacherFormData(ReadView(records, {}), kSchool, "t1");
  EXPECT_EQ(form.employmentStatus, "active");
  EXPECT_EQ(form.employmentType, "permanent");
  form.hiredOn = "";
  form.phone = " 97 00 00 00 ";
  // The save of an existing teacher returns a single upsert under the same id.
  const PlannedChanges planned =
      planTeacherSave(ReadView(records, {}), kSchool, form, kSecretariat, random);
  ASSERT_EQ(planned.changes.size(), 1u);
  const Json& data = planned.changes[0].data;
  EXPECT_EQ(planned.id, "t1");
  // The stored extra field survives, while the blanked arrival date and the absent subject are
  // written as null.
  EXPECT_EQ(data["badge"], "B-12");
  EXPECT_TRUE(data["hiredOn"].is_null());
  EXPECT_TRUE(data["primarySubjectId"].is_null());
  // The phone is stored trimmed of its surrounding spaces.
  EXPECT_EQ(data["phone"], "97 00 00 00");

  form.employmentStatus = "archived";  // archiving goes through the Direction
  // The same save with an archived status is refused for the secretariat post.
  EXPECT_EQ(
      outcome([&] { planTeacherSave(ReadView(records, {}), kSchool, form, kSecretariat, random); }),
      "Cette action nécessite l’autorisation de la Direction.");
}

TEST(TeachingWrites, ArchivingNeedsTheDirection) {
  // The view holds one teacher, one subject and one course for the three archive planners.
  const ReadView view(RecordSet::from({teacher("t1", "Aïcha", "Bello"), subject("s1", "SVT"),
                                       schoolClass("c1", "6e A"), course("k1", "c1", "s1")}),
                      {});
  const std::string refused = "Cette action nécessite l’autorisation de la Direction.";
  const struct {
    const char* label;
    std::function<void(const std::optional<ActivePostContext>&)> archive;
    std::string unknown;
  } cases[] = {
      {"teacher", [&](const auto& acting) { planTeacherArchive(view, "t1", "Départ", acting); },
       "Enseignant introuvable."},
      {"subject", [&](const auto& acting) { planSubjectArchive(view, "s1", acting); },
       "Matière introuvable."},
      {"course", [&](const auto& acting) { planCourseArchive(view, "k1", acting); },
       "Cours introuvable."},
  };
  // The view never changes, so the secretariat and Direction calls see the same records; one is
  // refused and the other passes.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome([&] { c.archive(kSecretariat); }), refused) << c.label;
    EXPECT_EQ(outcome([&] { c.archive(kDirection); }), "ok") << c.label;
  }
  // A post whose role lists archives.execute is still not the Direction.
  EXPECT_EQ(outcome([&] {
              // The role decides: the administration post is refused even though its grant list
              // includes archives.execute.
              planCourseArchive(view, "k1",
                                post("administration", {"courses.write", "archives.execute"}));
            }),
            refused);
  // With the Direction post, an unknown id yields each planner's own not-found message.
  EXPECT_EQ(outcome([&] { planTeacherArchive(view, "t9", "Départ", kDirection); }),
            "Enseignant introuvable.");
  EXPECT_EQ(outcome([&] { planSubjectArchive(view, "s9", kDirection); }), "Matière introuvable.");
  EXPECT_EQ(outcome([&] { planCourseArchive(view, "k9", kDirection); }), "Cours introuvable.");
  // A reason made only of spaces counts as missing.
  EXPECT_EQ(outcome([&] { planTeacherArchive(view, "t1", " ", kDirection); }),
            "Le motif est obligatoire.");
}

TEST(TeachingWrites, OneLiveCourseOfASubjectPerClassAndYear) {
  // k1 holds s1 for c1 in kYear, while k-old holds the same pair in another year and does not
  // block.
  RecordSet records =
      RecordSet::from({schoolClass("c1", "6e A"), subject("s1", "SVT"), course("k1", "c1", "s1"),
                       course("k-old", "c1", "s1", "", {{"schoolYearId", "y-2025"}})});
  SeededRandomForTest random(7);
  // A second course for the same class and subject in the same year is refused.
  const CourseForm second{.classId = "c1", .subjectId = "s1", .coefficient = 2};
  EXPECT_EQ(outcome([&] {
              planCourseSave(ReadView(records, {}), kSchool, kYear, second, kDirection, random);
            }),
            "Cette matière est déjà affectée à la classe.");

  // The course itself may be edited.
  CourseForm edit = courseFormData(ReadView(records, {}), kSchool, kYear, "k1");
  // Saving k1's own form with a new coefficient is not a duplicate of itself.
  edit.coefficient = 3;
  EXPECT_EQ(outcome([&] {
              planCourseSave(ReadView(records, {}), kSchool, kYear, edit, kDirection, random);
            }),
            "ok");

  // Once k1 is archived, the slot is free and the same form creates a new course.
  records = applied(records, planCourseArchive(ReadView(records, {}), "k1", kDirection));
  const PlannedChanges created =
      planCourseSave(ReadView(records, {}), kSchool, kYear, second, kDirection, random);
  // The new course gets the year, an active status, coefficient 2, the default of 60 minutes and a
  // null teacher.
  const Json& data = created.changes.at(0).data;
  EXPECT_EQ(data["schoolYearId"], kYear);
  EXPECT_EQ(data["status"], "active");
  EXPECT_EQ(data["coefficient"], 2);
  EXPECT_EQ(data["weeklyMinutes"], 60);
  EXPECT_TRUE(data["teacherId"].is_null());
}

TEST(TeachingWrites, ArchivingACourseArchivesItsActiveSessionsInTheSameBatch) {
  // k1 has two active sessions and one archived session; ts-other belongs to k2.
  const ReadView view(
      RecordSet::from({schoolClass("c1", "6e A"), subject("s1", "SVT"), course("k1", "c1", "s1"),
                       course("k2", "c1", "s2"), session("ts-1", "k1", "c1", 1, "08:00"),
                       session("ts-2", "k1", "c1", 3, "10:00"),
                       session("ts-old", "k1", "c1", 4, "10:00", {{"status", "archived"}}),
                       session("ts-other", "k2", "c1", 1, "09:00")}),
      {});
  const std::vector<RecordChange> batch = planCourseArchive(view, "k1", kDirection);
  std::vector<std::string> archived;
  for (const RecordChange& change : batch) {
    EXPECT_EQ(change.data["status"], "archived") << change.entityId;
    archived.push_back(change.entityType + ":" + change.entityId);
  }
  // The course comes first, then only its active sessions in record order; the archived session
  // and k2's session are left out.
  EXPECT_EQ(joined(archived), "course:k1 | timetable_session:ts-1 | timetable_session:ts-2");
}

// ---------------------------------------------------------------------------------------
// Creating a subject's courses for several classes

struct BulkFixture {
  // k1 already gives s2 to c2 ("6e B"), which drives the bulk-creation conflict case.
  RecordSet records = RecordSet::from({schoolClass("c1", "6e A"), schoolClass("c2", "6e B"),
                                       schoolClass("c3", "5e A"), subject("s1", "SVT"),
                                       subject("s2", "Anglais"), course("k1", "c2", "s2")});
  SeededRandomForTest random{3};
  std::vector<std::vector<RecordChange>> batches;
  std::function<void(const std::vector<RecordChange>&)> fail = nullptr;

  // createCoursesInTurn gets a view factory and a writer, so each class is planned against the
  // records left by earlier batches. The writer's `fail` hook runs before the batch is recorded or
  // applied.
  BulkCourseResult run(const BulkCourseRequest& request) {
    return createCoursesInTurn([this] { return ReadView(records, {}); },
                               [this](const std::vector<RecordChange>& changes) {
                                 if (fail) fail(changes);
                                 batches.push_back(changes);
                                 records = applied(records, changes);
                               },
                               kSchool, kYear, request, kDirection, random);
  }
};

TEST(CourseBulkCreation, RefusedWholeBeforeAnythingIsWritten) {
  // The three refusals are no class, a zero coefficient, and a conflict with an existing course
  // named by its class label. Each one is checked before any batch is written.
  const struct {
    BulkCourseRequest request;
    std::string expected;
  } cases[] = {
      {{.subjectId = "s2", .classIds = {}}, "Sélectionnez au moins une classe."},
      {{.subjectId = "s2", .coefficient = 0, .classIds = {"c1"}},
       "Le coefficient doit être strictement positif."},
      {{.subjectId = "s2", .classIds = {"c1", "c2", "c3"}},
       "Un cours existe déjà pour 6e B. Aucun nouveau cours n’a été créé."},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case keeps each case's batches separate.
    BulkFixture fixture;
    EXPECT_EQ(outcome([&] { fixture.run(c.request); }), c.expected);
    EXPECT_TRUE(fixture.batches.empty()) << c.expected;
  }
}

TEST(CourseBulkCreation, OneBatchPerClassAndFailuresCollected) {
  BulkFixture fixture;
  const BulkCourseResult done =
      fixture.run({.subjectId = "s1", .teacherId = "", .classIds = {"c1", "c2", "c3"}});
  EXPECT_EQ(done.created, 3);
  EXPECT_EQ(done.failed, 0);
  EXPECT_EQ(fixture.batches.size(), 3u);
  EXPECT_EQ(done.message, "3 cours créés.");

  BulkFixture partial;
  // The hook throws only for c2's batch, before it is recorded, so c1 and c3 are still created.
  partial.fail = [](const std::vector<RecordChange>& changes) {
    if (changes.at(0).data["classId"] == "c2") {
      throw UserError("Cette modification sort du périmètre de votre poste.");
    }
  };
  const BulkCourseResult result = partial.run({.subjectId = "s1", .classIds = {"c1", "c2", "c3"}});
  EXPECT_EQ(result.created, 2);
  EXPECT_EQ(result.failed, 1);
  // The summary counts successes and failures, then gives the failed class's label with a no-break
  // space before the colon and the error text.
  EXPECT_EQ(result.message,
            "2 cours créés, 1 échec. 6e B\u00a0: Cette modification sort du périmètre de "
            "votre poste.");
  EXPECT_EQ(partial.batches.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Reading

TEST(CourseRows, ProgressCoefficientAndNames) {
  // k3 is archived and k4 is in another year, so only k1 and k2 are listed. k1 has four chapters
  // with one completed, so its progress is 1/4 = 25. The chapter read through snake_case
  // "course_id" still counts; without it the figure would be 1/3.
  const ReadView view(
      RecordSet::from(
          {schoolClass("c1", "6e A"), subject("s1", "SVT"),
           teacher("t1", "Aïcha", "Bello", {{"matricule", "ENS-004"}}),
           course("k1", "c1", "s1", "t1", {{"coefficient", 0}, {"weeklyMinutes", 90}}),
           course("k2", "c1", "s2", "", {{"coefficient", 2.5}}),
           course("k3", "c1", "s3", "", {{"status", "archived"}}),
           course("k4", "c9", "s1", "", {{"schoolYearId", "y-2025"}}),
           make("course_chapter", "ch1", {{"courseId", "k1"}, {"status", "completed"}}),
           make("course_chapter", "ch2", {{"courseId", "k1"}, {"status", "skipped"}}),
           make("course_chapter", "ch3", {{"courseId", "k1"}, {"status", "planned"}}),
           make("course_chapter", "ch4", {{"course_id", "k1"}, {"status", "in_progress"}})}),
      {});
  const std::vector<CourseRow> rows = yearCourses(view, kYear);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].progress, 25);
  // A stored coefficient of 0 reads as 1, while k2 keeps its 2.5.
  EXPECT_EQ(rows[0].coefficient, 1);
  EXPECT_EQ(rows[0].weeklyMinutes, 90);
  EXPECT_EQ(rows[0].className, "6e A");
  EXPECT_EQ(rows[0].subjectName, "SVT");
  EXPECT_EQ(rows[0].teacherName, "Bello Aïcha");
  EXPECT_EQ(rows[0].teacherMatricule, "ENS-004");
  // k2 has no chapters, so it has no progress at all rather than 0.
  EXPECT_FALSE(rows[1].progress.has_value());
  EXPECT_EQ(rows[1].coefficient, 2.5);
  EXPECT_TRUE(toJson(rows[1])["teacher_id"].is_null());
  // The optional class argument narrows the list, and c2 has no courses.
  EXPECT_TRUE(yearCourses(view, kYear, "c2").empty());
}

TEST(TeacherWorkspace, YearsOfServiceAndAssignments) {
  // A fixed clock makes the year difference repeatable.
  const ManualClockForTest clock(1781481600000);  // 2026-06-15
  // The cases are an arrival seven years before the clock's year, which gives 7, an arrival later
  // in the clock's own year, which gives 0, and an arrival in the next year, which clamps to 0. A
  // blank value and a bare year give no figure.
  const struct {
    std::string hiredOn;
    std::optional<int64_t> expected;
  } cases[] = {{"2019-09-01", 7},
               {"2026-12-31", 0},
               {"2027-01-04", 0},
               {"", std::nullopt},
               {"2019", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(yearsOfService(c.hiredOn, clock), c.expected) << c.hiredOn;

  // k3 names a subject that has no record, but it still counts toward the teacher's figures.
  const ReadView view(
      RecordSet::from({schoolClass("c1", "6e A"), schoolClass("c2", "6e B"), subject("s1", "SVT"),
                       teacher("t1", "Aïcha", "Bello", {{"hiredOn", "2019-09-01"}}),
                       teacher("t2", "Kofi", "Adé", {{"employmentStatus", "archived"}}),
                       course("k1", "c1", "s1", "t1", {{"weeklyMinutes", 120}}),
                       course("k2", "c2", "s1", "t1", {{"weeklyMinutes", 60}}),
                       course("k3", "c2", "s2", "t1", {{"weeklyMinutes", 30}})}),
      {});
  const std::optional<TeacherFile> file = teacherFile(view, kYear, "t1", clock);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->yearsOfService, 7);
  // The three courses span c1 and c2, so there are 2 distinct classes and 120 + 60 + 30 = 210
  // minutes.
  EXPECT_EQ(file->row.classCount, 2);
  EXPECT_EQ(file->row.weeklyMinutes, 210);
  EXPECT_EQ(file->assignments.size(), 3u);
  EXPECT_EQ(toJson(*file)["assignments"][0]["role"], "Enseignant");
  // The archived teacher and the unknown id both yield no file.
  EXPECT_FALSE(teacherFile(view, kYear, "t2", clock)) << "archived";
  EXPECT_FALSE(teacherFile(view, kYear, "t9", clock)) << "unknown";
}

std::vector<std::string> ids(const std::vector<TeacherRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.id);
  return out;
}

// t4 is archived and never listed. t5's only course is in another year, and t2 teaches s-math only
// through k1.
TEST(TeachingLists, TeachersFilteredBySubjectSearchedAndPaged) {
  const ReadView view(
      RecordSet::from(
          {schoolClass("c1", "6e A"), subject("s-math", "Mathématiques"), subject("s-svt", "SVT"),
           teacher("t1", "Aïcha", "Bello", {{"primarySubjectId", "s-math"}, {"phone", "97 11"}}),
           teacher("t2", "Kofi", "Adé", {{"matricule", "ENS-002"}}),
           teacher("t3", "Rémi", "Houngbo", {{"primarySubjectId", "s-svt"}}),
           teacher("t4", "Zoé", "Dossou",
                   {{"primarySubjectId", "s-math"}, {"employmentStatus", "archived"}}),
           teacher("t5", "Éric", "Agossou"), course("k1", "c1", "s-math", "t2"),
           course("k2", "c1", "s-math", "t5", {{"schoolYearId", "y-2025"}})}),
      {});
  // The subject filter keeps t1 by main subject and t2 by a course of the year, but not t5. Search
  // ignores accents and also matches the matricule and the phone. Page 2 of size 1 is the second
  // of t1 and t2.
  const struct {
    ListQuery query;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {"t1", "t2", "t3", "t5"}},
      {{.filters = {{"subjectId", "s-math"}}}, {"t1", "t2"}},  // main subject or a course
      {{.search = "ade"}, {"t2"}},                             // accents aside
      {{.search = "ens-002"}, {"t2"}},
      {{.search = "97 11"}, {"t1"}},
      {{.filters = {{"subjectId", "s-math"}}, .page = 2, .pageSize = 1}, {"t2"}},
  };
  for (const auto& c : cases) {
    const TeacherListPage page = queryTeachersList(view, kYear, c.query);
    EXPECT_EQ(joined(ids(page.rows)), joined(c.expected)) << c.query.search;
  }
  const TeacherListPage mathematics =
      queryTeachersList(view, kYear, {.filters = {{"subjectId", "s-math"}}, .pageSize = 1});
  // The total counts every match, not just the page, hence "1 à 1 sur 2".
  EXPECT_EQ(mathematics.slice.total, 2u);
  EXPECT_EQ(mathematics.slice.rangeText, "Affichage de 1 à 1 sur 2");
  EXPECT_EQ(toJson(mathematics.rows.at(0))["primary_subject_name"], "Mathématiques");
}

TEST(TeachingLists, CoursesAndSubjectsFiltersAndSearch) {
  // s3 is archived, and k3 is an archived course of s2.
  const ReadView view(
      RecordSet::from({schoolClass("c1", "6e A"), schoolClass("c2", "Tle D"),
                       subject("s1", "SVT", {{"shortName", "SVT"}, {"cycleScope", "Secondaire"}}),
                       subject("s2", "Éveil", {{"cycleScope", "Primaire"}}),
                       subject("s3", "Latin", {{"status", "archived"}}),
                       teacher("t1", "Aïcha", "Bello"), course("k1", "c1", "s1", "t1"),
                       course("k2", "c2", "s1", "", {{"coefficient", 3}}),
                       course("k3", "c2", "s2", "", {{"status", "archived"}})}),
      {});
  const auto courseIds = [&](const ListQuery& query) {
    std::vector<std::string> out;
    for (const CourseRow& row : queryCoursesList(view, kYear, query).rows) out.push_back(row.id);
    return joined(out);
  };
  // The archived course k3 is left out of the list.
  EXPECT_EQ(courseIds({}), "k1 | k2");
  EXPECT_EQ(courseIds({.filters = {{"classId", "c2"}}}), "k2");
  EXPECT_EQ(courseIds({.filters = {{"subjectId", "s1"}, {"classId", "c1"}}}), "k1");
  EXPECT_EQ(courseIds({.search = "bello"}), "k1");
  // The search also matches the class name "Tle D".
  EXPECT_EQ(courseIds({.search = "tle"}), "k2");

  const auto subjectNames = [&](const ListQuery& query) {
    std::vector<std::string> out;
    for (const SubjectRow& row : querySubjectsList(view, kYear, query).rows) {
      out.push_back(row.name);
    }
    return joined(out);
  };
  // The archived subject s3 is not listed.
  EXPECT_EQ(subjectNames({}), "SVT | Éveil");
  EXPECT_EQ(subjectNames({.filters = {{"cycle", "Primaire"}}}), "Éveil");
  EXPECT_EQ(subjectNames({.search = "eveil"}), "Éveil");

  // The year's courses of a subject count archived ones too.
  const SubjectRow svt = querySubjectsList(view, kYear, {}).rows.at(0);
  // k1 has the default coefficient 1 and k2 has 3, so the average is (1 + 3) / 2 = 2.
  EXPECT_EQ(svt.courseCount, 2);
  EXPECT_EQ(svt.averageCoefficient, 2);
  const std::optional<SubjectDetail> detail = subjectDetail(view, kYear, "s1");
  ASSERT_TRUE(detail);
  // Only k1 names a teacher, so there is 1 teacher across the 2 classes of k1 and k2.
  EXPECT_EQ(detail->teacherCount, 1);
  EXPECT_EQ(detail->classCount, 2);
  // An archived subject has no detail.
  EXPECT_FALSE(subjectDetail(view, kYear, "s3")) << "archived";
}

// ---------------------------------------------------------------------------------------
// The school timetable

TEST(ScheduleTimetable, OrderLabelsAndFilters) {
  // ts-5 is archived, ts-6 is in another year and ts-7 has no class; only four sessions are shown.
  // ts-2 takes its teacher from the session itself because k2 has none.
  const ReadView view(
      RecordSet::from(
          {schoolClass("c-b", "6e B"), schoolClass("c-a", "6e A"), schoolClass("c-e", "École 1"),
           subject("s1", "SVT"), teacher("t1", "Aïcha", "Bello"), teacher("t2", "Kofi", "Adé"),
           course("k1", "c-b", "s1", "t1"), course("k2", "c-a", "s1"), course("k3", "c-e", "s1"),
           session("ts-1", "k1", "c-b", 2, "08:00", {{"endsAt", "10:00"}, {"roomName", "Labo"}}),
           session("ts-2", "k2", "c-a", 2, "08:00", {{"teacherId", "t2"}, {"roomId", "r-12"}}),
           session("ts-3", "k3", "c-e", 1, "10:00", {{"endsAt", "11:00"}}),
           session("ts-4", "k1", "c-b", 7, "07:00"),
           session("ts-5", "k1", "c-b", 1, "07:00", {{"status", "archived"}}),
           session("ts-6", "k1", "c-b", 1, "07:00", {{"schoolYearId", "y-2025"}}),
           session("ts-7", "k1", "", 1, "07:00")}),
      {});
  const SchoolSchedule all = schoolSchedule(view, kYear, {});
  std::vector<std::string> lines;
  for (const ScheduleRow& row : all.rows) {
    const Json line = toJson(row);
    lines.push_back(
        line["day_label"].get<std::string>() + " " + line["time_label"].get<std::string>() + " " +
        line["class_name"].get<std::string>() + " " + line["teacher_name"].get<std::string>() +
        " " + line["room"].get<std::string>());
  }
  // Weekday 7 is labelled "Jour 7". A room name wins, with the room id shown otherwise and "—" for
  // none. The two Tuesday 08:00 sessions do not keep their record order.
  EXPECT_EQ(joined(lines),
            "Lundi 10:00 – 11:00 École 1 Non affecté — | Mardi 08:00 – 09:00 6e A Kofi Adé r-12 | "
            "Mardi 08:00 – 10:00 6e B Aïcha Bello Labo | Jour 7 07:00 – 09:00 6e B Aïcha Bello —");
  EXPECT_EQ(all.countText, "4 séances");
  std::vector<std::string> classes;
  for (const TeachingChoice& choice : all.classes) classes.push_back(choice.label);
  // The class choices come out by label, not in the c-b, c-a, c-e record order.
  EXPECT_EQ(joined(classes), "6e A | 6e B | École 1");

  // Weekday 2 keeps ts-1 and ts-2, and class c-b keeps ts-1 and ts-4.
  EXPECT_EQ(schoolSchedule(view, kYear, {.weekday = 2}).countText, "2 séances");
  EXPECT_EQ(schoolSchedule(view, kYear, {.classId = "c-b"}).countText, "2 séances");
  EXPECT_EQ(schoolSchedule(view, kYear, {.search = "labo"}).rows.at(0).id, "ts-1");
  EXPECT_EQ(schoolSchedule(view, kYear, {.search = "ade"}).rows.at(0).id, "ts-2");
  // The "Non affecté" placeholder is not searched, so nothing matches, and the count text uses the
  // singular "séance".
  const SchoolSchedule none = schoolSchedule(view, kYear, {.search = "affecté"});
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.countText, "0 séance");
}

// ---------------------------------------------------------------------------------------
// The course file

TEST(CourseWorkspace, FiguresAndConsultedPeriod) {
  // Periods carry a section, a position and a status, which consultedPeriod uses to map a
  // requested period onto the class's section.
  const auto period = [](const std::string& id, const std::string& section, int position,
                         const std::string& status) {
    return make("period", id,
                {{"schoolYearId", kYear},
                 {"gradingProfileId", section},
                 {"name", id},
                 {"position", position},
                 {"status", status}});
  };
  // The withdrawn enrollment e2 is not counted, which leaves 1 student.
  const ReadView view(
      RecordSet::from(
          {schoolClass("c1", "6e A", "gp-sec"), subject("s1", "SVT", {{"shortName", "SVT"}}),
           course("k1", "c1", "s1"), course("k2", "c1", "s2", "", {{"status", "archived"}}),
           make("student_enrollment", "e1",
                {{"classId", "c1"}, {"schoolYearId", kYear}, {"status", "active"}}),
           make("student_enrollment", "e2",
                {{"classId", "c1"}, {"schoolYearId", kYear}, {"status", "withdrawn"}}),
           period("p-sec-1", "gp-sec", 1, "closed"), period("p-sec-2", "gp-sec", 2, "open"),
           period("p-pri-1", "gp-pri", 1, "open"), period("p-pri-2", "gp-pri", 2, "draft")}),
      {});
  // A period of the class's section is kept. Another section's period maps to the class's period
  // at the same position, and no request picks the first open period.
  const struct {
    std::string requested;
    std::string expected;
  } cases[] = {
      {"p-sec-1", "p-sec-1"},  // applies to the class
      {"p-pri-2", "p-sec-2"},  // another section's: the class's period of the same position
      {"", "p-sec-2"},         // the first open one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(consultedPeriod(view, kYear, "c1", c.requested), c.expected) << c.requested;
  }
  const std::optional<CourseFile> file = courseFile(view, "k1", kYear, "");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->studentCount, 1);
  EXPECT_EQ(file->subjectCode, "SVT");
  const Json json = toJson(*file);
  // With no evaluations, the period average is null and the evaluation list is empty.
  EXPECT_TRUE(json["record"]["period_average"].is_null());
  EXPECT_EQ(json["evaluations"], Json::array());
  // An archived course and a course read under another year both give no file.
  EXPECT_FALSE(courseFile(view, "k2", kYear, "")) << "archived";
  EXPECT_FALSE(courseFile(view, "k1", "y-2025", "")) << "another year's";
}

}  // namespace teaching_test
}  // namespace vantrel
