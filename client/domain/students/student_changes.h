#pragma once
// Every write of a pupil's record and enrollments. As in the classes area, each comes twice:
// a pure planner (plan…) that checks the acting post's rights, then the form, raises the
// first failed rule as a UserError and otherwise returns the records of one batch — nothing
// is written when it raises — and the operation without "plan", which plans against the
// workspace store's read view and hands the batch to WorkspaceStore::mutate with the
// data-changed scope the screens reload on. The store also refuses a record outside the
// acting post's sections.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "students/student_forms.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The changes of one write and the pupil (or enrollment) it is about.
struct StudentChanges {
  std::string id;
  std::vector<RecordChange> changes;
};

// The day and year the operations date their records by.
struct StudentDates {
  std::string today;  // "yyyy-mm-dd"
  int currentYear = 0;
};

// The day and year of the moment `nowMillis` (milliseconds since the epoch, UTC).
StudentDates studentDatesAt(int64_t nowMillis);

// A blank matricule's replacement: "MAT-<year>-" and the first six characters of a fresh
// random UUID in upper case ("MAT-2026-3F9A1C").
std::string generatedMatricule(int year, RandomSource& random);

// Creating a pupil (students.write): the first message of validateStudentForm (code
// kInvalidStudentFormCode), the photo checks, a class of the year the post sees; then one
// batch: the `student` (text fields trimmed, birth date null when blank, the matricule or a
// generated one, the photo as a data URL), its active `student_enrollment` in the year (the
// date, today by default; the type, "registration" by default) and the automatic fee
// assignments of that enrollment (finance/fee_assignments.h).
StudentChanges planStudentCreation(const ReadView& view, std::string_view schoolId,
                                   std::string_view yearId, const StudentForm& form,
                                   const std::optional<ActivePostContext>& acting,
                                   const StudentDates& dates, RandomSource& random);

// Saving the edit form (students.write): the form's checks, then kStudentNotFound for a
// pupil the post does not see; the identity and guardian fields written over the stored
// record, every other stored field kept. A matricule emptied stays empty.
StudentChanges planStudentProfileSave(const ReadView& view, std::string_view schoolId,
                                      const StudentForm& form,
                                      const std::optional<ActivePostContext>& acting);

// Saving a photo (students.write): the photo checks, kStudentNotFound; `photoDataUrl` (a
// base64 data URL with the media type, "image/jpeg" by default), `photoMediaType` and
// `photoFileName` written over the record.
StudentChanges planStudentPhotoSave(const ReadView& view, std::string_view schoolId,
                                    std::string_view studentId, const StudentPhoto& photo,
                                    const std::optional<ActivePostContext>& acting);

// Where a class change is asked from: the pupil's file (students.write) or the class file's
// "Ajouter un élève" (enrollments.write).
enum class ClassChangeOrigin { kStudentFile, kClassFile };

// Putting a pupil in a class of the year. Refusals in order: the right of the origin,
// "Sélectionnez la nouvelle classe.", "La date du changement est obligatoire.",
// kStudentNotFound, "Classe introuvable." (a class of the year the post sees, not archived),
// and, for a post limited to sections, a current class outside them (kOutsideSections).
//  - No active enrollment in the year: a new active enrollment in the class, its type the
//    effective one, and the automatic fee assignments of that enrollment.
//  - An active enrollment in the same class: its date rewritten.
//  - An active enrollment in another class: that enrollment is closed ("withdrawn", ended on
//    the change date, reason "Changement de classe") so that the history keeps the former
//    class, and a new active enrollment in the new class takes its type; the pupil's active
//    fee assignments of the closed enrollment follow the new one (their `enrollmentId`
//    rewritten; amounts and payment allocations untouched).
StudentChanges planClassAssignment(const ReadView& view, std::string_view schoolId,
                                   std::string_view yearId, std::string_view studentId,
                                   std::string_view classId, std::string_view enrolledOn,
                                   ClassChangeOrigin origin,
                                   const std::optional<ActivePostContext>& acting,
                                   RandomSource& random);

// Changing the enrollment type (the Direction alone): "Sélectionnez un type d’inscription.",
// "Aucune inscription active pour cette année.", nothing when the effective type is already
// the one asked, refused after a posted payment of the year; else the enrollment with its
// new type and the fee changes of finance/fee_assignments.h, in one batch.
StudentChanges planEnrollmentTypeChange(const ReadView& view, std::string_view schoolId,
                                        std::string_view yearId, std::string_view studentId,
                                        std::string_view enrollmentType,
                                        const std::optional<ActivePostContext>& acting,
                                        RandomSource& random);

// Withdrawing an enrollment (enrollments.write; the pupil's class inside the post's
// sections): kEnrollmentNotFound; else "withdrawn", ended on the given date (today when
// blank), with the reason.
StudentChanges planEnrollmentWithdrawal(const ReadView& view, std::string_view enrollmentId,
                                        std::string_view endedOn, std::string_view reason,
                                        const std::optional<ActivePostContext>& acting,
                                        const StudentDates& dates);

// Archiving pupils (students.write and archives.execute): each pupil the post sees becomes
// "archived"; unknown ids are passed over. Enrollments, payments and history stay.
StudentChanges planStudentsArchive(const ReadView& view, std::string_view schoolId,
                                   const std::vector<std::string>& studentIds,
                                   const std::optional<ActivePostContext>& acting);

// Deleting a pupil created by mistake (the Direction alone): kStudentNotFound; refused with a
// count when he has payments (any status), grade entries or documents; else the deletes of
// his receipt prints, observations, fee assignments and enrollments, in that order, then of
// the pupil.
StudentChanges planStudentDeletion(const ReadView& view, std::string_view schoolId,
                                   std::string_view studentId,
                                   const std::optional<ActivePostContext>& acting);

// The archive confirmation of n pupils: title, message and confirm button.
struct ArchiveConfirmation {
  std::string title;
  std::string message;
  std::string confirm;
};
ArchiveConfirmation archiveConfirmation(size_t count);
// The delete confirmation's message for n pupils.
std::string deletionConfirmation(size_t count);

// What deleting several pupils did: each one attempted, refusals counted.
struct DeletionSummary {
  std::vector<std::string> deleted;
  size_t refused = 0;
  std::vector<std::string> messages;  // distinct refusal messages, first seen first
  // "" when nothing was refused; else "<ok> supprimé(s) · <refused> refusé(s) : <messages>".
  std::string text;
};

// The operations on the store. Scopes: "students" for creation, archive and delete;
// "student.profile" after a profile save; "student.photo" after a photo; "students" after an
// enrollment change.
std::string createStudent(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                          std::string_view yearId, const StudentForm& form,
                          const StudentDates& dates, RandomSource& random);
void saveRemoteStudentProfile(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              const StudentForm& form);
void saveRemoteStudentPhoto(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view studentId, const StudentPhoto& photo);
// Returns the active enrollment's identifier.
std::string assignRemoteStudentToClass(WorkspaceStore& store,
                                       const std::optional<ActivePostContext>& acting,
                                       std::string_view yearId, std::string_view studentId,
                                       std::string_view classId, std::string_view enrolledOn,
                                       ClassChangeOrigin origin, RandomSource& random);
void changeRemoteStudentEnrollmentType(WorkspaceStore& store,
                                       const std::optional<ActivePostContext>& acting,
                                       std::string_view yearId, std::string_view studentId,
                                       std::string_view enrollmentType, RandomSource& random);
void withdrawRemoteEnrollment(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              std::string_view enrollmentId, std::string_view endedOn,
                              std::string_view reason, const StudentDates& dates);
void archiveRemoteStudents(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                           const std::vector<std::string>& studentIds);
void deleteRemoteStudentPermanently(WorkspaceStore& store,
                                    const std::optional<ActivePostContext>& acting,
                                    std::string_view studentId);
// Every pupil attempted; a refusal does not stop the others.
DeletionSummary deleteRemoteStudents(WorkspaceStore& store,
                                     const std::optional<ActivePostContext>& acting,
                                     const std::vector<std::string>& studentIds);

}  // namespace vantrel
