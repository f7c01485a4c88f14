#pragma once
// The class form's save when the class's tuition changes. The class form carries the class's
// tuition amount and instalments; when the user changes them (planClassSave's `tuition`), the
// class is written together with its tariff, through the same operation as the tariff screen
// (class_tariffs_save.h): the class's current configuration with its tuition line replaced by
// the form's, the other lines kept as they are, and the class record first in the batch. The
// tariff's checks apply (fees.write, an open year, archives.execute to replace a plan pupils
// are assigned to), and a tuition that pupils are already charged asks its confirmation
// ("Appliquer la nouvelle scolarité ?") until the save is repeated with
// `applyTuitionChangeToStudents`. A save that leaves the tuition alone writes the class alone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "classes/class_changes.h"
#include "classes/class_forms.h"
#include "finance/class_tariffs_save.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The records of a class save, or the question to ask first (then `changes` is empty).
struct ClassFormSaveChanges {
  std::string classId;
  std::vector<RecordChange> changes;
  std::optional<TuitionChangeConfirmation> confirmation;
};

// planClassSave's checks and records; with a tuition change, then planClassTariffSave's over
// the class's configuration carrying the form's tuition (label kept, "Scolarité" for a class
// without tuition plan).
ClassFormSaveChanges planClassFormSave(const ReadView& view, std::string_view schoolId,
                                       std::string_view yearId, const ClassForm& form,
                                       const std::optional<ActivePostContext>& acting,
                                       bool applyTuitionChangeToStudents, RandomSource& random);

struct ClassSaveResult {
  std::string classId;  // "" when the confirmation is asked
  std::optional<TuitionChangeConfirmation> confirmation;
};

// Plans against the store's view and writes the batch with one mutation, or answers the
// confirmation and writes nothing.
ClassSaveResult saveRemoteClass(WorkspaceStore& store,
                                const std::optional<ActivePostContext>& acting,
                                std::string_view yearId, const ClassForm& form,
                                bool applyTuitionChangeToStudents, RandomSource& random);

}  // namespace vantrel
