#pragma once
// Recording an incident, or correcting one: a pure planner that checks the acting post's
// right and the form, raises the first failed rule as a UserError (nothing written) and
// otherwise returns the incident's one change; the writer hands it to WorkspaceStore::mutate
// with the data-changed scope "discipline".

#include <optional>
#include <string>
#include <string_view>

#include "access/effective_permissions.h"
#include "attendance/discipline_register.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

struct DisciplineChange {
  std::string id;  // the incident's
  RecordChange change;
};

// Refusals in order: discipline.write; "La date du manquement est invalide." (not
// "yyyy-mm-dd"); "La gravité du manquement est invalide." (not "info", "warning", "serious");
// "La description du manquement est obligatoire." (blank once trimmed) and "La description du
// manquement ne peut pas dépasser 2000 caractères."; "Le type de manquement ne peut pas
// dépasser 100 caractères."; "La résolution ne peut pas dépasser 2000 caractères."; then
// "Sélectionnez un élève." without a pupil, "Élève introuvable." for a pupil without an active
// enrollment of the year in a class the post sees, and "Manquement introuvable." for an `id`
// that names no incident of the year the post sees (a correction never creates a record under
// an id the screen chose).
//
// The incident (its id, or a fresh UUID) keeps its stored data, with the school, year, pupil,
// his enrollment and class of the year, the date, the trimmed kind ("Manquement" when blank),
// the severity, the trimmed description and the trimmed resolution (null when blank) written
// over it.
DisciplineChange planDisciplineEventSave(const ReadView& view, std::string_view schoolId,
                                         std::string_view yearId, const DisciplineEventInput& input,
                                         const std::optional<ActivePostContext>& acting,
                                         RandomSource& random);

// Returns the incident's id.
std::string saveDisciplineEvent(WorkspaceStore& store,
                                const std::optional<ActivePostContext>& acting,
                                std::string_view yearId, const DisciplineEventInput& input,
                                RandomSource& random);

}  // namespace vantrel
