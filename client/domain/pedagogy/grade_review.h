#pragma once
// The review of a course's marks for one period, after entry: sending its evaluations to
// control ("reviewed"), locking the course (every evaluation "locked" and an active course
// lock), and lifting the lock or reopening the control with a reason.
//
// Each operation comes twice, as in the other areas: a pure planner (plan…) that checks the
// acting post's right, then the rules in the order below, raises the first failed one as a
// UserError and otherwise returns the records of one batch — nothing is written when it
// raises — and the operation of the same name without "plan", which plans against the
// workspace store's read view and hands the batch to WorkspaceStore::mutate.
//
// Every change of an evaluation's state appends an event to its `reviewEvents` (the stored
// events kept): a new UUID, the action, the reason (null for none), the acting post's label
// (reviewActorLabel) and the time of the change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "grading/period_locks.h"
#include "pedagogy/evaluation_records.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kNothingToSubmit = "Aucune évaluation à envoyer au contrôle.";
inline constexpr std::string_view kAlreadyLockedOrArchived =
    "Une évaluation est déjà verrouillée ou archivée.";
inline constexpr std::string_view kNothingToLock = "Aucune évaluation à verrouiller.";
inline constexpr std::string_view kMarksIncompleteForLock =
    "Toutes les notes doivent être complètes avant le verrouillage.";
inline constexpr std::string_view kNotAllReviewed =
    "Toutes les évaluations doivent d’abord être envoyées au contrôle.";
inline constexpr std::string_view kUnlockReasonTooShort =
    "Le motif de déverrouillage doit être explicite.";
inline constexpr std::string_view kPeriodCannotReopen = "Cette période ne peut pas être rouverte.";
inline constexpr std::string_view kNothingToReopen = "Aucune note envoyée au contrôle à rouvrir.";

// The fewest characters (not bytes) of a trimmed unlock or reopening reason.
inline constexpr size_t kUnlockReasonMinimum = 5;

// The data-changed scope the screens reload on after a review operation.
inline constexpr std::string_view kGradesScope = "grades";

// "<n> note(s) manquante(s) empêchent l’envoi au contrôle."
std::string missingMarksBlockSubmission(int64_t missing);

// What the review rules read of one course and period.
struct CourseReviewState {
  std::string courseId;
  std::string classId;  // the course's class ("" for an unknown course)
  std::string yearId;   // the course's school year
  std::string periodId;
  // The non-archived evaluations of the period and course, in record order.
  std::vector<EvaluationRecord> evaluations;
  // Per evaluation (same order), its marks over the class's active pupils (markCounts).
  std::vector<MarkCounts> marks;
  std::optional<PeriodLock> activeLock;  // the newest active course lock, if any

  // The marks still missing, over every evaluation.
  int64_t missingMarks() const;
  // Whether there is at least one evaluation and every one is in `status`.
  bool allIn(std::string_view status) const;
};

// Reads the state of a course and period from the view. An unknown course has no class and
// so expects no mark from anyone.
CourseReviewState courseReviewState(const ReadView& view, std::string_view periodId,
                                    std::string_view courseId);

// Raises kOutsideSections when the post is limited to sections and the course's class (none
// for an unknown course) is not in them.
void requireCourseInSections(const ReadView& view, const std::optional<ActivePostContext>& acting,
                             const CourseReviewState& state);

// The author review events record: "Direction" for a Direction post; else the acting post's
// label (its own, else its role's); "" without an acting post (readers then show
// kUnknownReviewActor).
std::string reviewActorLabel(const ReadView& view, const std::optional<ActivePostContext>& acting);

// Sending a course to control (grades.write; the course's class within the post's sections).
// Refusals in order: kNothingToSubmit; missingMarksBlockSubmission(n) when pupils of the class
// still lack a mark (an entry other than "missing"); kAlreadyLockedOrArchived when an
// evaluation is neither "draft", "open" nor "reviewed". Then every evaluation not yet
// "reviewed" becomes "reviewed" with the event "submitted"; none when all already are.
std::vector<RecordChange> planReviewSubmission(const ReadView& view, std::string_view periodId,
                                               std::string_view courseId,
                                               const std::optional<ActivePostContext>& acting,
                                               std::string_view now, RandomSource& random);

// Locking a course (grades.review; sections as above). Refusals in order: kNothingToLock;
// kMarksIncompleteForLock; kNotAllReviewed. When an active course lock of this period and
// course exists, nothing is written (its evaluations, already "locked", count as controlled),
// so that locking twice is harmless. Otherwise one batch: every evaluation "locked" with the
// event "locked", and a new course lock (newCourseLock) taken at `now`.
std::vector<RecordChange> planCourseLock(const ReadView& view, std::string_view schoolId,
                                         std::string_view periodId, std::string_view courseId,
                                         const std::optional<ActivePostContext>& acting,
                                         std::string_view now, RandomSource& random);

// Lifting a course lock, or reopening a course sent to control (grades.review; sections as
// above). Refusals in order: kUnlockReasonTooShort (the trimmed reason under
// kUnlockReasonMinimum characters); kPeriodCannotReopen for an unknown period or one
// "locked" or "closed". Without an active course lock the "reviewed" evaluations become
// "open" with the event "unlocked" and the trimmed reason (kNothingToReopen when there are
// none). With one, in one batch: the "locked" evaluations become "open" the same way and the
// lock is lifted at `now` with the trimmed reason (liftedLock).
std::vector<RecordChange> planCourseUnlock(const ReadView& view, std::string_view periodId,
                                           std::string_view courseId, std::string_view reason,
                                           const std::optional<ActivePostContext>& acting,
                                           std::string_view now, RandomSource& random);

// The operations on the open school of the store; `now` is an ISO timestamp. A batch with no
// record is not sent. Scope kGradesScope.
void submitRemoteCoursePeriodForReview(WorkspaceStore& store,
                                       const std::optional<ActivePostContext>& acting,
                                       std::string_view periodId, std::string_view courseId,
                                       std::string_view now, RandomSource& random);
void lockRemoteCoursePeriod(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view periodId, std::string_view courseId,
                            std::string_view now, RandomSource& random);
void unlockRemoteCoursePeriod(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              std::string_view periodId, std::string_view courseId,
                              std::string_view reason, std::string_view now, RandomSource& random);

}  // namespace vantrel
