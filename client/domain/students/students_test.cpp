// Pupils, guardians and enrollments: the form's checks, the register, the pupil's file and
// every operation's planner on records given here; then two devices against the real service
// on loopback.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "access/guards.h"
#include "records/accessors.h"
#include "records/record_for_test.h"
#include "students/student_changes.h"
#include "students/student_file.h"
#include "students/student_forms.h"
#include "students/student_register.h"
#include "support/user_error.h"
#include "testing/device_for_test.h"

namespace vantrel {
namespace students_test {

namespace fs = std::filesystem;

const std::string kSchool = "school-1";
const std::string kYear = "y-2026";
// A fixed today and year: planners take enrollment and withdrawal dates from today, and generated
// matricules carry the year.
const StudentDates kDates{.today = "2026-10-05", .currentYear = 2026};

// Every record also gets its id in its data, and it belongs to kSchool unless the caller names
// another school.
RecordPtr make(const std::string& type, const std::string& id, Json data) {
  data["id"] = id;
  if (!data.contains("schoolId")) data["schoolId"] = kSchool;
  return recordForTest(type, id, data);
}

// Extra members are merged over the defaults, so they can override the status, as the archived
// pupil does.
RecordPtr pupil(const std::string& id, const std::string& last, const std::string& first,
                Json extra = Json::object()) {
  Json data = {{"lastName", last}, {"firstName", first}, {"status", "active"}};
  data.update(extra);
  return make("student", id, data);
}

// An active enrollment of this year by default, with no enrollmentType, so any reader must derive
// the type.
RecordPtr enrollment(const std::string& id, const std::string& studentId,
                     const std::string& classId, const std::string& status = "active",
                     const std::string& yearId = kYear, Json extra = Json::object()) {
  Json data = {{"studentId", studentId},
               {"classId", classId},
               {"schoolYearId", yearId},
               {"status", status},
               {"enrolledOn", "2026-09-14"}};
  data.update(extra);
  return make("student_enrollment", id, data);
}

// An active plan of this year for CM2 only. extra can null totalAmount and give items instead, or
// narrow the plan to other classes or years.
RecordPtr plan(const std::string& id, const std::string& kind, int64_t amount,
               Json extra = Json::object()) {
  Json data = {{"name", id},
               {"kind", kind},
               {"status", "active"},
               {"schoolYearId", kYear},
               {"classIds", {"c-cm2"}},
               {"totalAmount", amount}};
  data.update(extra);
  return make("fee_plan", id, data);
}

// An active assignment of a plan to the pupil, tied to e-1 unless another enrollment is named.
RecordPtr assignment(const std::string& id, const std::string& studentId, const std::string& planId,
                     int64_t amount, const std::string& enrollmentId = "e-1") {
  return make("student_fee_assignment", id,
              {{"studentId", studentId},
               {"schoolYearId", kYear},
               {"enrollmentId", enrollmentId},
               {"feePlanId", planId},
               {"assignedAmount", amount},
               {"status", "active"}});
}

// A school with two sections, last year and this year, and three classes of this year.
std::vector<RecordPtr> school() {
  // CM1 and CM2 are under gp-prim and 6e under gp-sec, the two sections the sectioned posts below
  // name; y-2025 starts before kYear.
  return {
      make("grading_profile", "gp-prim", {{"name", "Primaire"}, {"position", 1}}),
      make("grading_profile", "gp-sec", {{"name", "Collège"}, {"position", 2}}),
      make("school_year", "y-2025",
           {{"name", "2025 – 2026"}, {"startsOn", "2025-09-01"}, {"status", "closed"}}),
      make("school_year", kYear,
           {{"name", "2026 – 2027"}, {"startsOn", "2026-09-01"}, {"status", "active"}}),
      make("class", "c-cm1",
           {{"name", "CM1"},
            {"level", "CM1"},
            {"schoolYearId", kYear},
            {"gradingProfileId", "gp-prim"}}),
      make("class", "c-cm2",
           {{"name", "CM2"},
            {"level", "CM2"},
            {"schoolYearId", kYear},
            {"gradingProfileId", "gp-prim"}}),
      make("class", "c-6e",
           {{"name", "6e"},
            {"level", "6e"},
            {"schoolYearId", kYear},
            {"gradingProfileId", "gp-sec"}}),
  };
}

// The school comes first, so every test view has its years and classes before the records given.
ReadView viewOf(std::vector<RecordPtr> records) {
  std::vector<RecordPtr> all = school();
  all.insert(all.end(), records.begin(), records.end());
  return ReadView(RecordSet::from(all), {});
}

// Without sections the post is not limited; a list limits it to those grading profiles, as
// primaryOnly's refusals below show.
std::optional<ActivePostContext> post(const std::string& role, std::vector<std::string> rights,
                                      std::optional<std::vector<std::string>> sections = {}) {
  return ActivePostContext{kSchool, "p-1", role, std::move(rights), std::move(sections)};
}

// Differs from kSecretariat by role and by archives.execute; archiving, deletion and type changes
// are refused to the secretariat below.
const std::optional<ActivePostContext> kDirection =
    post("direction", {"students.read", "students.write", "enrollments.write", "archives.execute"});
const std::optional<ActivePostContext> kSecretariat =
    post("administration", {"students.read", "students.write", "enrollments.write"});

// The message a planner raises, or "planned".
std::string outcome(const std::function<void()>& plan) {
  // Only UserError is caught; any other exception fails the test instead of passing as a refusal.
  try {
    plan();
    return "planned";
  } catch (const UserError& error) {
    return error.what();
  }
}

// Valid as it stands. The padded last name lets tests see it trimmed, and the missing birth date
// is stored as null.
StudentForm creationForm(const std::string& classId = "c-cm2",
                         const std::string& type = "registration") {
  StudentForm form;
  form.lastName = " Bello ";
  form.firstName = "Aïcha";
  form.gender = "female";
  form.nationality = "Béninoise";
  form.guardian.lastName = "Bello";
  form.guardian.firstName = "Rachidi";
  form.guardian.phone = "+229 97 00 00 01";
  // No enrolledOn is given, so the planner uses kDates.today.
  form.enrollment = StudentForm::Enrollment{classId, "", type};
  return form;
}

// With an empty id, returns the first change of that type; otherwise the change for that entity;
// null when there is none.
const RecordChange* changeOf(const std::vector<RecordChange>& changes, const std::string& type,
                             const std::string& id = "") {
  for (const RecordChange& change : changes) {
    if (change.entityType == type && (id.empty() || change.entityId == id)) return &change;
  }
  return nullptr;
}

// The plans the batch assigns, in order, as "plan=amount".
std::vector<std::string> assignedPlans(const std::vector<RecordChange>& changes) {
  std::vector<std::string> plans;
  for (const RecordChange& change : changes) {
    if (change.entityType != "student_fee_assignment" || change.data["status"] != "active") {
      continue;
    }
    plans.push_back(change.data["feePlanId"].get<std::string>() + "=" +
                    std::to_string(change.data["assignedAmount"].get<int64_t>()));
  }
  return plans;
}

// ---------------------------------------------------------------------------------------
// The form

TEST(StudentForm, MessagesInTheScreensOrder) {
  struct Case {
    const char* name;
    std::function<void(StudentForm&)> change;
    std::vector<std::string> messages;
  };
  // 81 characters, one over the EducMaster limit; substr(1) below gives exactly 80.
  const std::string longNumber(81, '7');
  const std::vector<Case> cases = {
      {"complete", [](StudentForm&) {}, {}},
      {"everything wrong at once",
       [&](StudentForm& form) {
         // A blank name counts as missing. The messages must come in this exact order, the
         // screen's field order, one per wrong field.
         form.firstName = " ";
         form.lastName = "";
         form.educmasterNumber = " " + longNumber + " ";
         form.enrollment->classId = "";
         // Not in YYYY-MM-DD form. "2026-9-1" below lacks zero padding and is refused too.
         form.birthDate = "12/03/2015";
         form.enrollment->enrolledOn = "2026-9-1";
         // There is no dot after the domain, so it is refused; the second guardian's address has a
         // space before the at sign.
         form.guardian.email = "parent@ecole";
         form.guardian.lastName = "";
         // An email on the second guardian makes his name required too, so both of his messages
         // follow.
         form.secondGuardian.email = "deux @ecole.bj";
       },
       {"Le prénom de l’élève est obligatoire.", "Le nom de l’élève est obligatoire.",
        "Le numéro EducMaster ne peut pas dépasser 80 caractères.", "La classe est obligatoire.",
        "La date de naissance est invalide.", "La date d’inscription est invalide.",
        "L’adresse email du responsable est invalide.", "Le nom du responsable est obligatoire.",
        "L’adresse email du deuxième responsable est invalide.",
        "Le nom du deuxième responsable est obligatoire."}},
      {"80 characters pass",
       [&](StudentForm& form) { form.educmasterNumber = longNumber.substr(1); },
       {}},
      {"the edit form has no class",
       [](StudentForm& form) {
         // Without an enrollment, as on the edit form, no class is required.
         form.enrollment.reset();
         form.birthDate = "2015-03-12";
       },
       {}},
      {"a date's form only is checked",
       [](StudentForm& form) { form.birthDate = "2015-02-31"; },
       {}},
      {"a guardian without a name but a phone",
       [](StudentForm& form) {
         // With both names blank and the phone still filled, the last name is required; an
         // entirely empty guardian, in the next case, needs nothing.
         form.guardian.lastName = " ";
         form.guardian.firstName = "";
       },
       {"Le nom du responsable est obligatoire."}},
      {"no guardian at all", [](StudentForm& form) { form.guardian = {}; }, {}},
      {"second guardian's relationship without his last name",
       [](StudentForm& form) { form.secondGuardian.relationship = "Père"; },
       {"Le nom du deuxième responsable est obligatoire."}},
      {"second guardian's occupation without his last name",
       [](StudentForm& form) { form.secondGuardian.occupation = "Commerçant"; },
       {"Le nom du deuxième responsable est obligatoire."}},
      {"a named second guardian",
       [](StudentForm& form) {
         // Once named, the second guardian passes, and the spaces around his email do not make it
         // invalid.
         form.secondGuardian.relationship = "Père";
         form.secondGuardian.lastName = "Bello";
         form.secondGuardian.email = " pere.bello@ecole.bj ";
       },
       {}},
  };
  // Each case starts from a fresh valid form and changes only what it names.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    StudentForm form = creationForm();
    test.change(form);
    EXPECT_EQ(validateStudentForm(form), test.messages);
  }
  // The planners refuse with the first message and write nothing.
  StudentForm form = creationForm();
  // The second guardian's relationship, set alone, is the only fault, so the planner raises that
  // message.
  form.secondGuardian.relationship = "Tuteur";
  // A fixed seed, so the ids the planner draws are the same at each run.
  SeededRandomForTest random(1);
  EXPECT_EQ(outcome([&] {
              planStudentCreation(viewOf({}), kSchool, kYear, form, kSecretariat, kDates, random);
            }),
            "Le nom du deuxième responsable est obligatoire.");
}

TEST(StudentForm, PhotoChecks) {
  struct Case {
    const char* type;
    size_t bytes;
    const char* refusal;
  };
  // Type is checked before size: an oversized PDF reports the type, a WebP one byte over the limit
  // reports the size, and exactly kMaxPhotoBytes passes. GIF is refused here, although
  // photoMediaType still recognises stored GIF references.
  const std::vector<Case> cases = {
      {"image/jpeg", 1000, nullptr},
      {"", 1000, nullptr},  // JPEG by default
      {"image/png", kMaxPhotoBytes, nullptr},
      {"image/webp", kMaxPhotoBytes + 1, "La photo ne peut pas dépasser 20 Mo avant recadrage."},
      {"image/gif", 10, "La photo doit être au format JPG, PNG ou WebP."},
      {"application/pdf", kMaxPhotoBytes + 1, "La photo doit être au format JPG, PNG ou WebP."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.type);
    const std::optional<std::string> refusal = photoRefusal(test.type, test.bytes);
    // A null refusal in the table stands for acceptance and compares as "".
    EXPECT_EQ(refusal.value_or(""), test.refusal ? test.refusal : "");
  }
}

TEST(StudentRecords, NamesLabelsAndPhotoReferences) {
  // The names are trimmed at the ends of the joined text.
  EXPECT_EQ(studentFullName(readStudent(*pupil("s", " Bello", "Aïcha "))), "Bello Aïcha");
  // With both names blank, the fallback label is used.
  EXPECT_EQ(studentFullName(readStudent(*pupil("s", "", ""))), "Élève");
  EXPECT_EQ(genderLabel("other"), "Non renseigné");
  EXPECT_EQ(genderLabel("female"), "Féminin");
  EXPECT_EQ(studentEnrollmentTypeLabel(""), "Type non renseigné");

  struct Case {
    Json data;
    const char* reference;
    const char* mediaType;
  };
  // Per case: no data gives "" for both. The blank photoDataUrl yields to photo_url, and ".PNG"
  // matches once lowered. The data URL names its own type. The query after ".gif" is cut. A stored
  // photo_media_type wins for a reference without extension. No extension at all gives JPEG.
  const std::vector<Case> cases = {
      {Json::object(), "", ""},
      {{{"photoDataUrl", " "}, {"photo_url", "/media/a.PNG"}}, "/media/a.PNG", "image/png"},
      {{{"picture", "data:image/webp;base64,AAAA"}}, "data:image/webp;base64,AAAA", "image/webp"},
      {{{"avatar", "https://cdn.example/p.gif?v=2"}}, "https://cdn.example/p.gif?v=2", "image/gif"},
      {{{"photo", "//cdn.example/p"}, {"photo_media_type", "image/png"}},
       "//cdn.example/p",
       "image/png"},
      {{{"photoUrl", "photo-sans-extension"}}, "photo-sans-extension", "image/jpeg"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.data.dump());
    EXPECT_EQ(photoReference(test.data), test.reference);
    EXPECT_EQ(photoMediaType(test.data), test.mediaType);
  }
  // The protocol-relative reference takes the page's protocol, the root-relative one joins the
  // base with its trailing slash dropped, and blob passes unchanged.
  EXPECT_EQ(resolvePhotoAddress("//cdn.example/p", "https:", "http://127.0.0.1:8080/"),
            "https://cdn.example/p");
  EXPECT_EQ(resolvePhotoAddress("/media/a.png", "https:", "http://127.0.0.1:8080/"),
            "http://127.0.0.1:8080/media/a.png");
  EXPECT_EQ(resolvePhotoAddress("blob:abc", "https:", "http://x"), "blob:abc");
}

// ---------------------------------------------------------------------------------------
// Creating a pupil

TEST(StudentCreation, OneBatchOfPupilEnrollmentAndAutomaticFees) {
  // Only mandatory active plans of this year for CM2 are charged. The draft, the CM1 plan, last
  // year's plan and the optional canteen never appear. Of the two registration plans, only the one
  // matching the type is charged.
  const std::vector<RecordPtr> plans = {
      plan("registration", "registration", 15000),
      plan("re-registration", "re_registration", 10000),
      plan("tuition", "tuition", 0,
           {{"totalAmount", nullptr}, {"items", {{{"amount", 60000}}, {{"amount", 40000}}}}}),
      plan("canteen", "extra", 25000, {{"mandatory", false}}),
      plan("uniform", "extra", 8000),
      plan("draft-tuition", "tuition", 90000, {{"status", "draft"}}),
      plan("cm1-tuition", "tuition", 80000, {{"classIds", {"c-cm1"}}}),
      plan("last-year", "tuition", 70000, {{"schoolYearId", "y-2025"}}),
  };
  struct Case {
    const char* type;
    std::vector<std::string> assigned;
    const char* storedType;
  };
  // The tuition plan has no total, so its amount is the sum of its items, 60000 + 40000 = 100000.
  // An empty type is stored and charged as a registration.
  const std::vector<Case> cases = {
      {"registration", {"registration=15000", "tuition=100000", "uniform=8000"}, "registration"},
      {"re_registration",
       {"re-registration=10000", "tuition=100000", "uniform=8000"},
       "re_registration"},
      {"", {"registration=15000", "tuition=100000", "uniform=8000"}, "registration"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.type);
    // A fresh generator with the same seed for each type.
    SeededRandomForTest random(7);
    const StudentChanges planned =
        planStudentCreation(viewOf(plans), kSchool, kYear, creationForm("c-cm2", test.type),
                            kSecretariat, kDates, random);
    // The pupil comes first, then the enrollment, then one assignment per charged plan.
    ASSERT_EQ(planned.changes.size(), 2 + test.assigned.size());
    const Json& student = planned.changes[0].data;
    EXPECT_EQ(planned.changes[0].entityType, "student");
    EXPECT_EQ(student["lastName"], "Bello");
    EXPECT_EQ(student["birthDate"], nullptr);
    EXPECT_EQ(student["status"], "active");
    EXPECT_EQ(student["guardianRelationship"], "Mère");
    const Json& enrolled = planned.changes[1].data;
    EXPECT_EQ(enrolled["studentId"], planned.id);
    EXPECT_EQ(enrolled["schoolYearId"], kYear);
    EXPECT_EQ(enrolled["classId"], "c-cm2");
    EXPECT_EQ(enrolled["enrolledOn"], kDates.today);
    EXPECT_EQ(enrolled["enrollmentType"], test.storedType);
    EXPECT_EQ(enrolled["status"], "active");
    EXPECT_EQ(assignedPlans(planned.changes), test.assigned);
    for (const RecordChange& change : planned.changes) {
      if (change.entityType != "student_fee_assignment") continue;
      // Each fee points to the new enrollment and the new pupil, both ids drawn by the planner.
      EXPECT_EQ(change.data["enrollmentId"], planned.changes[1].entityId);
      EXPECT_EQ(change.data["studentId"], planned.id);
    }
  }
}

TEST(StudentCreation, MatriculeIsKeptOrGeneratedAndMayBeEmptiedLater) {
  SeededRandomForTest random(3);
  StudentForm form = creationForm();
  // A blank matricule is generated: MAT-, the year from kDates, then six hexadecimal digits from
  // the seeded generator.
  form.matricule = "  ";
  const StudentChanges created =
      planStudentCreation(viewOf({}), kSchool, kYear, form, kSecretariat, kDates, random);
  const std::string generated = created.changes[0].data["matricule"];
  EXPECT_TRUE(std::regex_match(generated, std::regex("MAT-2026-[0-9A-F]{6}"))) << generated;

  // A given matricule is kept, trimmed.
  form.matricule = " 2026-CM2-014 ";
  EXPECT_EQ(planStudentCreation(viewOf({}), kSchool, kYear, form, kSecretariat, kDates, random)
                .changes[0]
                .data["matricule"],
            "2026-CM2-014");

  // Emptied on the edit form, it stays empty; the fields the form does not know are kept.
  const ReadView view =
      viewOf({pupil("s-1", "Bello", "Aïcha", {{"matricule", generated}, {"importBatch", "b-7"}})});
  // The edit form is filled from the stored pupil.
  StudentForm edit = studentFormData(view, kSchool, "s-1");
  EXPECT_EQ(edit.matricule, generated);
  edit.matricule = "";
  const StudentChanges saved = planStudentProfileSave(view, kSchool, edit, kSecretariat);
  EXPECT_EQ(saved.changes[0].data["matricule"], "");
  EXPECT_EQ(saved.changes[0].data["importBatch"], "b-7");

  // The form's statuses only: archiving goes through its own rights.
  const ReadView graduated = viewOf({pupil("s-2", "Dossou", "Koffi", {{"status", "graduated"}})});
  // Each pair is the asked status and the one stored. Inactive is taken. Archived cannot be set
  // from the form, so graduated stays, and an empty status keeps it too.
  for (const auto& [asked, stored] : std::vector<std::pair<std::string, std::string>>{
           {"inactive", "inactive"}, {"archived", "graduated"}, {"", "graduated"}}) {
    StudentForm status = studentFormData(graduated, kSchool, "s-2");
    status.status = asked;
    EXPECT_EQ(
        planStudentProfileSave(graduated, kSchool, status, kSecretariat).changes[0].data["status"],
        stored)
        << asked;
  }
}

TEST(StudentChanges, RightsScopeAndMissingRecordsAreRefusedFirst) {
  const ReadView view =
      viewOf({pupil("s-1", "Bello", "Aïcha"), pupil("s-2", "Dossou", "Koffi"),
              enrollment("e-1", "s-1", "c-cm2"), enrollment("e-2", "s-2", "c-6e")});
  // Limited to gp-prim: CM1 and CM2 are within reach, 6e is not.
  const auto primaryOnly = post("administration", {"students.write", "enrollments.write"},
                                std::vector<std::string>{"gp-prim"});
  // Read access only, so creating is refused.
  const auto readOnly = post("administration", {"students.read"});
  // Can edit pupils but not enrollments, so withdrawing and adding to a class are refused.
  const auto noEnrollments = post("administration", {"students.read", "students.write"});
  SeededRandomForTest random(5);
  // The same refusal for every missing right; sections, unknown records and missing input have
  // their own messages.
  const std::string refusal(kDirectionAuthorizationMessage);
  struct Case {
    const char* name;
    std::function<void()> plan;
    std::string message;
  };
  StudentForm form = creationForm();
  const std::vector<Case> cases = {
      {"creating without students.write",
       [&] { planStudentCreation(view, kSchool, kYear, form, readOnly, kDates, random); }, refusal},
      {"creating in a class of another section",
       [&] {
         // 6e is under gp-sec, outside primaryOnly's sections.
         planStudentCreation(view, kSchool, kYear, creationForm("c-6e"), primaryOnly, kDates,
                             random);
       },
       std::string(kOutsideSections)},
      {"creating in an unknown class",
       [&] {
         planStudentCreation(view, kSchool, kYear, creationForm("c-x"), kSecretariat, kDates,
                             random);
       },
       "Classe introuvable."},
      {"withdrawing without enrollments.write",
       [&] { planEnrollmentWithdrawal(view, "e-1", "", "", noEnrollments, kDates); }, refusal},
      {"withdrawing a pupil of another section",
       [&] { planEnrollmentWithdrawal(view, "e-2", "", "Départ", primaryOnly, kDates); },
       std::string(kOutsideSections)},
      {"withdrawing an unknown enrollment",
       [&] { planEnrollmentWithdrawal(view, "e-9", "", "", kSecretariat, kDates); },
       "Inscription introuvable."},
      {"adding from the class file without enrollments.write",
       [&] {
         // Adding from the class file needs enrollments.write.
         planClassAssignment(view, kSchool, kYear, "s-2", "c-cm1", "2026-10-01",
                             ClassChangeOrigin::kClassFile, noEnrollments, random);
       },
       refusal},
      {"moving a pupil out of another section",
       [&] {
         // s-2 sits in 6e, so moving him out is refused even toward CM1, which the post reaches.
         planClassAssignment(view, kSchool, kYear, "s-2", "c-cm1", "2026-10-01",
                             ClassChangeOrigin::kStudentFile, primaryOnly, random);
       },
       std::string(kOutsideSections)},
      {"a class change without class",
       [&] {
         // A class id made of spaces counts as none.
         planClassAssignment(view, kSchool, kYear, "s-1", " ", "2026-10-01",
                             ClassChangeOrigin::kStudentFile, kSecretariat, random);
       },
       "Sélectionnez la nouvelle classe."},
      {"a class change without date",
       [&] {
         planClassAssignment(view, kSchool, kYear, "s-1", "c-cm1", "",
                             ClassChangeOrigin::kStudentFile, kSecretariat, random);
       },
       "La date du changement est obligatoire."},
      {"archiving outside the Direction",
       [&] { planStudentsArchive(view, kSchool, {"s-1"}, kSecretariat); }, refusal},
      {"deleting outside the Direction",
       [&] { planStudentDeletion(view, kSchool, "s-1", kSecretariat); }, refusal},
      {"deleting an unknown pupil", [&] { planStudentDeletion(view, kSchool, "s-9", kDirection); },
       "Élève introuvable."},
      {"changing the type outside the Direction",
       [&] {
         // kSecretariat holds enrollments.write and is still refused the type change.
         planEnrollmentTypeChange(view, kSchool, kYear, "s-1", "re_registration", kSecretariat,
                                  random);
       },
       refusal},
      {"saving the profile of an unknown pupil",
       [&] {
         // An edit form, without enrollment, naming a pupil absent from the view.
         StudentForm edit = creationForm();
         edit.enrollment.reset();
         edit.id = "s-9";
         planStudentProfileSave(view, kSchool, edit, kSecretariat);
       },
       "Élève introuvable."},
      {"a photo of the wrong type",
       [&] {
         // The photo is checked by its media type, the same rule as photoRefusal.
         planStudentPhotoSave(view, kSchool, "s-1", {"a.gif", "image/gif", "GIF89a"}, kSecretariat);
       },
       "La photo doit être au format JPG, PNG ou WebP."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(outcome(test.plan), test.message);
  }
}

// ---------------------------------------------------------------------------------------
// Enrollment operations

TEST(EnrollmentChanges, TypeChangeIsRefusedAfterAPaymentElseOneBatch) {
  // The pupil is registered, with the registration and tuition fees already assigned to e-1.
  const std::vector<RecordPtr> records = {
      pupil("s-1", "Bello", "Aïcha"),
      enrollment("e-1", "s-1", "c-cm2", "active", kYear, {{"enrollmentType", "registration"}}),
      plan("registration", "registration", 15000),
      plan("re-registration", "re_registration", 10000),
      plan("tuition", "tuition", 100000),
      assignment("a-reg", "s-1", "registration", 15000),
      assignment("a-tuition", "s-1", "tuition", 100000),
  };
  SeededRandomForTest random(9);
  struct Case {
    const char* name;
    std::vector<RecordPtr> extra;
    const char* type;
    const char* outcome;
  };
  const std::vector<Case> cases = {
      {"no type", {}, "", "Sélectionnez un type d’inscription."},
      {"already that type", {}, "registration", "planned"},
      {"a posted payment",
       {make("payment", "pay-1",
             {{"studentId", "s-1"},
              {"schoolYearId", kYear},
              {"amount", 5000},
              {"status", "posted"}})},
       "re_registration",
       "Le type ne peut plus être changé après un paiement. La Direction doit d’abord "
       "régulariser la transaction."},
      {"a cancelled payment only",
       {make("payment", "pay-1",
             {{"studentId", "s-1"},
              {"schoolYearId", kYear},
              {"amount", 5000},
              {"status", "cancelled"}})},
       "re_registration",
       "planned"},
  };
  // No type is refused first. The current type is accepted. A posted payment of the pupil's year
  // blocks the change, while a cancelled one does not.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<RecordPtr> all = records;
    all.insert(all.end(), test.extra.begin(), test.extra.end());
    EXPECT_EQ(outcome([&] {
                planEnrollmentTypeChange(viewOf(all), kSchool, kYear, "s-1", test.type, kDirection,
                                         random);
              }),
              test.outcome);
  }
  // Asking for the type the enrollment already has plans nothing.
  EXPECT_TRUE(planEnrollmentTypeChange(viewOf(records), kSchool, kYear, "s-1", "registration",
                                       kDirection, random)
                  .changes.empty());

  // Three changes: the enrollment's new type, the registration fee cancelled and the
  // re-registration fee assigned. Tuition does not depend on the type and is left alone.
  const StudentChanges changed = planEnrollmentTypeChange(viewOf(records), kSchool, kYear, "s-1",
                                                          "re_registration", kDirection, random);
  ASSERT_EQ(changed.changes.size(), 3u);
  EXPECT_EQ(changed.changes[0].entityId, "e-1");
  EXPECT_EQ(changed.changes[0].data["enrollmentType"], "re_registration");
  const RecordChange* cancelled = changeOf(changed.changes, "student_fee_assignment", "a-reg");
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->data["status"], "cancelled");
  EXPECT_FALSE(changeOf(changed.changes, "student_fee_assignment", "a-tuition"));
  EXPECT_EQ(assignedPlans(changed.changes), std::vector<std::string>{"re-registration=10000"});

  // Without an active enrollment of the year.
  EXPECT_EQ(outcome([&] {
              // The only enrollment of the year is withdrawn, which leaves none active.
              planEnrollmentTypeChange(viewOf({pupil("s-1", "Bello", "Aïcha"),
                                               enrollment("e-1", "s-1", "c-cm2", "withdrawn")}),
                                       kSchool, kYear, "s-1", "re_registration", kDirection,
                                       random);
            }),
            "Aucune inscription active pour cette année.");
}

TEST(EnrollmentChanges, ClassChangeKeepsTheFormerClassAndMovesTheFees) {
  // s-1 is in CM1 this year with two fees on e-1; s-2 only has a completed enrollment from last
  // year.
  const std::vector<RecordPtr> records = {
      pupil("s-1", "Bello", "Aïcha"),
      pupil("s-2", "Dossou", "Koffi"),
      enrollment("e-old", "s-2", "c-cm1", "completed", "y-2025"),
      enrollment("e-1", "s-1", "c-cm1", "active", kYear, {{"enrollmentType", "registration"}}),
      plan("registration", "registration", 15000),
      plan("re-registration", "re_registration", 10000),
      plan("cm1-tuition", "tuition", 80000, {{"classIds", {"c-cm1"}}}),
      assignment("a-reg", "s-1", "registration", 15000, "e-1"),
      assignment("a-cm1", "s-1", "cm1-tuition", 80000, "e-1"),
  };
  SeededRandomForTest random(11);
  const ReadView view = viewOf(records);

  // Moving to CM2 withdraws e-1 on the change date with a fixed reason and opens a registration in
  // CM2.
  const StudentChanges moved =
      planClassAssignment(view, kSchool, kYear, "s-1", "c-cm2", "2026-11-02",
                          ClassChangeOrigin::kStudentFile, kSecretariat, random);
  const RecordChange* closed = changeOf(moved.changes, "student_enrollment", "e-1");
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->data["status"], "withdrawn");
  EXPECT_EQ(closed->data["endedOn"], "2026-11-02");
  EXPECT_EQ(closed->data["exitReason"], "Changement de classe");
  const RecordChange* opened = changeOf(moved.changes, "student_enrollment", moved.id);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->data["classId"], "c-cm2");
  EXPECT_EQ(opened->data["enrollmentType"], "registration");
  EXPECT_EQ(opened->data["enrolledOn"], "2026-11-02");
  // Both fees follow to the new enrollment and stay active, the CM1 tuition included.
  for (const char* fee : {"a-reg", "a-cm1"}) {
    const RecordChange* followed = changeOf(moved.changes, "student_fee_assignment", fee);
    ASSERT_TRUE(followed) << fee;
    EXPECT_EQ(followed->data["enrollmentId"], moved.id);
    EXPECT_EQ(followed->data["status"], "active");
  }

  // Same class: only the date.
  const StudentChanges redated =
      planClassAssignment(view, kSchool, kYear, "s-1", "c-cm1", "2026-09-20",
                          ClassChangeOrigin::kStudentFile, kSecretariat, random);
  // One change to e-1 itself, whose id is returned instead of a new one.
  ASSERT_EQ(redated.changes.size(), 1u);
  EXPECT_EQ(redated.id, "e-1");
  EXPECT_EQ(redated.changes[0].data["enrolledOn"], "2026-09-20");
  EXPECT_EQ(redated.changes[0].data["status"], "active");

  // Last year's pupil added from the class file: a re-registration with its fees.
  const StudentChanges added =
      planClassAssignment(view, kSchool, kYear, "s-2", "c-cm1", "2026-10-01",
                          ClassChangeOrigin::kClassFile, kSecretariat, random);
  // s-2's only other enrollment is in an earlier year, hence re_registration.
  const RecordChange* enrolled = changeOf(added.changes, "student_enrollment", added.id);
  ASSERT_TRUE(enrolled);
  EXPECT_EQ(enrolled->data["enrollmentType"], "re_registration");
  // The registration and re-registration plans are for CM2 only, so CM1 brings just its tuition.
  EXPECT_EQ(assignedPlans(added.changes), std::vector<std::string>{"cm1-tuition=80000"});
}

TEST(EnrollmentChanges, WithdrawalArchiveAndDeletion) {
  const std::vector<RecordPtr> records = {
      pupil("s-1", "Bello", "Aïcha"),
      enrollment("e-1", "s-1", "c-cm2"),
      assignment("a-1", "s-1", "tuition", 100000),
      make("receipt_print", "r-1", {{"studentId", "s-1"}}),
      make("student_observation", "o-1", {{"studentId", "s-1"}}),
      pupil("s-2", "Dossou", "Koffi"),
      enrollment("e-2", "s-2", "c-cm2"),
  };
  // An empty date falls back to kDates.today, and the reason is trimmed.
  const StudentChanges withdrawn =
      planEnrollmentWithdrawal(viewOf(records), "e-1", "", " Déménagement ", kSecretariat, kDates);
  ASSERT_EQ(withdrawn.changes.size(), 1u);
  EXPECT_EQ(withdrawn.changes[0].data["status"], "withdrawn");
  EXPECT_EQ(withdrawn.changes[0].data["endedOn"], kDates.today);
  EXPECT_EQ(withdrawn.changes[0].data["exitReason"], "Déménagement");
  // The change carries the enrollment's other data too, not only the members that changed.
  EXPECT_EQ(withdrawn.changes[0].data["studentId"], "s-1");

  // An unknown id is skipped, not refused, so two changes remain, each with the pupil's whole
  // data.
  const StudentChanges archived =
      planStudentsArchive(viewOf(records), kSchool, {"s-1", "inconnu", "s-2"}, kDirection);
  ASSERT_EQ(archived.changes.size(), 2u);
  EXPECT_EQ(archived.changes[1].entityId, "s-2");
  EXPECT_EQ(archived.changes[1].data["status"], "archived");
  EXPECT_EQ(archived.changes[1].data["lastName"], "Dossou");

  // The deletes in their order, the pupil last.
  const StudentChanges deleted = planStudentDeletion(viewOf(records), kSchool, "s-1", kDirection);
  std::vector<std::string> order;
  for (const RecordChange& change : deleted.changes) {
    EXPECT_EQ(change.operation, "delete");
    order.push_back(change.entityType + ":" + change.entityId);
  }
  // Dependents are deleted before the pupil: receipts, observations, fees, then enrollments; s-2's
  // records are untouched.
  EXPECT_EQ(order, (std::vector<std::string>{"receipt_print:r-1", "student_observation:o-1",
                                             "student_fee_assignment:a-1", "student_enrollment:e-1",
                                             "student:s-1"}));

  struct Case {
    std::vector<RecordPtr> history;
    const char* message;
  };
  // History blocks deletion, reported for the first kind found among payments, grades and
  // documents. Payments count even when cancelled, and documents of another pupil do not count.
  const std::vector<Case> refusals = {
      {{make("payment", "p-1", {{"studentId", "s-1"}, {"status", "cancelled"}}),
        make("payment", "p-2", {{"studentId", "s-1"}}),
        make("grade_entry", "g-1", {{"studentId", "s-1"}})},
       "Suppression impossible : 2 paiement(s) enregistré(s). Archivez plutôt cet élève."},
      {{make("grade_entry", "g-1", {{"studentId", "s-1"}}),
        make("student_document", "d-1", {{"studentId", "s-1"}})},
       "Suppression impossible : 1 note(s) saisie(s). Archivez plutôt cet élève."},
      {{make("student_document", "d-1", {{"studentId", "s-1"}}),
        make("student_document", "d-2", {{"studentId", "s-1"}}),
        make("student_document", "d-3", {{"studentId", "s-2"}})},
       "Suppression impossible : 2 document(s) au dossier. Archivez plutôt cet élève."},
  };
  for (const Case& test : refusals) {
    std::vector<RecordPtr> all = records;
    all.insert(all.end(), test.history.begin(), test.history.end());
    EXPECT_EQ(outcome([&] { planStudentDeletion(viewOf(all), kSchool, "s-1", kDirection); }),
              test.message);
  }

  // The wording is singular or plural depending on the count.
  EXPECT_EQ(archiveConfirmation(1).message,
            "1 dossier sera retiré du registre actif. Les informations, paiements et historiques "
            "seront conservés.");
  EXPECT_EQ(archiveConfirmation(3).message,
            "3 dossiers seront retirés du registre actif. Les informations, paiements et "
            "historiques seront conservés.");
}

// ---------------------------------------------------------------------------------------
// The register and the file

TEST(StudentRegister, YearClassSearchArchivesAndPaging) {
  // One pupil per rule: a withdrawn enrollment, an archived pupil, a 6e pupil with a photo, and
  // one enrolled last year only; then 25 CM2 pupils to fill two pages.
  std::vector<RecordPtr> records = {
      pupil("s-withdrawn", "Adjovi", "Marc"),
      enrollment("e-w", "s-withdrawn", "c-cm2", "withdrawn"),
      pupil("s-archived", "Agossou", "Léa", {{"status", "archived"}}),
      enrollment("e-a", "s-archived", "c-cm2"),
      pupil("s-other", "Bello", "Aïcha",
            {{"gender", "other"},
             {"matricule", "MAT-1"},
             {"guardianPhone", "97 11 22 33"},
             {"photoDataUrl", "data:image/png;base64,iVBORw0KGgo="}}),
      enrollment("e-o", "s-other", "c-6e"),
      pupil("s-last-year", "Chabi", "Ines"),
      enrollment("e-l", "s-last-year", "c-cm2", "active", "y-2025"),
  };
  for (int i = 0; i < 25; ++i) {
    const std::string id = "s-" + std::to_string(i);
    records.push_back(pupil(id, "Élève", std::to_string(i), {{"gender", "male"}}));
    records.push_back(enrollment("e-" + std::to_string(i), id, "c-cm2"));
  }
  const ReadView view = viewOf(records);

  // The withdrawn pupil is out of the year's register but keeps his file.
  const auto ids = [](const std::vector<StudentRegisterRow>& rows) {
    std::vector<std::string> listed;
    for (const StudentRegisterRow& row : rows) listed.push_back(row.id);
    return listed;
  };
  // The withdrawn and last-year pupils have no counted enrollment this year and are gone; the
  // archived pupil stays here, unlike in the paged list below.
  const std::vector<std::string> all = ids(listRemoteStudents(view, kSchool, kYear, "", ""));
  EXPECT_EQ(std::count(all.begin(), all.end(), "s-withdrawn"), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "s-last-year"), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "s-archived"), 1);
  // The withdrawn pupil's file still opens, with no current enrollment.
  const std::optional<StudentWorkspace> kept =
      getRemoteStudentWorkspace(view, kSchool, "s-withdrawn", kYear, "", kSecretariat);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->current);
  ASSERT_EQ(kept->enrollments.size(), 1u);
  // The file lists the withdrawn enrollment with its stored status.
  EXPECT_EQ(kept->enrollments[0].status, "withdrawn");

  struct Case {
    const char* name;
    ListQuery query;
    size_t total;
    std::vector<std::string> firstIds;
  };
  const std::vector<Case> cases = {
      {"first page", {.page = 1, .pageSize = 20}, 26, {"s-other", "s-0"}},
      {"last page", {.page = 2, .pageSize = 20}, 26, {"s-19", "s-20"}},
      {"by matricule", {.search = "mat-1"}, 1, {"s-other"}},
      {"by guardian phone", {.search = "11 22"}, 1, {"s-other"}},
      {"accents ignored", {.search = "eleve 2"}, 6, {"s-2", "s-20"}},
      {"class filter", {.filters = {{"classId", "c-6e"}}}, 1, {"s-other"}},
      {"archived left out", {.search = "Agossou"}, 0, {}},
  };
  // 26 pupils are listed: s-other, then s-0 to s-24 in record order, with the archived one left
  // out, so page 2 of 20 opens on s-19. "eleve 2" finds s-2 and s-20 to s-24, six in all, so
  // accents and case are ignored.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const StudentRegisterPage page = queryStudentsList(view, kSchool, kYear, test.query);
    EXPECT_EQ(page.slice.total, test.total);
    const std::vector<std::string> listed = ids(page.rows);
    for (size_t i = 0; i < test.firstIds.size(); ++i) {
      ASSERT_LT(i, listed.size());
      EXPECT_EQ(listed[i], test.firstIds[i]);
    }
  }

  // "other" reads "Non renseigné" in the register, its export and the file.
  const StudentRegisterPage page =
      queryStudentsList(view, kSchool, kYear, {.filters = {{"classId", "c-6e"}}});
  // The only 6e pupil, handed out through toJson.
  const Json row = toJson(page.rows.at(0));
  EXPECT_EQ(row["gender_label"], "Non renseigné");
  EXPECT_EQ(row["class_name"], "6e");
  EXPECT_EQ(row["birth_date"], nullptr);
  // The register reads its rows without the photos; a row handed out carries its pupil's.
  EXPECT_EQ(row["photo_storage_key"], "data:image/png;base64,iVBORw0KGgo=");
  EXPECT_EQ(row["photo_media_type"], "image/png");
  EXPECT_EQ(listRemoteStudents(view, kSchool, kYear, "mat-1", "").at(0).photoMediaType,
            "image/png");
  // A pupil without a photo sends null.
  EXPECT_EQ(toJson(queryStudentsList(view, kSchool, kYear, {.search = "eleve 2"})
                       .rows.at(0))["photo_storage_key"],
            nullptr);
  const std::vector<Json> exported =
      studentsListExportRows(view, kSchool, kYear, {.filters = {{"classId", "c-6e"}}});
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0]["gender"], "Non renseigné");
  // Through enrollmentStatusLabel, an active enrollment reads "En cours".
  EXPECT_EQ(exported[0]["enrollment_status"], "En cours");
  EXPECT_EQ(exported[0]["status"], "Actif");
  // The tenth column, index 9, is the guardian's relationship.
  EXPECT_EQ(studentsExportColumns().size(), 17u);
  EXPECT_EQ(studentsExportColumns()[9].label, "Lien avec l’élève");
  const std::optional<StudentWorkspace> file =
      getRemoteStudentWorkspace(view, kSchool, "s-other", kYear, "", kSecretariat);
  ASSERT_TRUE(file);
  // The file's record uses the same gender label as the register.
  EXPECT_EQ(toJson(*file)["record"]["gender_label"], "Non renseigné");
}

TEST(StudentFile, AccountEnrollmentsSectionsAndTheAverageSeam) {
  const std::vector<RecordPtr> records = {
      pupil("s-1", "Bello", "Aïcha"),
      enrollment("e-old", "s-1", "c-cm1", "completed", "y-2025"),
      enrollment("e-1", "s-1", "c-cm2"),
      plan("registration", "registration", 15000),
      plan("tuition", "tuition", 100000),
      plan("canteen", "extra", 25000, {{"mandatory", false}}),
      make("payment", "pay-1",
           {{"studentId", "s-1"},
            {"schoolYearId", kYear},
            {"amount", 40000},
            {"receiptNumber", "R-0001"},
            {"paidOn", "2026-09-20"}}),
      make("payment", "pay-2",
           {{"studentId", "s-1"},
            {"schoolYearId", kYear},
            {"amount", 9000},
            {"status", "cancelled"}}),
      make("bulletin_run", "run-1",
           {{"schoolYearId", kYear},
            {"status", "completed"},
            {"completedAt", "2026-12-20"},
            {"snapshots", {{{"id", "snap-1"}, {"studentId", "s-1"}}}}}),
  };
  // Without assignments, the class's plans tell what is expected, optional extras left out.
  std::optional<StudentWorkspace> file =
      getRemoteStudentWorkspace(viewOf(records), kSchool, "s-1", kYear, "", kSecretariat);
  // Expected from the CM2 plans: 15000 + 100000 = 115000. The 9000 payment is listed but
  // cancelled, so 40000 is paid and the balance is 75000.
  ASSERT_TRUE(file);
  EXPECT_EQ(file->expectedAmount, 115000);
  EXPECT_EQ(file->paidAmount, 40000);
  EXPECT_EQ(file->payments.size(), 2u);
  ASSERT_EQ(file->enrollments.size(), 2u);
  // enrollments[1] is e-1: it is untyped and e-old is in an earlier year, so it reads
  // re_registration.
  EXPECT_EQ(file->enrollments[1].enrollmentType, "re_registration");
  EXPECT_EQ(file->current->className, "CM2");
  ASSERT_EQ(file->bulletins.size(), 1u);
  // A bulletin is the completed run's snapshot for this pupil, listed under the snapshot's id.
  EXPECT_EQ(file->bulletins[0].id, "snap-1");
  Json json = toJson(*file);
  EXPECT_EQ(json["record"]["balance"], 75000);
  // Without grades there is no average, and its label says so.
  EXPECT_EQ(json["record"]["average"], nullptr);
  EXPECT_EQ(json["record"]["average_label"], "Non calculée");
  EXPECT_EQ(json["record"]["enrollment_type"], "re_registration");
  // results is an empty array rather than null.
  EXPECT_EQ(json["results"], Json::array());

  // With assignments, their amounts; a cancelled one is listed but not charged.
  std::vector<RecordPtr> assigned = records;
  assigned.push_back(assignment("a-1", "s-1", "tuition", 90000, "e-1"));
  assigned.push_back(make("student_fee_assignment", "a-2",
                          {{"studentId", "s-1"},
                           {"schoolYearId", kYear},
                           {"feePlanId", "registration"},
                           {"assignedAmount", 15000},
                           {"status", "cancelled"}}));
  file = getRemoteStudentWorkspace(viewOf(assigned), kSchool, "s-1", kYear, "", kSecretariat);
  // Assignments replace the plans: only the active 90000 counts, and the cancelled assignment is
  // listed without charge.
  EXPECT_EQ(file->expectedAmount, 90000);
  ASSERT_EQ(file->fees.size(), 2u);
  EXPECT_EQ(file->fees[1].status, "cancelled");

  // A post of the secondary section does not open a primary pupil's file.
  EXPECT_FALSE(getRemoteStudentWorkspace(
      viewOf(records), kSchool, "s-1", kYear, "",
      post("administration", {"students.read"}, std::vector<std::string>{"gp-sec"})));
  // An unknown pupil has no file.
  EXPECT_FALSE(getRemoteStudentWorkspace(viewOf(records), kSchool, "s-9", kYear, "", kSecretariat));
}

// ---------------------------------------------------------------------------------------
// Two devices against the real service

struct Device : DeviceForTest {
  Device(const std::string& baseUrl, const std::string& name)
      : DeviceForTest(baseUrl, freshFolder(name), /*removeFolder=*/true) {}
  // Emptied before use, so a folder left by an earlier run with the same process id does not leak
  // into this one; the pid and name keep concurrent runs and the two devices apart.
  static fs::path freshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("vantrel-students-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder);
    return folder;
  }
};

TEST(StudentsTwoDevices, APupilTravelsWithHisFeesAndSectionsBoundTheSecretariat) {
  // A real service on loopback, shared by both devices.
  LoopbackServiceForTest service;
  Device office(service.baseUrl(), "office");
  // The office account creates the school and acts through its initial Direction post.
  office.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", "motdepasse-sûr"});
  const std::string schoolId =
      office.schools.createSchool("Complexe scolaire Les Palmiers", "Cotonou", "Bénin");
  office.schools.openRemoteSchool(office.choiceOf(schoolId));
  const std::string direction = office.postId("Direction initiale");
  office.posts.selectPostRole("direction", direction, "");
  office.posts.savePost({.id = direction,
                         .label = "Direction initiale",
                         .holderName = "Aïcha HOUNKPÈ",
                         .roleId = "role-direction",
                         .pin = "2580"});
  const auto data = [&](Json fields) {
    fields["schoolId"] = schoolId;
    return fields;
  };
  // Two sections, one year, a class in each section, and two plans: registration for both classes
  // and CM2 tuition for class-A only.
  office.store.mutate({
      {"grading_profile", "gp-A", "upsert", data({{"name", "Primaire"}})},
      {"grading_profile", "gp-B", "upsert", data({{"name", "Secondaire général"}})},
      {"school_year", "y-1", "upsert",
       data({{"name", "2026 – 2027"}, {"startsOn", "2026-09-01"}, {"status", "active"}})},
      {"class", "class-A", "upsert",
       data({{"name", "CM2"}, {"gradingProfileId", "gp-A"}, {"schoolYearId", "y-1"}})},
      {"class", "class-B", "upsert",
       data({{"name", "6e"}, {"gradingProfileId", "gp-B"}, {"schoolYearId", "y-1"}})},
      {"fee_plan", "plan-reg", "upsert",
       data({{"name", "Inscription"},
             {"kind", "registration"},
             {"status", "active"},
             {"schoolYearId", "y-1"},
             {"classIds", {"class-A", "class-B"}},
             {"totalAmount", 15000}})},
      {"fee_plan", "plan-cm2", "upsert",
       data({{"name", "Scolarité CM2"},
             {"kind", "tuition"},
             {"status", "active"},
             {"schoolYearId", "y-1"},
             {"classIds", {"class-A"}},
             {"totalAmount", 120000}})},
  });
  PostForm secretariatForm;
  secretariatForm.label = "Secrétariat";
  secretariatForm.holderName = "Mme ADJOVI";
  secretariatForm.roleId = "role-administration";
  // The secretariat sees gp-A only, so class-A but not class-B.
  secretariatForm.sectionIds = {"gp-A"};
  const std::string secretariat = office.posts.savePost(secretariatForm);

  const auto form = [](const std::string& last, const std::string& classId) {
    StudentForm created = creationForm(classId);
    created.lastName = last;
    return created;
  };
  // Both pupils are created by the Direction, one per section; flushPending then sends them to the
  // service.
  const std::string aicha = createStudent(office.store, office.session.activePost(), "y-1",
                                          form("Bello", "class-A"), kDates, office.random);
  const std::string koffi = createStudent(office.store, office.session.activePost(), "y-1",
                                          form("Dossou", "class-B"), kDates, office.random);
  office.store.flushPending();

  // A second device on the same account, acting as the secretariat.
  Device desk(service.baseUrl(), "desk");
  desk.account.loginWeb("direction@ecole.bj", "motdepasse-sûr");
  desk.schools.openRemoteSchool(desk.choiceOf(schoolId));
  desk.posts.refreshPostChoices();
  desk.posts.selectPostRole("administration", secretariat, "");
  const std::optional<ActivePostContext> acting = desk.session.activePost();
  // The post must arrive with its sections for the view to be narrowed.
  ASSERT_TRUE(acting && acting->sectionIds);

  // The pupil of the primary section came with his fees; the other one is out of sight.
  const ReadView seen = desk.store.readView();
  const std::vector<StudentRegisterRow> rows = listRemoteStudents(seen, schoolId, "y-1", "", "");
  ASSERT_EQ(rows.size(), 1u);
  // Only the class-A pupil is listed, with his class name.
  EXPECT_EQ(rows[0].id, aicha);
  EXPECT_EQ(rows[0].className, "CM2");
  std::vector<std::string> charged;
  // Every fee assignment in view belongs to the visible pupil; the plan ids are sorted so the
  // check does not depend on record order.
  for (const RecordPtr& fee : seen.records("student_fee_assignment")) {
    EXPECT_EQ(dataText(*fee, {"studentId"}), aicha);
    charged.push_back(dataText(*fee, {"feePlanId"}));
  }
  std::sort(charged.begin(), charged.end());
  EXPECT_EQ(charged, (std::vector<std::string>{"plan-cm2", "plan-reg"}));
  const std::optional<StudentWorkspace> file =
      getRemoteStudentWorkspace(seen, schoolId, aicha, "y-1", "", acting);
  ASSERT_TRUE(file);
  // 15000 registration + 120000 CM2 tuition = 135000.
  EXPECT_EQ(file->expectedAmount, 135000);
  EXPECT_FALSE(getRemoteStudentWorkspace(seen, schoolId, koffi, "y-1", "", acting));

  // Withdrawing the secondary pupil is refused, whatever the post's view shows of him.
  std::string koffiEnrollment;
  // The enrollment id is read from the office, whose view holds both pupils.
  for (const RecordPtr& record : office.store.records("student_enrollment")) {
    if (dataText(*record, {"studentId"}) == koffi) koffiEnrollment = record->entityId();
  }
  // From the desk the enrollment is out of view and reads as not found; planned against the
  // office's full view with the same post, the section rule refuses it.
  EXPECT_EQ(messageOf([&] {
              withdrawRemoteEnrollment(desk.store, acting, koffiEnrollment, "", "", kDates);
            }),
            "Inscription introuvable.");
  EXPECT_EQ(messageOf([&] {
              planEnrollmentWithdrawal(office.store.readView(), koffiEnrollment, "", "", acting,
                                       kDates);
            }),
            kOutsideSections);
  // Neither refusal queued any change on the desk.
  EXPECT_EQ(desk.store.counters().pending, 0);

  // The secretariat withdraws its own pupil; the office sees it after a sync.
  withdrawRemoteEnrollment(desk.store, acting, file->current->id, "2026-11-30", "Départ", kDates);
  desk.store.flushPending();
  office.store.flushPending();
  EXPECT_EQ(office.data("student_enrollment", file->current->id)["status"], "withdrawn");
  EXPECT_EQ(office.data("student_enrollment", koffiEnrollment)["status"], "active");
}

}  // namespace students_test
}  // namespace vantrel
