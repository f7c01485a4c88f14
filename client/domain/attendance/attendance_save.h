#pragma once
// Saving a day's attendance sheet: every row of the sheet in one batch, one change per pupil.
//
// A pure planner checks the acting post's right and every row, raises the first failed rule
// as a UserError and otherwise returns the changes; nothing is written when it raises. The
// writer hands the batch to WorkspaceStore::mutate with the data-changed scope "attendance".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "attendance/attendance_sheet.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kInvalidAttendanceDate = "La date de présence est invalide.";
inline constexpr std::string_view kInvalidAttendanceKind = "Le statut de présence est invalide.";
inline constexpr std::string_view kInvalidJustification =
    "Le statut de justification est invalide.";
inline constexpr std::string_view kInvalidLatenessDuration =
    "La durée du retard doit être comprise entre 1 et 1440 minutes.";
inline constexpr std::string_view kDurationOnlyForLateness =
    "Une durée ne peut être saisie que pour un retard.";
inline constexpr std::string_view kAttendanceReasonTooLong =
    "Le motif de présence ne peut pas dépasser 500 caractères.";

// Refusals in order, each over every row before the next: attendance.write; the date not
// "yyyy-mm-dd" (kInvalidAttendanceDate); a kind other than the three stored ones and
// "not_recorded"; a justification other than "pending", "justified", "unjustified",
// "not_required"; a lateness without a whole duration of 1 to 1440 minutes; a duration on
// another kind; a reason of more than 500 characters once trimmed. Then each row's enrollment
// must be an active enrollment of the year ("Inscription introuvable.") in a class inside the
// post's sections ("Cette modification sort du périmètre de votre poste."); the pupil and
// class written are the enrollment's, whatever the row says.
//
// The entry of a row is the pupil's active entry of that day, found in the records (not the
// row's `id`, which may be stale): a "not_recorded" row archives it (`status` "archived",
// `deletedAt` = `nowIso`) or writes nothing without one; any other row writes it (or a new one
// under a fresh UUID) with the stored data kept and the sheet's fields written over it. A
// pupil given twice is written once, from his last row.
std::vector<RecordChange> planAttendanceSheetSave(const ReadView& view, std::string_view schoolId,
                                                  std::string_view yearId, std::string_view date,
                                                  const std::vector<AttendanceRowInput>& rows,
                                                  const std::optional<ActivePostContext>& acting,
                                                  std::string_view nowIso, RandomSource& random);

// Plans against the store's view and writes the batch (nothing when no row changes anything).
void saveAttendanceSheet(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                         std::string_view yearId, std::string_view date,
                         const std::vector<AttendanceRowInput>& rows, std::string_view nowIso,
                         RandomSource& random);

}  // namespace vantrel
