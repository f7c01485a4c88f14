/*
 * Turns a submitted incident form into a single upsert of a discipline event record, or refuses it
 * by throwing a UserError. The planner checks the right first, then the form's texts, then that
 * the pupil is in the post's school-life selection for the year. For a correction, it also checks
 * that the incident exists in this school and year and is not archived. Only then does it write
 * the fields over the stored data. The saver takes the school from the store, plans against the
 * store's current read view and passes the one change to mutate.
 */
#include "attendance/discipline_save.h"

#include <algorithm>

#include "access/guards.h"
#include "attendance/school_life_refusals.h"
#include "classes/class_records.h"
#include "classes/record_writes.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// Each check throws, so the first failure ends the checks. A form with both a bad date and a bad
// severity reports the date. Lengths are counted on the trimmed text, so surrounding blanks never
// count toward the 2000 or 100 limit.
void checkForm(const DisciplineEventInput& input) {
  if (!isIsoDate(trimmed(input.occurredOn)))
    refuseSchoolLife("La date du manquement est invalide.");
  if (!isSeverity(input.severity)) refuseSchoolLife("La gravité du manquement est invalide.");
  const std::string description = trimmed(input.description);
  if (description.empty()) refuseSchoolLife("La description du manquement est obligatoire.");
  if (characterCount(description) > 2000) {
    refuseSchoolLife("La description du manquement ne peut pas dépasser 2000 caractères.");
  }
  if (characterCount(trimmed(input.kind)) > 100) {
    refuseSchoolLife("Le type de manquement ne peut pas dépasser 100 caractères.");
  }
  if (characterCount(trimmed(input.resolution)) > 2000) {
    refuseSchoolLife("La résolution ne peut pas dépasser 2000 caractères.");
  }
}

}  // namespace

DisciplineChange planDisciplineEventSave(const ReadView& view, std::string_view schoolId,
                                         std::string_view yearId, const DisciplineEventInput& input,
                                         const std::optional<ActivePostContext>& acting,
                                         RandomSource& random) {
  requirePermission(acting, kDisciplineWrite);
  checkForm(input);
  const std::string studentId = trimmed(input.studentId);
  if (studentId.empty()) refuseSchoolLife("Sélectionnez un élève.");
  // The empty class id asks for the pupils of every class. Only active enrollments inside the
  // post's sections are listed, so a withdrawn pupil or one in another section ends as not found.
  const SchoolLifeSelection selection = schoolLifeSelection(view, schoolId, yearId, "", acting);
  const auto pupil = std::find_if(
      selection.pupils.begin(), selection.pupils.end(),
      [&studentId](const SchoolLifePupil& candidate) { return candidate.id == studentId; });
  if (pupil == selection.pupils.end()) refuseSchoolLife("Élève introuvable.", "not_found");

  DisciplineChange planned;
  Json data = Json::object();
  // Starting from the stored data keeps any field this form does not write, for example one
  // another device added. The fields below overwrite only their own keys.
  if (const std::string id = trimmed(input.id); !id.empty()) {
    const RecordPtr record = view.record(kDisciplineEventRecord, id);
    if (!record || !inSchool(*record, schoolId))
      refuseSchoolLife("Manquement introuvable.", "not_found");
    const DisciplineEventRecord stored = readDisciplineEvent(*record);
    if (stored.archived || stored.schoolYearId != yearId) {
      refuseSchoolLife("Manquement introuvable.", "not_found");
    }
    planned.id = id;
    data = storedDataOf(record);
  } else {
    planned.id = newUuid(random);
  }
  const std::string kind = trimmed(input.kind);
  const std::string resolution = trimmed(input.resolution);
  writeField(data, "id", planned.id);
  writeField(data, "schoolId", std::string(schoolId));
  writeField(data, "schoolYearId", std::string(yearId));
  // The enrollment and class come from the pupil's entry in the selection, not from the stored
  // incident. A correction therefore always records the pupil's current class of the year.
  writeField(data, "studentId", pupil->id);
  writeField(data, "enrollmentId", pupil->enrollmentId);
  writeField(data, "classId", pupil->classId);
  writeField(data, "occurredOn", trimmed(input.occurredOn));
  writeField(data, "kind", kind.empty() ? std::string(kDefaultIncidentKind) : kind);
  writeField(data, "severity", input.severity);
  writeField(data, "description", trimmed(input.description));
  writeField(data, "resolution", resolution.empty() ? Json(nullptr) : Json(resolution));
  planned.change = upsertRecord(kDisciplineEventRecord, planned.id, std::move(data));
  return planned;
}

std::string saveDisciplineEvent(WorkspaceStore& store,
                                const std::optional<ActivePostContext>& acting,
                                std::string_view yearId, const DisciplineEventInput& input,
                                RandomSource& random) {
  // The school comes from the store, not from the caller, so every school check in the planner
  // uses the open school.
  const std::string schoolId = openSchoolOf(store);
  DisciplineChange planned =
      planDisciplineEventSave(store.readView(), schoolId, yearId, input, acting, random);
  store.mutate({planned.change}, "discipline");
  return planned.id;
}

}  // namespace vantrel
