#pragma once
// Saving a class's tariff: the submitted configuration is compared with the class's active
// plans, each changed charge is rewritten or versioned within its tariff family, and the
// pupils' fee assignments are made, replaced or archived so that past payments are never
// rewritten. The class tariff screen and the class form (when a class's tuition changes, see
// tuition_change.h) both save through here, with the same checks and the same answer.
//
// As in the other areas, a pure planner (planClassTariffSave) raises the first failed rule as
// a UserError and returns the records of one batch — nothing is written when it raises — and
// saveRemoteClassTariffConfiguration plans against the workspace store's read view and hands
// the batch to WorkspaceStore::mutate.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "finance/class_tariffs.h"
#include "finance/optional_fees.h"  // kActiveSchoolChanged
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kTariffYearLocked =
    "Les tarifs ne peuvent pas être modifiés pour cette année scolaire.";
inline constexpr std::string_view kTariffClassInaccessible =
    "Cette classe n’est pas accessible pour l’année sélectionnée.";
inline constexpr std::string_view kTariffsChanged =
    "Les tarifs ont changé. Rechargez la classe avant de les modifier.";
// The `reason` of an assignment a tariff change archives.
inline constexpr std::string_view kTariffReconfiguredReason = "class_tariff_reconfigured";

// The question asked before a tuition change reaches pupils already charged: the save is
// repeated with `applyTuitionChangeToStudents` once the user agrees.
struct TuitionChangeConfirmation {
  // The distinct pupils with an active assignment of a tuition plan the save would replace or
  // archive.
  int64_t assignedStudentCount = 0;
  std::string title;         // "Appliquer la nouvelle scolarité ?"
  std::string message;       // "La scolarité actuelle est déjà affectée à {n} élève(s). …"
  std::string confirmLabel;  // "Appliquer à tous les élèves"
};

struct ClassTariffSaveOptions {
  // Written first in the batch: the class itself when the class form saves it with its
  // tuition (the class may be created by them).
  std::vector<RecordChange> extraMutations;
  // The user agreed that a changed tuition replaces the plan of pupils already charged.
  bool applyTuitionChangeToStudents = false;
};

// The batch of a save, or the question to ask first (then `changes` is empty).
struct ClassTariffChanges {
  std::vector<RecordChange> changes;
  std::optional<TuitionChangeConfirmation> confirmation;
};

// Checks, in this order: fees.write (the guard's message); the configuration's school is the
// open one (kActiveSchoolChanged, code "school_changed"); its year exists and is neither
// "closed" nor "archived" (kTariffYearLocked, "year_locked"); the class — in the extra
// mutations, else in the view — exists, belongs to the year and lies within the post's sections
// (kTariffClassInaccessible, "class_inaccessible"); the first message of
// validateClassTariffConfiguration (kInvalidTariffCode); a submitted line naming a plan that is
// not among the class's active plans (kTariffsChanged, "stale_tariff"); archives.execute when
// an active plan of the class is left out (an amount of 0 removes it) or a line whose plan has
// assignments changes (tariffLineChanged).
//
// Then, when a tuition plan that pupils are assigned to would be replaced or archived and the
// options do not carry `applyTuitionChangeToStudents`, answers the confirmation and plans
// nothing. Otherwise the batch is: the extra mutations; for each active plan of the class left
// out, its unpaid active assignments archived (reason kTariffReconfiguredReason) then the plan
// archived; then for each line above 0, in tariffLines' order — nothing for an unchanged line;
// for a changed one whose plan has assignments, those not paid archived, the plan archived, and
// a new plan of the same family; else the plan rewritten in place (or a new one, its own
// family) — followed by one assignment per pupil actively enrolled in the class this year
// unless: he keeps a paid active assignment of the family on that enrollment; the line is
// optional and none of his assignments of the family was an optional selection; the line is a
// registration kind that is not his enrollment type (the enrollment's explicit type, else
// re-registration exactly when he was enrolled in another year that started earlier, or in any
// other year when this one has no start date); the line is not an extra and he has another
// active plan of its kind. A paid assignment is one named by an allocation of any payment of
// the year, whatever its status. New ids come from `random`.
ClassTariffChanges planClassTariffSave(const ReadView& view, std::string_view openSchoolId,
                                       const ClassTariffConfiguration& configuration,
                                       const ClassTariffSaveOptions& options,
                                       const std::optional<ActivePostContext>& acting,
                                       RandomSource& random);

// Plans against the store's view and writes the batch with one mutation; returns the
// confirmation instead, writing nothing, when one is needed.
std::optional<TuitionChangeConfirmation> saveRemoteClassTariffConfiguration(
    WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
    const ClassTariffConfiguration& configuration, const ClassTariffSaveOptions& options,
    RandomSource& random);

Json toJson(const TuitionChangeConfirmation& confirmation);

}  // namespace vantrel
