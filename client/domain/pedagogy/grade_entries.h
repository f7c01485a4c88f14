#pragma once
// Saving the grade sheet: one mark (or absence, or exemption) per pupil and evaluation of a
// course in a period. planGradeEntriesSave is pure — the acting post's right, the course and
// period, the period's status and locks, then every cell in order; the first failed rule
// raised as a UserError and nothing written — and returns one upsert per cell;
// saveRemoteGradeEntries writes them as one batch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The code of the UserError raised for a cell validateGradeEntry refuses.
inline constexpr std::string_view kInvalidGradeEntryCode = "invalid_grade_entry";

// A mark's messages, in this order: a status other than "missing", "scored", "absent" or
// "exempt" "État de note invalide."; a scale that is not > 0 "Le barème doit être strictement
// positif."; for "scored", no score (or one that is not a finite number) "La note est
// obligatoire." and a score below 0 or above the scale "La note doit être comprise entre 0
// et <scale>." (the scale as plainNumberText writes it); for any other status, a score
// "Seule une note saisie peut contenir une valeur.". Empty when the mark passes.
std::vector<std::string> validateGradeEntry(std::string_view entryStatus,
                                            std::optional<double> score, double scale);

// One cell of the sheet as the screen sends it back.
struct GradeCellInput {
  std::string id;  // the entry's id; empty when the pupil had no entry
  std::string evaluationId;
  std::string studentId;
  std::string enrollmentId;  // the enrollment the sheet showed; empty: the active one
  std::string entryStatus;
  std::optional<double> score;  // none for no score; NaN for a value that is not a number
  std::string note;
  int64_t version = 0;  // the entry's version when the sheet was loaded; 0 without entry

  bool operator==(const GradeCellInput&) const = default;
};

// Plans saving cells of a course and period. An empty list plans nothing. Otherwise raises,
// in order: the guard's refusal without grades.write; an unknown course or period "Cours ou
// période indisponible."; a course of a class outside the post's sections kOutsideSections;
// a period neither "draft" nor "open" "Cette période est fermée à la saisie."; an active lock
// of the period covering the course "Cette saisie est verrouillée."; then for each cell in
// order:
//  - its evaluation is not a non-archived "draft" or "open" evaluation of this course and
//    period: "Une évaluation n’est plus ouverte à la saisie.";
//  - its pupil has no active enrollment in the course's class and year, or the cell names
//    another enrollment than that one (the pupil left the class after the sheet was
//    loaded): "Un élève ne fait plus partie de cette classe.";
//  - the pupil and evaluation came in an earlier cell: "Une note est présente deux fois.";
//  - the entry changed since the sheet was loaded — its version is not the cell's, it now
//    names another pupil or evaluation, or the cell had no entry and another device has
//    made one since: "Une note a été modifiée sur un autre appareil. Rechargez la page.";
//  - the first message of validateGradeEntry with the evaluation's scale (the section's
//    default scale when it has none).
// Each cell's upsert: the cell's entry id, else gradeEntryId of its school, evaluation and
// pupil; the stored data kept and
// overwritten by `id`, `schoolId`, `evaluationId`, `studentId`, `enrollmentId` (the active
// enrollment), `score` (null unless "scored"), `entryStatus` and `note` (trimmed, null when
// empty).
// The id of a pupil's first mark for an evaluation, derived from the school, the evaluation and
// the pupil (a SHA-256 name-based UUID): two posts typing the same empty cell while cut off
// write the same record, so the service acknowledges the same mark or reports a conflict
// instead of keeping two marks for one cell.
std::string gradeEntryId(std::string_view schoolId, std::string_view evaluationId,
                         std::string_view studentId);

std::vector<RecordChange> planGradeEntriesSave(const ReadView& view, std::string_view schoolId,
                                               std::string_view periodId, std::string_view courseId,
                                               const std::vector<GradeCellInput>& cells,
                                               const std::optional<ActivePostContext>& acting);

// Plans against the store's view (the open school) and writes the batch, scope "grades";
// nothing for an empty list.
void saveRemoteGradeEntries(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view periodId, std::string_view courseId,
                            const std::vector<GradeCellInput>& cells);

}  // namespace vantrel
