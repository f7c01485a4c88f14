/*
 * Builds the teacher writes, saving from the form and archiving with a reason, and applies them to
 * the workspace store. Each planner checks permissions first, then the input, then that a named
 * teacher exists, and refuses on the first failure before producing any change. It returns one
 * whole-record upsert. The remote operations plan against the store's current read view and call
 * mutate only afterwards.
 */
#include "teaching/teacher_changes.h"

#include "access/guards.h"
#include "access/permissions.h"
#include "grading/stored_values.h"
#include "support/text.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

Json trimmedTextOrNull(const std::string& text) {
  return nullableText(trimmed(text));
}

}  // namespace

PlannedChanges planTeacherSave(const ReadView& view, std::string_view schoolId,
                               const TeacherForm& form,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random) {
  requirePermission(acting, kTeachersWrite);
  // Status is trimmed and a blank one becomes "active": "  leave " is stored as "leave", "   " as
  // "active".
  const std::string status =
      trimmed(form.employmentStatus).empty() ? "active" : trimmed(form.employmentStatus);
  // Tested on the trimmed status and before the form rules, so a post lacking archives.execute is
  // refused on permission even when the form also has errors.
  if (status == kArchivedStatus) requirePermission(acting, kArchivesExecute);
  const std::vector<std::string> messages = validateTeacherForm(form);
  // Only the first failed rule is raised, in the validator's order (first name before last name,
  // and so on).
  if (!messages.empty()) refuseTeaching(messages.front());

  const std::string givenId = trimmed(form.id);
  RecordPtr stored;
  // A blank or all-space id means a new teacher. A non-blank id must name a stored teacher;
  // otherwise the save is refused as not_found instead of creating a record under that id.
  if (!givenId.empty()) {
    stored = view.record(kTeacherRecord, givenId);
    if (!stored) refuseTeaching("Enseignant introuvable.", "not_found");
  }
  PlannedChanges planned;
  // The random source is drawn from only for a new teacher, so an edit keeps its id.
  planned.id = givenId.empty() ? newUuid(random) : givenId;
  const std::string type =
      trimmed(form.employmentType).empty() ? "permanent" : trimmed(form.employmentType);

  // Starting from the stored data keeps the fields this form does not write, such as the
  // archiveReason set by planTeacherArchive.
  Json data = storedTeachingData(stored);
  overwrite(data, "id", planned.id);
  overwrite(data, "schoolId", std::string(schoolId));
  overwrite(data, "matricule", trimmed(form.matricule));
  overwrite(data, "firstName", trimmed(form.firstName));
  overwrite(data, "lastName", trimmed(form.lastName));
  overwrite(data, "birthPlace", trimmed(form.birthPlace));
  overwrite(data, "phone", trimmed(form.phone));
  overwrite(data, "email", trimmed(form.email));
  overwrite(data, "address", trimmed(form.address));
  overwrite(data, "emergencyPhone", trimmed(form.emergencyPhone));
  // These six fields become null when blank after trimming, while the text fields above are stored
  // as trimmed, possibly empty, strings.
  overwrite(data, "educationLevel", trimmedTextOrNull(form.educationLevel));
  overwrite(data, "gender", trimmedTextOrNull(form.gender));
  overwrite(data, "birthDate", trimmedTextOrNull(form.birthDate));
  overwrite(data, "primarySubjectId", trimmedTextOrNull(form.primarySubjectId));
  overwrite(data, "hiredOn", trimmedTextOrNull(form.hiredOn));
  overwrite(data, "leftOn", trimmedTextOrNull(form.leftOn));
  overwrite(data, "employmentStatus", status);
  overwrite(data, "employmentType", type);
  planned.changes.push_back(recordUpsert(kTeacherRecord, planned.id, std::move(data)));
  return planned;
}

std::vector<RecordChange> planTeacherArchive(const ReadView& view, std::string_view teacherId,
                                             const std::string& reason,
                                             const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kTeachersWrite);
  requirePermission(acting, kArchivesExecute);
  // The reason is checked before the lookup, so a blank reason is reported even for an unknown
  // teacher.
  if (trimmed(reason).empty()) refuseTeaching("Le motif est obligatoire.");
  const RecordPtr teacher = view.record(kTeacherRecord, teacherId);
  if (!teacher) refuseTeaching("Enseignant introuvable.", "not_found");
  Json data = teacher->parsedData();
  overwrite(data, "employmentStatus", std::string(kArchivedStatus));
  overwrite(data, "archiveReason", trimmed(reason));
  return {recordUpsert(kTeacherRecord, teacherId, std::move(data))};
}

std::string saveRemoteTeacher(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              const TeacherForm& form, RandomSource& random) {
  const std::string schoolId = teachingSchoolId(store);
  // If planning raises, mutate is never reached and nothing is written.
  PlannedChanges planned = planTeacherSave(store.readView(), schoolId, form, acting, random);
  store.mutate(planned.changes, "teachers");
  return planned.id;
}

void archiveRemoteTeacher(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                          std::string_view teacherId, const std::string& reason) {
  teachingSchoolId(store);
  store.mutate(planTeacherArchive(store.readView(), teacherId, reason, acting));
}

}  // namespace vantrel
