/*
 * Builds a whole offline school in memory from a seed and a SchoolSize: school, grading profile,
 * one year and its periods, a 15-subject catalog, 60 teachers and the fee plans, then for each
 * class its pupils with enrollments and fee assignments, and its courses with chapters, timetable
 * sessions, evaluations and one grade entry per pupil, then random payments. Every record goes
 * through Builder::add, which appends it to one vector that generateSchool wraps into a RecordSet
 * and a new OfflineState. Ids, versions, stamps, photo characters, scores and payment picks all
 * draw on the Builder's single random stream, so adding or reordering any draw changes every value
 * drawn after it.
 */
#include "school_generator.h"

#include <string>
#include <vector>

#include "support/clock.h"
#include "support/random.h"

namespace vantrel::bench {
namespace {

const char* kLastNames[] = {"ADJOVI", "HOUNKPÈ",      "DOSSOU", "AGBODJAN", "KPADONOU", "SOSSOU",
                            "ZINSOU", "AHOUANDJINOU", "GBÈDO",  "TOSSOU",   "HOUNSA",   "AKPLOGAN"};
const char* kFirstNames[] = {"Marc",       "Aïcha",  "Rachidatou", "Koffi",  "Édith",  "Séverin",
                             "Nafissatou", "Gérard", "Chimène",    "Ulrich", "Fifamè", "Noël"};
const char* kSubjects[] = {"Français", "Mathématiques",   "Anglais",      "Histoire-Géographie",
                           "SVT",      "Physique-Chimie", "Philosophie",  "EPS",
                           "Allemand", "Espagnol",        "Informatique", "Éducation civique",
                           "Économie", "Arts plastiques", "Musique"};
const char* kSubjectCodes[] = {"FR",  "MATH", "ANG", "HG",  "SVT", "PCT", "PHILO", "EPS",
                               "ALL", "ESP",  "INF", "ECM", "ECO", "AP",  "MUS"};
// A secondary school's levels, from the first class of the first cycle to the last year.
const char* kLevels[] = {"6e", "5e", "4e", "3e", "2nde", "1re", "Tle"};
const char* kChapterStatuses[] = {"completed", "completed", "in_progress", "planned", "skipped"};

// Holds the random stream and the records made so far; schoolId must be set before the first add,
// since every record copies it.
class Builder {
 public:
  explicit Builder(uint64_t seed) : random_(seed) {}

  std::string id() { return newUuid(random_); }
  // Packs four random bytes, first byte highest, into a 32-bit value and returns it modulo below,
  // giving 0 … below − 1; below must not be zero. For example, add's 1 + number(3) yields versions
  // 1 to 3.
  uint32_t number(uint32_t below) {
    uint8_t bytes[4];
    random_.fill(bytes, 4);
    return (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
            bytes[3]) %
           below;
  }
  // The fixed base, plus 0 to 199 whole days, plus an offset under one day of 86 400 000 ms, taken
  // as two draws in that order.
  std::string stamp() {
    return formatIsoTimestamp(1756684800000 + int64_t(number(200)) * 86400000 + number(86400000));
  }

  // One stamp serves as clientUpdatedAt and is copied into the data's createdAt and updatedAt
  // before the data is serialized; each record also gets a fresh lastMutationId.
  void add(const char* type, const std::string& entityId, Json data) {
    RecordFields record;
    record.schoolId = schoolId;
    record.entityType = type;
    record.entityId = entityId;
    record.version = 1 + number(3);
    record.clientUpdatedAt = stamp();
    data["createdAt"] = record.clientUpdatedAt;
    data["updatedAt"] = record.clientUpdatedAt;
    record.data = objectText(data);
    record.lastMutationId = id();
    records.push_back(makeRecord(record));
  }

  std::string schoolId;
  std::vector<RecordPtr> records;

 private:
  SeededRandomForTest random_;
};

// A photo as the creation form stores it: a 350 × 450 JPEG of some 30 kB, as a base64 data
// URL.
std::string photoDataUrl(Builder& b) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string url = "data:image/jpeg;base64,/9j/4AAQ";
  url.reserve(url.size() + 40000);
  // Each of the 40 000 characters after the fixed prefix is a separate number(64) draw, so one
  // photo takes 40 000 draws from the stream.
  for (int k = 0; k < 40000; ++k) url += kAlphabet[b.number(64)];
  return url;
}

// "07:00" for 7.
std::string clockTime(int hour) {
  return (hour < 10 ? "0" : "") + std::to_string(hour) + ":00";
}

}  // namespace

OfflineState generateSchool(const SchoolSize& size, uint64_t seed) {
  Builder b(seed);
  b.schoolId = b.id();
  const std::string yearId = b.id();
  const std::string profileId = b.id();
  b.add("school", b.schoolId,
        {{"name", "Complexe Scolaire Les Lauriers"},
         {"country", "Bénin"},
         {"city", "Cotonou"},
         {"currency", "XOF"},
         {"kind", "secondary"},
         {"phone", "+229 21 30 00 00"}});
  b.add("grading_profile", profileId,
        {{"name", "Secondaire général"},
         {"scale", 20},
         {"passMark", 10},
         {"decimals", 2},
         {"ranking", "competition"},
         {"rounding", "half_up"}});
  b.add("school_year", yearId,
        {{"label", "2026 – 2027"},
         {"startsOn", "2026-09-14"},
         {"endsOn", "2027-07-09"},
         {"status", "active"}});
  std::vector<std::string> periods;
  for (int p = 0; p < size.periods; ++p) {
    periods.push_back(b.id());
    b.add("period", periods.back(),
          {{"schoolYearId", yearId},
           {"gradingProfileId", profileId},
           {"label", "Trimestre " + std::to_string(p + 1)},
           {"position", p + 1},
           {"startsOn", "2026-09-14"},
           {"endsOn", "2026-12-18"},
           {"status", "open"}});
  }
  // The school's catalog: 15 subjects, of which each class takes the first coursesPerClass.
  std::vector<std::string> subjects;
  for (int s = 0; s < 15; ++s) {
    subjects.push_back(b.id());
    b.add("subject", subjects.back(),
          {{"name", kSubjects[s]},
           {"shortName", kSubjectCodes[s]},
           {"cycleScope", "Secondaire"},
           {"defaultScale", 20},
           {"defaultCoefficient", 1 + s % 4},
           {"color", "#0d8a7d"},
           {"status", "active"}});
  }
  std::vector<std::string> teachers;
  // The name pair is kLastNames[t % 12] with kFirstNames[t / 12], which is distinct for all 60
  // teachers. Teachers 0, 3, 6 … are female, 19, 39 and 59 are on leave, and 4, 9, 14 … are
  // vacation teachers.
  for (int t = 0; t < 60; ++t) {
    teachers.push_back(b.id());
    const char* lastName = kLastNames[t % 12];
    const char* firstName = kFirstNames[(t / 12) % 12];
    b.add("teacher", teachers.back(),
          {{"firstName", firstName},
           {"lastName", lastName},
           {"matricule", "ENS-" + std::to_string(100 + t)},
           {"gender", t % 3 ? "male" : "female"},
           {"educationLevel", "secondary"},
           {"primarySubjectId", subjects[t % 15]},
           {"phone", "+229 97 00 " + std::to_string(1000 + t)},
           {"email", "enseignant" + std::to_string(t) + "@lauriers.bj"},
           {"hiredOn", std::to_string(2005 + t % 20) + "-09-01"},
           {"employmentStatus", t % 20 == 19 ? "leave" : "active"},
           {"employmentType", t % 5 == 4 ? "vacation" : "permanent"}});
  }
  // The fee plans of the year, which every class pays: the registration or re-registration
  // fee by the pupil's enrollment type, the tuition in three instalments, and an optional
  // canteen nobody is charged automatically. The plans list the classes, filled in below.
  std::vector<std::string> classIds;
  // Class ids are drawn before any class record so that every fee plan can list them all; the
  // class loop below reuses classIds[c] instead of drawing again.
  for (int c = 0; c < size.classes; ++c) classIds.push_back(b.id());
  const std::string feePlanId = b.id();
  const std::string registrationPlanId = b.id();
  const std::string reRegistrationPlanId = b.id();
  const auto plan = [&](const std::string& id, const char* name, const char* kind, int amount,
                        Json installments, bool mandatory) {
    b.add("fee_plan", id,
          {{"schoolYearId", yearId},
           {"name", name},
           {"kind", kind},
           {"status", "active"},
           {"classIds", classIds},
           {"mandatory", mandatory},
           {"totalAmount", amount},
           {"installments", installments},
           {"items", Json::array({{{"id", id + ":item:0"},
                                   {"label", name},
                                   {"amount", amount},
                                   {"position", 1},
                                   {"installments", installments}}})}});
  };
  // The instalments, 60 000 + 45 000 + 45 000, make the plan's 150 000. The canteen plan's id is
  // drawn inline and kept nowhere, so no pupil is assigned to it.
  plan(feePlanId, "Scolarité", "tuition", 150000,
       Json::array({{{"label", "1re tranche"}, {"amount", 60000}, {"dueOn", "2026-10-15"}},
                    {{"label", "2e tranche"}, {"amount", 45000}, {"dueOn", "2027-01-15"}},
                    {{"label", "3e tranche"}, {"amount", 45000}, {"dueOn", "2027-04-15"}}}),
       true);
  plan(registrationPlanId, "Inscription", "registration", 15000, Json::array(), true);
  plan(reRegistrationPlanId, "Réinscription", "re_registration", 10000, Json::array(), true);
  plan(b.id(), "Cantine", "extra", 45000, Json::array(), false);

  // Integer division: 3 000 pupils over 50 classes gives 60 each, and any remainder is never
  // generated. size.classes must not be zero.
  const int perClass = size.students / size.classes;
  std::vector<std::string> enrollments;
  std::vector<std::string> studentIds;
  for (int c = 0; c < size.classes; ++c) {
    const std::string classId = classIds[c];
    // Class c takes level c % 7 and letter c / 7: c = 0 is "6e A" and c = 9 is "4e B". The first
    // four levels form the first cycle.
    b.add("class", classId,
          {{"schoolYearId", yearId},
           {"gradingProfileId", profileId},
           {"name", std::string(kLevels[c % 7]) + " " + char('A' + c / 7)},
           {"cycle", c % 7 < 4 ? "Premier cycle" : "Second cycle"},
           {"level", kLevels[c % 7]},
           {"groupKind", "class"},
           {"capacity", 60},
           {"mainTeacherId", teachers[c % 60]},
           {"tuitionAmount", 150000},
           {"status", "active"}});
    std::vector<std::string> classStudents;
    for (int s = 0; s < perClass; ++s) {
      const std::string studentId = b.id();
      // n numbers the pupil across the school. With 60 pupils a class, class 2's pupil 7 is n =
      // 127: a returning pupil (127 % 4 = 3), female, and without a photo (127 % 3 = 1).
      const int n = c * perClass + s;
      // One pupil in four came back from last year.
      const bool returning = n % 4 == 3;
      Json pupil = {
          {"lastName", kLastNames[n % 12]},
          {"firstName", kFirstNames[(n / 12) % 12]},
          {"matricule", "MAT-2026-" + std::to_string(100000 + n)},
          {"gender", n % 2 ? "female" : "male"},
          {"nationality", "Béninoise"},
          {"guardianLastName", kLastNames[(n + 5) % 12]},
          {"guardianFirstName", kFirstNames[(n + 3) % 12]},
          {"guardianRelationship", n % 3 ? "Mère" : "Père"},
          {"guardianPhone", "+229 96 " + std::to_string(100000 + n)},
          {"guardianEmail", "parent" + std::to_string(n) + "@lauriers.bj"},
          {"guardianOccupation", "Commerçante"},
      };
      if (n % 3 == 0) {
        pupil["photoDataUrl"] = photoDataUrl(b);
        pupil["photoMediaType"] = "image/jpeg";
        pupil["photoFileName"] = "eleve-" + std::to_string(n) + "-7x9.jpg";
      }
      // The second set of fields repeats lastName with the same value and adds the firstNames and
      // sex forms beside firstName and gender.
      pupil.update(
          Json{{"lastName", kLastNames[n % 12]},
               {"firstNames", kFirstNames[(n / 12) % 12]},
               {"fullName", std::string(kLastNames[n % 12]) + " " + kFirstNames[(n / 12) % 12]},
               {"sex", n % 2 ? "F" : "M"},
               {"birthDate", "2012-03-14"},
               {"birthPlace", "Porto-Novo"},
               {"educmasterNumber", std::to_string(2026000000 + n)},
               {"status", "active"},
               {"guardians", Json::array({{{"fullName", "Parent de l’élève"},
                                           {"phone", "+229 96 00 00 00"},
                                           {"relation", "père"}}})},
               {"address", "Quartier Akpakpa, maison " + std::to_string(n)}});
      b.add("student", studentId, pupil);
      const std::string enrollmentId = b.id();
      b.add("student_enrollment", enrollmentId,
            {{"studentId", studentId},
             {"classId", classId},
             {"schoolYearId", yearId},
             {"status", "active"},
             {"enrolledOn", "2026-09-14"},
             {"enrollmentType", returning ? "re_registration" : "registration"},
             {"kind", "new"}});
      // The first assignment matches its plan's total: re-registration at 10 000 for returning
      // pupils, registration at 15 000 otherwise; the second is tuition at 150 000.
      b.add("student_fee_assignment", b.id(),
            {{"studentId", studentId},
             {"enrollmentId", enrollmentId},
             {"feePlanId", returning ? reRegistrationPlanId : registrationPlanId},
             {"schoolYearId", yearId},
             {"assignedAmount", returning ? 10000 : 15000},
             {"status", "active"}});
      b.add("student_fee_assignment", b.id(),
            {{"studentId", studentId},
             {"enrollmentId", enrollmentId},
             {"feePlanId", feePlanId},
             {"schoolYearId", yearId},
             {"assignedAmount", 150000},
             {"discountAmount", 0},
             {"status", "active"}});
      classStudents.push_back(studentId);
      studentIds.push_back(studentId);
      enrollments.push_back(enrollmentId);
    }
    // Course k takes subjects[k], so coursesPerClass must not exceed 15. Coefficient and weekly
    // minutes cycle together: k = 5 gives coefficient 2 and 120 minutes.
    for (int k = 0; k < size.coursesPerClass; ++k) {
      const std::string courseId = b.id();
      b.add("course", courseId,
            {{"classId", classId},
             {"subjectId", subjects[k]},
             {"teacherId", teachers[(c + k) % 60]},
             {"coefficient", 1 + k % 4},
             {"weeklyMinutes", 60 * (1 + k % 4)},
             {"schoolYearId", yearId},
             {"status", "active"}});
      // Six chapters a course, and two sessions a week in the timetable.
      for (int h = 0; h < 6; ++h) {
        b.add("course_chapter", b.id(),
              {{"courseId", courseId},
               {"title", "Chapitre " + std::to_string(h + 1)},
               {"position", h + 1},
               {"status", kChapterStatuses[(c + k + h) % 5]}});
      }
      for (int w = 0; w < 2; ++w) {
        // The two sessions take slots 2k and 2k + 1 of a 30-slot week, five two-hour slots a day:
        // k = 3, w = 1 gives slot 7, weekday 2, 11:00 to 13:00. With at most 15 courses, one
        // class's slots never overlap.
        const int slot = (k * 2 + w) % 30;
        const int hour = 7 + slot % 5 * 2;  // 07:00, 09:00 … 15:00, two hours each
        b.add("timetable_session", b.id(),
              {{"schoolYearId", yearId},
               {"classId", classId},
               {"courseId", courseId},
               {"teacherId", nullptr},
               {"roomName", "Salle " + std::to_string(1 + c)},
               {"weekday", 1 + slot / 5},
               {"startsAt", clockTime(hour)},
               {"endsAt", clockTime(hour + 2)},
               {"status", "active"}});
      }
      // The first two evaluations of each period are labelled Interrogation and the rest Devoir.
      // Entries total classes × perClass × coursesPerClass × periods × evaluationsPerPeriod.
      for (int p = 0; p < size.periods; ++p) {
        for (int e = 0; e < size.evaluationsPerPeriod; ++e) {
          const std::string evaluationId = b.id();
          b.add("evaluation", evaluationId,
                {{"courseId", courseId},
                 {"classId", classId},
                 {"periodId", periods[p]},
                 {"schoolYearId", yearId},
                 {"label", e < 2 ? "Interrogation" : "Devoir"},
                 {"scale", 20},
                 {"heldOn", "2026-10-20"}});
          for (const auto& studentId : classStudents) {
            // number(2001) / 100 gives 0.00 to 20.00 in hundredths.
            b.add("grade_entry", b.id(),
                  {{"evaluationId", evaluationId},
                   {"studentId", studentId},
                   {"courseId", courseId},
                   {"classId", classId},
                   {"periodId", periods[p]},
                   {"schoolYearId", yearId},
                   {"score", double(b.number(2001)) / 100},
                   {"absent", false}});
          }
        }
      }
    }
  }
  // The pupil index s selects from studentIds and enrollments, which were filled in step. At least
  // one pupil must exist, since number(0) would take a remainder by zero. Amounts run from 5 000
  // to 60 000 in steps of 5 000.
  for (int p = 0; p < size.payments; ++p) {
    const size_t s = b.number(uint32_t(studentIds.size()));
    b.add("payment", b.id(),
          {{"studentId", studentIds[s]},
           {"enrollmentId", enrollments[s]},
           {"schoolYearId", yearId},
           {"amount", 5000 * (1 + b.number(12))},
           {"method", "cash"},
           {"receiptNumber", "R-2026-" + std::to_string(100000 + p)},
           {"paidOn", "2026-10-02"},
           {"allocations", Json::array({{{"installment", "1re tranche"}, {"amount", 5000}}})},
           {"recordedBy", "Comptabilité"}});
  }

  SystemClock clock;
  OfflineStateSeed seed_;
  // The cursor is the count of generated records, and the generated year is the selected one.
  seed_.cursor = int64_t(b.records.size());
  seed_.records = RecordSet::from(b.records);
  seed_.selectedYearId = yearId;
  return newOfflineState("bench-account", b.schoolId, seed_, clock);
}

}  // namespace vantrel::bench
