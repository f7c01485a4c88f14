/*
 * Checks a batch of grade-sheet cells for one course and period and turns them into grade-entry
 * upserts. planGradeEntriesSave first checks the post's right, the course, the period, the class
 * scope and the period's grade context. It then loads, once, the period's evaluations, the class's
 * active enrollments, the fallback scale and the shared entry index. A first pass refuses at the
 * first cell that breaks a rule. Only when every cell passes does a second pass build one upsert
 * per cell, so a refusal never leaves a partial plan. saveRemoteGradeEntries plans against the
 * store's view and writes the result as one batch.
 */
#include "pedagogy/grade_entries.h"

#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

#include "access/guards.h"
#include "classes/class_records.h"
#include "grading/grading_profile.h"
#include "grading/period_locks.h"
#include "pedagogy/evaluation_forms.h"
#include "pedagogy/evaluation_records.h"
#include "pedagogy/pedagogy_refusals.h"
#include "pedagogy/result_rules.h"
#include "records/accessors.h"
#include "students/student_records.h"
#include "support/crypto.h"
#include "support/text.h"
#include "support/user_error.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// Exact comparison with no trimming; planGradeEntriesSave trims the status before passing it here.
bool knownEntryStatus(std::string_view status) {
  return status == kEntryMissing || status == kEntryScored || status == kEntryAbsent ||
         status == kEntryExempt;
}

// The first entry of the view for a pupil and evaluation, if any.
const GradeEntryRecord* entryOf(const EntriesByEvaluation& entries, const std::string& evaluationId,
                                const std::string& studentId) {
  // Linear scan of that evaluation's list that returns only the first match. The pointer refers
  // into the index, so it stays valid only while the caller holds that index.
  const auto found = entries.find(evaluationId);
  if (found == entries.end()) return nullptr;
  for (const GradeEntryRecord& entry : found->second) {
    if (entry.studentId == studentId) return &entry;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> validateGradeEntry(std::string_view entryStatus,
                                            std::optional<double> score, double scale) {
  std::vector<std::string> messages;
  // Messages accumulate rather than stopping at the first, so one mark can yield several. For
  // example, an unknown status sent with a score gives both the status message and the one about
  // scored marks.
  if (!knownEntryStatus(entryStatus)) messages.emplace_back("État de note invalide.");
  // Written as a negation so that a NaN scale, which fails every comparison, is also refused.
  if (!(scale > 0)) messages.emplace_back("Le barème doit être strictement positif.");
  if (entryStatus == kEntryScored) {
    // NaN marks a value that is not a number, so it counts as no score. Example: with scale 20, a
    // score of 25 passes this test and then fails the range check below, whose message writes the
    // scale as 20.
    if (!score || !std::isfinite(*score)) {
      messages.emplace_back("La note est obligatoire.");
    } else if (*score < 0 || *score > scale) {
      messages.emplace_back("La note doit être comprise entre 0 et " + plainNumberText(scale) +
                            ".");
    }
  } else if (score) {
    messages.emplace_back("Seule une note saisie peut contenir une valeur.");
  }
  return messages;
}

// The array is serialized compactly and without ASCII escaping, so the same three strings give the
// same text and hence the same id. Callers pass trimmed ids, so padding does not change the
// result.
std::string gradeEntryId(std::string_view schoolId, std::string_view evaluationId,
                         std::string_view studentId) {
  return nameBasedUuid(Json::array({"vantrel-grade-entry", std::string(schoolId),
                                    std::string(evaluationId), std::string(studentId)})
                           .dump(-1, ' ', false));
}

std::vector<RecordChange> planGradeEntriesSave(const ReadView& view, std::string_view schoolId,
                                               std::string_view periodId, std::string_view courseId,
                                               const std::vector<GradeCellInput>& cells,
                                               const std::optional<ActivePostContext>& acting) {
  // Checked before the empty test, so even an empty list from a post without the right is refused.
  requirePermission(acting, kGradesWrite);
  if (cells.empty()) return {};

  const RecordPtr course = schoolRecord(view, kCourseRecord, schoolId, courseId);
  const RecordPtr period = schoolRecord(view, kPeriodRecordType, schoolId, periodId);
  // refuse raises and does not return, which the dereferences of course and period below depend
  // on.
  if (!course || !period) refuse("Cours ou période indisponible.", "not_found");
  const RecordPtr classRecord = view.record(kClassRecord, dataText(*course, {"classId"}));
  // A course whose class record is gone is judged with an empty class.
  const ClassRecord schoolClass = classRecord ? readClass(*classRecord) : ClassRecord{};
  if (!postReachesClass(acting, schoolClass)) refuse(kOutsideSections, "outside_scope");

  // The refusing cases need no break because refuse raises.
  switch (gradeContextState(view, period->entityId(), schoolClass.id, course->entityId())) {
    case GradeContextState::kPeriodClosed:
      refuse("Cette période est fermée à la saisie.", "closed");
    case GradeContextState::kLocked:
      refuse("Cette saisie est verrouillée.", "locked");
    case GradeContextState::kWritable:
      break;
  }

  const std::string yearId = dataText(*course, {"schoolYearId"});
  std::unordered_map<std::string, EvaluationRecord> evaluations;
  for (EvaluationRecord& evaluation :
       periodCourseEvaluations(view, period->entityId(), course->entityId())) {
    // emplace keeps the first evaluation listed under an id.
    evaluations.emplace(evaluation.id, std::move(evaluation));
  }
  std::unordered_map<std::string, std::string> activeEnrollment;  // pupil → enrollment
  // If a pupil has more than one active enrollment, the first one listed wins.
  for (const EnrollmentRecord& enrollment : activeClassEnrollments(view, yearId, schoolClass.id)) {
    activeEnrollment.emplace(enrollment.studentId, enrollment.id);
  }
  // Used only for evaluations that have no scale of their own, through scaleOr.
  const double defaultScale =
      resolveGradingProfile(view, schoolId, period->entityId()).defaultScale;
  // Held for the whole call because entryOf returns pointers into it.
  const std::shared_ptr<const EntriesByEvaluation> entries = entriesByEvaluation(view);

  // A cell that passed every check, kept for the second pass. It holds the enrollment resolved to
  // the active one and the stored record, which is null when the cell had no id or its id names no
  // record.
  struct Checked {
    const GradeCellInput* cell;
    std::string enrollmentId;
    RecordPtr stored;
  };
  std::vector<Checked> checked;
  std::set<std::pair<std::string, std::string>> seen;
  for (const GradeCellInput& cell : cells) {
    // Ids are trimmed before any lookup; the second pass trims again so the upsert uses the same
    // values.
    const std::string evaluationId = trimmed(cell.evaluationId);
    const std::string studentId = trimmed(cell.studentId);
    const auto evaluation = evaluations.find(evaluationId);
    if (evaluation == evaluations.end() || !evaluation->second.takesGrades()) {
      refuse("Une évaluation n’est plus ouverte à la saisie.", "evaluation_closed");
    }
    const auto enrollment = activeEnrollment.find(studentId);
    const std::string namedEnrollment = trimmed(cell.enrollmentId);
    if (enrollment == activeEnrollment.end() ||
        (!namedEnrollment.empty() && namedEnrollment != enrollment->second)) {
      refuse("Un élève ne fait plus partie de cette classe.", "student_left");
    }
    // Checked after the evaluation and enrollment tests, so a repeated cell that is also invalid
    // reports those problems first.
    if (!seen.emplace(evaluationId, studentId).second) {
      refuse("Une note est présente deux fois.", "duplicate");
    }
    const std::string id = trimmed(cell.id);
    // An id that names no stored record is treated like an empty id in the conflict test below,
    // but the upsert still keeps that id.
    const RecordPtr stored = id.empty() ? nullptr : view.record(kGradeEntryRecord, id);
    // An entry id that now names another pupil's or evaluation's mark is no longer the
    // entry the sheet showed either.
    const bool changedElsewhere = stored
                                      ? stored->version() != cell.version ||
                                            dataText(*stored, {"evaluationId"}) != evaluationId ||
                                            dataText(*stored, {"studentId"}) != studentId
                                      : entryOf(*entries, evaluationId, studentId) != nullptr;
    // Example: a cell loaded at version 3 whose record is now at version 4 is refused. So is a
    // cell with no id when the index already holds an entry for its evaluation and pupil.
    if (changedElsewhere) {
      refuse("Une note a été modifiée sur un autre appareil. Rechargez la page.", "conflict");
    }
    const std::vector<std::string> messages = validateGradeEntry(
        trimmed(cell.entryStatus), cell.score, evaluation->second.scaleOr(defaultScale));
    // Only the first message is shown, and every validation failure uses the same code.
    if (!messages.empty()) refuse(messages.front(), kInvalidGradeEntryCode);
    // The active enrollment is recorded even when the cell named none.
    checked.push_back({&cell, enrollment->second, stored});
  }

  // Reached only once every cell has passed, so changes ends with exactly one entry per cell.
  std::vector<RecordChange> changes;
  changes.reserve(checked.size());
  for (const Checked& item : checked) {
    const GradeCellInput& cell = *item.cell;
    const std::string id =
        trimmed(cell.id).empty()
            ? gradeEntryId(schoolId, trimmed(cell.evaluationId), trimmed(cell.studentId))
            : trimmed(cell.id);
    const std::string status = trimmed(cell.entryStatus);
    const std::string note = trimmed(cell.note);
    // Starting from the stored data keeps any field this plan does not set.
    Json data = storedTeachingData(item.stored);
    data["id"] = id;
    data["schoolId"] = std::string(schoolId);
    data["evaluationId"] = trimmed(cell.evaluationId);
    data["studentId"] = trimmed(cell.studentId);
    data["enrollmentId"] = item.enrollmentId;
    // Dereferencing is sound here because validation required a finite score for a scored mark;
    // every other status stores null.
    data["score"] = status == kEntryScored ? Json(*cell.score) : Json(nullptr);
    data["entryStatus"] = status;
    data["note"] = note.empty() ? Json(nullptr) : Json(note);
    changes.push_back(recordUpsert(kGradeEntryRecord, id, std::move(data)));
  }
  return changes;
}

void saveRemoteGradeEntries(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view periodId, std::string_view courseId,
                            const std::vector<GradeCellInput>& cells) {
  const std::string schoolId = teachingSchoolId(store);
  const std::vector<RecordChange> changes =
      planGradeEntriesSave(store.readView(), schoolId, periodId, courseId, cells, acting);
  // changes is empty only for an empty list, since each accepted cell yields one upsert.
  if (!changes.empty()) store.mutate(changes, "grades");
}

}  // namespace vantrel
