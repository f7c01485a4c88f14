/*
 * Builds the incident register and the incident form from the read view. Both calls check
 * discipline.read first. Each then takes the pupils the post sees from schoolLifeSelection and
 * joins them, through incidentsOf, with the year's unarchived incidents. The register keeps the
 * rows that match the search and lists the pupils as form choices. The form either starts a new
 * incident or looks up `eventId` among the same visible rows, so an incident the post cannot see
 * is reported as not found.
 */
#include "attendance/discipline_register.h"

#include <algorithm>
#include <unordered_map>

#include "access/guards.h"
#include "records/search.h"
#include "support/french_text.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// The incidents of the year whose pupil is among `pupils`, with his fields, in register order.
std::vector<DisciplineRow> incidentsOf(const ReadView& view, std::string_view yearId,
                                       const std::vector<SchoolLifePupil>& pupils) {
  // The keys are views into the ids in `pupils`, so `pupils` must outlive this map. For a repeated
  // id, emplace keeps the first pupil.
  std::unordered_map<std::string_view, const SchoolLifePupil*> byStudent;
  for (const SchoolLifePupil& pupil : pupils) byStudent.emplace(pupil.id, &pupil);
  std::vector<DisciplineRow> rows;
  for (const RecordPtr& record : view.records(kDisciplineEventRecord)) {
    const DisciplineEventRecord event = readDisciplineEvent(*record);
    if (event.archived || event.schoolYearId != yearId) continue;
    const auto found = byStudent.find(event.studentId);
    // Incidents of pupils outside the selection are dropped here. This is how the post's sections
    // and the class filter narrow the register.
    if (found == byStudent.end()) continue;
    const SchoolLifePupil& pupil = *found->second;
    rows.push_back({.id = event.id,
                    .version = event.version,
                    .studentId = pupil.id,
                    .enrollmentId = pupil.enrollmentId,
                    .classId = pupil.classId,
                    .className = pupil.className,
                    .fullName = pupil.fullName,
                    .matricule = pupil.matricule,
                    .occurredOn = event.occurredOn,
                    .kind = event.kind,
                    .severity = event.severity,
                    .severityLabel = severityLabel(event.severity),
                    .description = event.description,
                    .resolution = event.resolution,
                    .resolutionLabel = event.resolution.empty() ? "—" : event.resolution});
  }
  // Dates are compared as text, the latest first. Ties go by French name order, and the stable
  // sort keeps register order for equal names.
  std::stable_sort(rows.begin(), rows.end(), [](const DisciplineRow& a, const DisciplineRow& b) {
    if (a.occurredOn != b.occurredOn) return a.occurredOn > b.occurredOn;
    return compareFrench(a.fullName, b.fullName) < 0;
  });
  return rows;
}

}  // namespace

DisciplineRegister getDisciplineRegister(const ReadView& view, std::string_view schoolId,
                                         std::string_view yearId,
                                         const DisciplineRegisterQuery& query,
                                         const std::optional<ActivePostContext>& acting) {
  // The guard throws before anything is read, so a post without discipline.read gets no partial
  // result.
  requirePermission(acting, kDisciplineRead);
  SchoolLifeSelection selection =
      schoolLifeSelection(view, schoolId, yearId, query.classId, acting);
  DisciplineRegister result;
  result.canWrite = isPermissionAllowed(acting, kDisciplineWrite);
  result.severityChoices = severityChoices();
  // The range-for keeps the returned vector alive for the whole loop, so moving its rows out is
  // sound. The search covers the name, the class and the description.
  for (DisciplineRow& row : incidentsOf(view, yearId, selection.pupils)) {
    if (!matchesSearch({row.fullName, row.className, row.description}, query.search)) continue;
    result.rows.push_back(std::move(row));
  }
  result.countText = countText(result.rows.size(), "incident", "incidents");
  if (result.rows.empty()) result.emptyText = "Aucun manquement enregistré.";
  // Pupils are moved out only after incidentsOf has returned, because its map pointed into
  // `selection.pupils`.
  for (SchoolLifePupil& pupil : selection.pupils) {
    std::string label = pupil.fullName + " · " + pupil.className;
    result.students.push_back({std::move(pupil), std::move(label)});
  }
  result.classes = std::move(selection.classes);
  return result;
}

DisciplineForm disciplineForm(const ReadView& view, std::string_view schoolId,
                              std::string_view yearId, std::string_view eventId,
                              std::string_view today,
                              const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kDisciplineRead);
  DisciplineForm form;
  form.note = "Les informations restent visibles dans « Vie scolaire » du dossier.";
  form.readOnly = !isPermissionAllowed(acting, kDisciplineWrite);
  // An empty class id selects every class, so the form offers every pupil the post sees.
  const SchoolLifeSelection selection = schoolLifeSelection(view, schoolId, yearId, "", acting);
  // An id made only of spaces trims to "" and opens a new incident.
  const std::string id = trimmed(eventId);
  if (id.empty()) {
    form.title = "Nouveau manquement";
    form.submitLabel = "Ajouter le manquement";
    form.values.occurredOn = std::string(today);
    form.values.kind = std::string(kDefaultIncidentKind);
    // Without any visible pupil, studentId stays "".
    if (!selection.pupils.empty()) form.values.studentId = selection.pupils.front().id;
    return form;
  }
  // The lookup searches only visible, unarchived incidents of this year. An id from another year,
  // section or school therefore ends in "Manquement introuvable."
  const std::vector<DisciplineRow> rows = incidentsOf(view, yearId, selection.pupils);
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&id](const DisciplineRow& row) { return row.id == id; });
  if (found == rows.end()) throw UserError("Manquement introuvable.", "not_found");
  form.title = "Modifier le manquement";
  form.submitLabel = "Enregistrer la correction";
  form.correcting = true;
  form.values = {.id = found->id,
                 .studentId = found->studentId,
                 .occurredOn = found->occurredOn,
                 .kind = found->kind,
                 .severity = found->severity,
                 .description = found->description,
                 .resolution = found->resolution};
  return form;
}

}  // namespace vantrel
