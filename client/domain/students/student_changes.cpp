/*
 * Plans and applies changes to pupil records: creation with a first enrollment and its automatic
 * fees, profile and photo saves, class changes, enrollment type changes, withdrawal, archiving and
 * deletion. Each plan function checks permissions and input against a ReadView and returns a
 * StudentChanges, an id plus a list of RecordChange upserts or deletes, without writing anything.
 * Refusals are thrown as UserError with a code. Each function taking a WorkspaceStore reads the
 * store's view, calls the matching plan and passes the whole list to mutate under a label, so a
 * refused plan writes nothing.
 */
#include "students/student_changes.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "access/guards.h"
#include "classes/class_records.h"
#include "classes/record_writes.h"
#include "finance/fee_assignments.h"
#include "finance/fee_plan_records.h"
#include "records/accessors.h"
#include "support/calendar_date.h"
#include "support/crypto.h"
#include "support/text.h"
#include "support/user_error.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

constexpr std::string_view kStudentDocumentRecord = "student_document";
constexpr std::string_view kGradeEntryRecord = "grade_entry";
constexpr std::string_view kReceiptPrintRecord = "receipt_print";
constexpr std::string_view kObservationRecord = "student_observation";
constexpr std::string_view kClassChangeReason = "Changement de classe";

// Every refusal in this file goes through here. The code defaults to "invalid".
[[noreturn]] void refuse(std::string_view message, std::string_view code = "invalid") {
  throw UserError(std::string(message), std::string(code));
}

// Trims the id, and raises the same "not_found" refusal for a missing pupil as for a pupil of
// another school.
RecordPtr schoolStudent(const ReadView& view, std::string_view schoolId,
                        std::string_view studentId) {
  const RecordPtr record = view.record(kStudentRecord, trimmed(studentId));
  if (!record || !inSchool(*record, schoolId)) refuse(kStudentNotFound, "not_found");
  return record;
}

// A post limited to sections reaches only pupils of classes in them: the class must be one
// the view shows, of one of the post's sections.
void requireClassInSections(const ReadView& view, const std::optional<ActivePostContext>& acting,
                            std::string_view classId) {
  // No acting post, or a post without section limits, passes this check.
  if (!acting || !acting->sectionIds) return;
  const RecordPtr record = view.record(kClassRecord, classId);
  // The section of a class is its gradingProfileId. A class missing from the view reads as an
  // empty section.
  const std::string section = record ? dataText(*record, {"gradingProfileId"}) : "";
  const std::vector<std::string>& sections = *acting->sectionIds;
  if (std::find(sections.begin(), sections.end(), section) == sections.end()) {
    refuse(kOutsideSections, "outside_scope");
  }
}

// A class of the school's year that the view shows and that is not archived.
void requireYearClass(const ReadView& view, std::string_view schoolId, std::string_view yearId,
                      std::string_view classId) {
  const RecordPtr record = view.record(kClassRecord, classId);
  if (!record || !inSchool(*record, schoolId)) refuse("Classe introuvable.", "not_found");
  const ClassRecord read = readClass(*record);
  // A class of another year, or an archived one, is refused exactly like a missing class.
  if (read.schoolYearId != yearId || read.status == "archived") {
    refuse("Classe introuvable.", "not_found");
  }
}

std::string mediaTypeOf(const StudentPhoto& photo) {
  const std::string type = trimmed(photo.mediaType);
  // A blank media type becomes image/jpeg. The data URL and the stored media type both come from
  // here, so they always agree.
  return type.empty() ? "image/jpeg" : type;
}

std::string photoDataUrl(const StudentPhoto& photo) {
  // Example: type image/png gives "data:image/png;base64," followed by the base64 text of the
  // bytes.
  return "data:" + mediaTypeOf(photo) + ";base64," + base64Encode(photo.bytes);
}

void requirePhoto(const StudentPhoto& photo) {
  // photoRefusal gives a message for a photo it rejects by type or size. That message becomes the
  // refusal, with the default code.
  if (const std::optional<std::string> refusal =
          photoRefusal(photo.mediaType, photo.bytes.size())) {
    refuse(*refusal);
  }
}

void requireValidForm(const StudentForm& form) {
  const std::vector<std::string> messages = validateStudentForm(form);
  // Only the first validation message is reported.
  if (!messages.empty()) refuse(messages.front(), kInvalidStudentFormCode);
}

// Blank text becomes JSON null rather than an empty string. This is how a blank birth date is
// stored.
Json nullIfBlank(const std::string& text) {
  const std::string value = trimmed(text);
  return value.empty() ? Json(nullptr) : Json(value);
}

void writeGuardian(Json& data, const Guardian& guardian, bool second) {
  // Prefixes each field name, so the phone becomes "guardianPhone" for the first guardian and
  // "secondGuardianPhone" for the second.
  const auto key = [second](const char* field) {
    return std::string(second ? "secondGuardian" : "guardian") + field;
  };
  writeField(data, key("FirstName"), trimmed(guardian.firstName));
  writeField(data, key("LastName"), trimmed(guardian.lastName));
  // A blank relationship of the first guardian is stored as "Mère". The second guardian's
  // relationship stays as typed, even when blank.
  writeField(
      data, key("Relationship"),
      trimmed(guardian.relationship).empty() && !second ? "Mère" : trimmed(guardian.relationship));
  writeField(data, key("Phone"), trimmed(guardian.phone));
  writeField(data, key("AlternatePhone"), trimmed(guardian.alternatePhone));
  writeField(data, key("Email"), trimmed(guardian.email));
  writeField(data, key("Occupation"), trimmed(guardian.occupation));
}

// The identity and guardian fields of the forms, written over `data`.
void writeIdentity(Json& data, const StudentForm& form, const std::string& matricule) {
  writeField(data, "matricule", matricule);
  writeField(data, "educmasterNumber", trimmed(form.educmasterNumber));
  writeField(data, "firstName", trimmed(form.firstName));
  writeField(data, "lastName", trimmed(form.lastName));
  writeField(data, "gender", trimmed(form.gender));
  writeField(data, "birthDate", nullIfBlank(form.birthDate));
  writeField(data, "birthPlace", trimmed(form.birthPlace));
  writeField(data, "nationality", trimmed(form.nationality));
  writeField(data, "address", trimmed(form.address));
  // The forms offer "active" and "inactive"; archiving has rights of its own, and the statuses
  // that only arrive through synchronisation ("graduated", "transferred") stay as stored.
  const std::string status = trimmed(form.status);
  if (status == "active" || status == "inactive") {
    writeField(data, "status", status);
  } else if (fieldText(data, {"status"}).empty()) {
    writeField(data, "status", "active");
  }
  writeGuardian(data, form.guardian, false);
  writeGuardian(data, form.secondGuardian, true);
}

Json enrollmentData(std::string_view id, std::string_view schoolId, std::string_view yearId,
                    std::string_view studentId, std::string_view classId,
                    std::string_view enrolledOn, std::string_view type) {
  // Every enrollment built here starts active.
  return Json{{"id", std::string(id)},
              {"schoolId", std::string(schoolId)},
              {"schoolYearId", std::string(yearId)},
              {"studentId", std::string(studentId)},
              {"classId", std::string(classId)},
              {"enrolledOn", std::string(enrolledOn)},
              {"enrollmentType", std::string(type)},
              {"status", "active"}};
}

// Plans a delete, with an empty data object, for each record of `type` whose studentId is the
// pupil.
std::vector<RecordChange> deletesOf(const ReadView& view, std::string_view type,
                                    std::string_view studentId) {
  std::vector<RecordChange> deletes;
  for (const RecordPtr& record : view.records(type)) {
    if (dataText(*record, {"studentId"}) != studentId) continue;
    deletes.push_back(
        {std::string(type), std::string(record->entityId()), "delete", Json::object()});
  }
  return deletes;
}

// Counts each record of `type` the view returns whose studentId is the pupil. No status is
// checked, so cancelled records count too.
size_t countOf(const ReadView& view, std::string_view type, std::string_view studentId) {
  size_t count = 0;
  for (const RecordPtr& record : view.records(type)) {
    if (dataText(*record, {"studentId"}) == studentId) ++count;
  }
  return count;
}

}  // namespace

StudentDates studentDatesAt(int64_t nowMillis) {
  // floor rounds toward earlier days, so an instant before the epoch falls on its own UTC day
  // rather than the next one, as truncation would give.
  const auto day = std::chrono::floor<std::chrono::days>(
      std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(nowMillis)));
  return StudentDates{.today = formatIsoDate(day), .currentYear = utcYear(nowMillis)};
}

std::string generatedMatricule(int year, RandomSource& random) {
  // Only the first six characters of a new uuid are kept, upper-cased byte by byte. A prefix
  // "3f9a2c" gives "MAT-<year>-3F9A2C".
  std::string prefix = newUuid(random).substr(0, 6);
  for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "MAT-" + std::to_string(year) + "-" + prefix;
}

StudentChanges planStudentCreation(const ReadView& view, std::string_view schoolId,
                                   std::string_view yearId, const StudentForm& form,
                                   const std::optional<ActivePostContext>& acting,
                                   const StudentDates& dates, RandomSource& random) {
  // The permission is checked before anything in the form.
  requirePermission(acting, kStudentsWrite);
  StudentForm creation = form;
  // A creation always carries an enrollment; a form without one gets a default before it is
  // validated.
  if (!creation.enrollment) creation.enrollment = StudentForm::Enrollment{};
  requireValidForm(creation);
  if (creation.photo) requirePhoto(*creation.photo);
  const StudentForm::Enrollment& enrollment = *creation.enrollment;
  const std::string classId = trimmed(enrollment.classId);
  // The class must belong to this school and year, must not be archived, and must be in one of the
  // post's sections when the post is limited to sections.
  requireYearClass(view, schoolId, yearId, classId);
  requireClassInSections(view, acting, classId);

  StudentChanges planned;
  // Draws from `random` in this order: the pupil id, the matricule when none is typed, the
  // enrollment id, then whatever automaticFeeAssignments draws. A seeded source therefore gives
  // repeatable ids.
  planned.id = newUuid(random);
  const std::string matricule = trimmed(creation.matricule).empty()
                                    ? generatedMatricule(dates.currentYear, random)
                                    : trimmed(creation.matricule);
  // The record starts from only id and schoolId; writeIdentity adds the rest.
  Json student{{"id", planned.id}, {"schoolId", std::string(schoolId)}};
  writeIdentity(student, creation, matricule);
  if (creation.photo) {
    student["photoDataUrl"] = photoDataUrl(*creation.photo);
    student["photoMediaType"] = mediaTypeOf(*creation.photo);
    student["photoFileName"] = trimmed(creation.photo->fileName);
  } else {
    // Without a photo, the three photo fields are written as explicit nulls.
    student["photoDataUrl"] = nullptr;
    student["photoMediaType"] = nullptr;
    student["photoFileName"] = nullptr;
  }
  planned.changes.push_back(upsertRecord(kStudentRecord, planned.id, std::move(student)));

  const std::string enrollmentId = newUuid(random);
  // Any type other than the re-registration constant, blank included, is stored as a registration.
  const std::string type = trimmed(enrollment.enrollmentType) == kReRegistration
                               ? std::string(kReRegistration)
                               : std::string(kRegistration);
  const std::string enrolledOn =
      trimmed(enrollment.enrolledOn).empty() ? dates.today : trimmed(enrollment.enrolledOn);
  planned.changes.push_back(upsertRecord(
      kEnrollmentRecord, enrollmentId,
      enrollmentData(enrollmentId, schoolId, yearId, planned.id, classId, enrolledOn, type)));
  // The view does not hold the records planned above, so the fees learn of the new pupil and
  // enrollment only through EnrollmentCharge.
  for (RecordChange& change :
       automaticFeeAssignments(view,
                               EnrollmentCharge{std::string(schoolId), std::string(yearId),
                                                planned.id, enrollmentId, classId, type},
                               random)) {
    planned.changes.push_back(std::move(change));
  }
  return planned;
}

StudentChanges planStudentProfileSave(const ReadView& view, std::string_view schoolId,
                                      const StudentForm& form,
                                      const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kStudentsWrite);
  StudentForm edit = form;
  // The enrollment is dropped, so the form is validated as a profile alone and no enrollment
  // changes here.
  edit.enrollment.reset();
  requireValidForm(edit);
  const RecordPtr record = schoolStudent(view, schoolId, form.id);
  // Starts from the stored data, so fields the form does not cover, such as the photo, are kept.
  Json data = storedDataOf(record);
  // The trimmed matricule is written as typed; no new one is generated on save.
  writeIdentity(data, edit, trimmed(edit.matricule));
  StudentChanges planned;
  planned.id = std::string(record->entityId());
  planned.changes.push_back(upsertRecord(kStudentRecord, planned.id, std::move(data)));
  return planned;
}

StudentChanges planStudentPhotoSave(const ReadView& view, std::string_view schoolId,
                                    std::string_view studentId, const StudentPhoto& photo,
                                    const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kStudentsWrite);
  requirePhoto(photo);
  const RecordPtr record = schoolStudent(view, schoolId, studentId);
  Json data = storedDataOf(record);
  // Only the three photo fields change; the rest of the stored data is kept.
  writeField(data, "photoDataUrl", photoDataUrl(photo));
  writeField(data, "photoMediaType", mediaTypeOf(photo));
  writeField(data, "photoFileName", trimmed(photo.fileName));
  StudentChanges planned;
  planned.id = std::string(record->entityId());
  planned.changes.push_back(upsertRecord(kStudentRecord, planned.id, std::move(data)));
  return planned;
}

StudentChanges planClassAssignment(const ReadView& view, std::string_view schoolId,
                                   std::string_view yearId, std::string_view studentId,
                                   std::string_view classId, std::string_view enrolledOn,
                                   ClassChangeOrigin origin,
                                   const std::optional<ActivePostContext>& acting,
                                   RandomSource& random) {
  // From a class file the enrollments permission is required; from anywhere else, the students
  // permission.
  requirePermission(acting,
                    origin == ClassChangeOrigin::kClassFile ? kEnrollmentsWrite : kStudentsWrite);
  const std::string newClass = trimmed(classId);
  const std::string date = trimmed(enrolledOn);
  if (newClass.empty()) refuse("Sélectionnez la nouvelle classe.");
  if (date.empty()) refuse("La date du changement est obligatoire.");
  const RecordPtr student = schoolStudent(view, schoolId, studentId);
  const std::string pupil(student->entityId());
  requireYearClass(view, schoolId, yearId, newClass);
  requireClassInSections(view, acting, newClass);

  const auto enrollments = enrollmentsByStudent(view);
  const EnrollmentRecord* current = activeEnrollmentOf(*enrollments, pupil, yearId);
  StudentChanges planned;
  // The post must reach both classes: the one the pupil leaves and the one it joins.
  if (current) requireClassInSections(view, acting, current->classId);

  // Same class: only the enrollment date changes, and the returned id is the existing
  // enrollment's.
  if (current && current->classId == newClass) {
    Json data = storedDataOf(view.record(kEnrollmentRecord, current->id));
    writeField(data, "enrolledOn", date);
    planned.id = current->id;
    planned.changes.push_back(upsertRecord(kEnrollmentRecord, current->id, std::move(data)));
    return planned;
  }

  planned.id = newUuid(random);
  // No active enrollment this year. The placeholder record is only used to ask
  // effectiveEnrollmentType for the type; a new enrollment and its automatic fees are then
  // planned.
  if (!current) {
    EnrollmentRecord placed{.id = planned.id,
                            .schoolYearId = std::string(yearId),
                            .studentId = pupil,
                            .classId = newClass};
    const std::string type = effectiveEnrollmentType(view, placed);
    planned.changes.push_back(
        upsertRecord(kEnrollmentRecord, planned.id,
                     enrollmentData(planned.id, schoolId, yearId, pupil, newClass, date, type)));
    for (RecordChange& change :
         automaticFeeAssignments(view,
                                 EnrollmentCharge{std::string(schoolId), std::string(yearId), pupil,
                                                  planned.id, newClass, type},
                                 random)) {
      planned.changes.push_back(std::move(change));
    }
    return planned;
  }

  // The former class stays in the history as a closed enrollment; the new one carries on.
  Json closed = storedDataOf(view.record(kEnrollmentRecord, current->id));
  // The closed enrollment ends on the change date and records the class change as its exit reason.
  writeField(closed, "status", "withdrawn");
  writeField(closed, "endedOn", date);
  writeField(closed, "exitReason", std::string(kClassChangeReason));
  planned.changes.push_back(upsertRecord(kEnrollmentRecord, current->id, std::move(closed)));
  // The new enrollment keeps the effective type of the one it replaces.
  const std::string type = effectiveEnrollmentType(view, *current);
  planned.changes.push_back(
      upsertRecord(kEnrollmentRecord, planned.id,
                   enrollmentData(planned.id, schoolId, yearId, pupil, newClass, date, type)));
  // Active fee assignments of the closed enrollment are moved to the new one. Fees already set
  // follow the pupil and no new automatic fees are planned. Inactive assignments stay on the old
  // enrollment.
  for (const RecordPtr& record : view.records(kFeeAssignmentRecord)) {
    const FeeAssignmentRecord assignment = readFeeAssignment(*record);
    if (!assignment.active() || assignment.enrollmentId != current->id) continue;
    Json data = record->parsedData();
    writeField(data, "enrollmentId", planned.id);
    planned.changes.push_back(
        upsertRecord(kFeeAssignmentRecord, record->entityId(), std::move(data)));
  }
  return planned;
}

StudentChanges planEnrollmentTypeChange(const ReadView& view, std::string_view schoolId,
                                        std::string_view yearId, std::string_view studentId,
                                        std::string_view enrollmentType,
                                        const std::optional<ActivePostContext>& acting,
                                        RandomSource& random) {
  // Only a Direction post may change the type.
  requireDirection(acting);
  const std::string type = trimmed(enrollmentType);
  if (type != kRegistration && type != kReRegistration) {
    refuse("Sélectionnez un type d’inscription.");
  }
  const RecordPtr student = schoolStudent(view, schoolId, studentId);
  const std::string pupil(student->entityId());
  const auto enrollments = enrollmentsByStudent(view);
  const EnrollmentRecord* current = activeEnrollmentOf(*enrollments, pupil, yearId);
  // A pupil without an active enrollment this year has no type to change.
  if (!current) refuse("Aucune inscription active pour cette année.", "not_found");
  StudentChanges planned;
  planned.id = current->id;
  // An unchanged type plans nothing, and the function taking a store then skips mutate.
  if (effectiveEnrollmentType(view, *current) == type) return planned;
  // Once a payment is posted for the pupil in this year, the type can no longer change.
  if (hasPostedPaymentInYear(view, pupil, yearId)) {
    refuse(
        "Le type ne peut plus être changé après un paiement. La Direction doit d’abord "
        "régulariser la transaction.",
        "paid");
  }
  Json data = storedDataOf(view.record(kEnrollmentRecord, current->id));
  writeField(data, "enrollmentType", type);
  planned.changes.push_back(upsertRecord(kEnrollmentRecord, current->id, std::move(data)));
  // The fee changes are worked out from the old view with the new type passed in the charge.
  for (RecordChange& change :
       enrollmentTypeFeeChanges(view,
                                EnrollmentCharge{std::string(schoolId), std::string(yearId), pupil,
                                                 current->id, current->classId, type},
                                random)) {
    planned.changes.push_back(std::move(change));
  }
  return planned;
}

StudentChanges planEnrollmentWithdrawal(const ReadView& view, std::string_view enrollmentId,
                                        std::string_view endedOn, std::string_view reason,
                                        const std::optional<ActivePostContext>& acting,
                                        const StudentDates& dates) {
  requirePermission(acting, kEnrollmentsWrite);
  const RecordPtr record = view.record(kEnrollmentRecord, trimmed(enrollmentId));
  // The enrollment is looked up by its trimmed id.
  if (!record) refuse(kEnrollmentNotFound, "not_found");
  const EnrollmentRecord enrollment = readEnrollment(*record);
  requireClassInSections(view, acting, enrollment.classId);
  Json data = record->parsedData();
  writeField(data, "status", "withdrawn");
  // A blank end date takes today's date.
  writeField(data, "endedOn", trimmed(endedOn).empty() ? dates.today : trimmed(endedOn));
  writeField(data, "exitReason", trimmed(reason));
  StudentChanges planned;
  planned.id = enrollment.id;
  planned.changes.push_back(upsertRecord(kEnrollmentRecord, enrollment.id, std::move(data)));
  return planned;
}

StudentChanges planStudentsArchive(const ReadView& view, std::string_view schoolId,
                                   const std::vector<std::string>& studentIds,
                                   const std::optional<ActivePostContext>& acting) {
  // Archiving needs both the students write permission and the archives permission.
  requirePermission(acting, kStudentsWrite);
  requirePermission(acting, kArchivesExecute);
  StudentChanges planned;
  for (const std::string& id : studentIds) {
    const RecordPtr record = view.record(kStudentRecord, trimmed(id));
    // Unknown ids and pupils of another school are skipped, not refused, so the rest of a mixed
    // selection is still archived.
    if (!record || !inSchool(*record, schoolId)) continue;
    Json data = record->parsedData();
    writeField(data, "status", "archived");
    planned.changes.push_back(upsertRecord(kStudentRecord, record->entityId(), std::move(data)));
  }
  return planned;
}

StudentChanges planStudentDeletion(const ReadView& view, std::string_view schoolId,
                                   std::string_view studentId,
                                   const std::optional<ActivePostContext>& acting) {
  // Only a Direction post may delete.
  requireDirection(acting);
  const RecordPtr student = schoolStudent(view, schoolId, studentId);
  const std::string pupil(student->entityId());
  const auto refuseWith = [](size_t count, std::string_view what) {
    refuse("Suppression impossible : " + std::to_string(count) + " " + std::string(what) +
               ". Archivez plutôt cet élève.",
           "has_history");
  };
  // The checks run in this order and stop at the first nonzero count. Two payments and three
  // grades give "Suppression impossible : 2 paiement(s) enregistré(s). Archivez plutôt cet élève."
  // with code has_history.
  if (const size_t payments = countOf(view, kPaymentRecord, pupil)) {
    refuseWith(payments, "paiement(s) enregistré(s)");
  }
  if (const size_t grades = countOf(view, kGradeEntryRecord, pupil)) {
    refuseWith(grades, "note(s) saisie(s)");
  }
  if (const size_t documents = countOf(view, kStudentDocumentRecord, pupil)) {
    refuseWith(documents, "document(s) au dossier");
  }
  StudentChanges planned;
  planned.id = pupil;
  // Dependent records are deleted first, in this order with enrollments last, and the pupil record
  // after all of them.
  for (std::string_view type :
       {kReceiptPrintRecord, kObservationRecord, kFeeAssignmentRecord, kEnrollmentRecord}) {
    for (RecordChange& change : deletesOf(view, type, pupil)) {
      planned.changes.push_back(std::move(change));
    }
  }
  planned.changes.push_back({std::string(kStudentRecord), pupil, "delete", Json::object()});
  return planned;
}

// A count of 1 gives the singular sentence; any other count, zero included, gives the plural.
ArchiveConfirmation archiveConfirmation(size_t count) {
  const std::string n = std::to_string(count);
  return ArchiveConfirmation{
      .title = "Archiver les élèves sélectionnés ?",
      .message = (count == 1 ? n + " dossier sera retiré du registre actif."
                             : n + " dossiers seront retirés du registre actif.") +
                 " Les informations, paiements et historiques seront conservés.",
      .confirm = "Archiver les élèves"};
}

std::string deletionConfirmation(size_t count) {
  const std::string n = std::to_string(count);
  // The same singular rule as archiveConfirmation, followed by a fixed warning.
  return (count == 1 ? n + " dossier sélectionné." : n + " dossiers sélectionnés.") +
         " Réservé aux élèves créés par erreur : la suppression est refusée dès qu’il existe un "
         "paiement, une note ou un document. Action irréversible, propagée à tous les appareils.";
}

std::string createStudent(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                          std::string_view yearId, const StudentForm& form,
                          const StudentDates& dates, RandomSource& random) {
  const std::string schoolId = openSchoolOf(store);
  StudentChanges planned =
      planStudentCreation(store.readView(), schoolId, yearId, form, acting, dates, random);
  // The whole plan goes to one mutate under the "students" label.
  store.mutate(planned.changes, "students");
  return planned.id;
}

void saveRemoteStudentProfile(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              const StudentForm& form) {
  const std::string schoolId = openSchoolOf(store);
  store.mutate(planStudentProfileSave(store.readView(), schoolId, form, acting).changes,
               "student.profile");
}

void saveRemoteStudentPhoto(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view studentId, const StudentPhoto& photo) {
  const std::string schoolId = openSchoolOf(store);
  store.mutate(planStudentPhotoSave(store.readView(), schoolId, studentId, photo, acting).changes,
               "student.photo");
}

std::string assignRemoteStudentToClass(WorkspaceStore& store,
                                       const std::optional<ActivePostContext>& acting,
                                       std::string_view yearId, std::string_view studentId,
                                       std::string_view classId, std::string_view enrolledOn,
                                       ClassChangeOrigin origin, RandomSource& random) {
  const std::string schoolId = openSchoolOf(store);
  StudentChanges planned = planClassAssignment(store.readView(), schoolId, yearId, studentId,
                                               classId, enrolledOn, origin, acting, random);
  store.mutate(planned.changes, "students");
  return planned.id;
}

void changeRemoteStudentEnrollmentType(WorkspaceStore& store,
                                       const std::optional<ActivePostContext>& acting,
                                       std::string_view yearId, std::string_view studentId,
                                       std::string_view enrollmentType, RandomSource& random) {
  const std::string schoolId = openSchoolOf(store);
  StudentChanges planned = planEnrollmentTypeChange(store.readView(), schoolId, yearId, studentId,
                                                    enrollmentType, acting, random);
  // An unchanged type writes nothing.
  if (!planned.changes.empty()) store.mutate(planned.changes, "students");
}

void withdrawRemoteEnrollment(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              std::string_view enrollmentId, std::string_view endedOn,
                              std::string_view reason, const StudentDates& dates) {
  // The result is not used, since the withdrawal plan takes no school id.
  openSchoolOf(store);
  store.mutate(
      planEnrollmentWithdrawal(store.readView(), enrollmentId, endedOn, reason, acting, dates)
          .changes,
      "students");
}

void archiveRemoteStudents(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                           const std::vector<std::string>& studentIds) {
  const std::string schoolId = openSchoolOf(store);
  StudentChanges planned = planStudentsArchive(store.readView(), schoolId, studentIds, acting);
  // A selection where no pupil is found writes nothing.
  if (!planned.changes.empty()) store.mutate(planned.changes, "students");
}

void deleteRemoteStudentPermanently(WorkspaceStore& store,
                                    const std::optional<ActivePostContext>& acting,
                                    std::string_view studentId) {
  const std::string schoolId = openSchoolOf(store);
  store.mutate(planStudentDeletion(store.readView(), schoolId, studentId, acting).changes,
               "students");
}

// Each pupil is deleted in its own mutate, so a refusal keeps the earlier deletions and the loop
// moves on to the next id.
DeletionSummary deleteRemoteStudents(WorkspaceStore& store,
                                     const std::optional<ActivePostContext>& acting,
                                     const std::vector<std::string>& studentIds) {
  DeletionSummary summary;
  for (const std::string& id : studentIds) {
    try {
      deleteRemoteStudentPermanently(store, acting, id);
      summary.deleted.push_back(id);
    } catch (const UserError& error) {
      ++summary.refused;
      const std::string message = error.what();
      if (std::find(summary.messages.begin(), summary.messages.end(), message) ==
          summary.messages.end()) {
        summary.messages.push_back(message);
      }
    }
  }
  if (summary.refused > 0) {
    // Example: three deleted and two refused for the same reason give "3 supprimé(s) · 2 refusé(s)
    // : " followed by that one message. With no refusal, no text is set.
    summary.text = std::to_string(summary.deleted.size()) + " supprimé(s) · " +
                   std::to_string(summary.refused) +
                   " refusé(s) : " + joinedWith(summary.messages, " ");
  }
  return summary;
}

}  // namespace vantrel
