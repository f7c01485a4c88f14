/*
 * Moves a course's evaluations for a period through control in three steps. Sending to review
 * moves draft or open evaluations to reviewed; locking moves reviewed ones to locked and adds a
 * course lock record; unlocking or reopening moves them back to open with a reason and lifts any
 * lock. courseReviewState gathers the evaluations, their mark counts against the class's active
 * enrollments and the active lock. Each plan function gets that state through guardedState, which
 * checks the right and the post's sections, then validates and returns evaluation upserts that
 * each append one review event. The Remote wrappers plan on the store's current view and write the
 * changes as one batch under the grades scope, or write nothing when the plan is empty.
 */
#include "pedagogy/grade_review.h"

#include <algorithm>

#include "access/guards.h"
#include "access/role_matrix.h"
#include "access/roles.h"
#include "classes/record_writes.h"
#include "grading/stored_values.h"
#include "pedagogy/pedagogy_refusals.h"
#include "posts/post_summary.h"
#include "records/accessors.h"
#include "students/student_records.h"
#include "support/text.h"
#include "support/user_error.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

// What every review change of an evaluation writes besides its status.
struct ReviewStep {
  // Built once per plan, so every event in a batch carries the same actor label and time. The
  // shared random source draws a fresh event id for each evaluation.
  std::string actorLabel;
  std::string now;
  RandomSource& random;
};

// The evaluation's stored data with its new status and one more event at the end of its
// stored `reviewEvents` (older events kept as stored).
RecordChange evaluationMovedTo(const ReadView& view, const EvaluationRecord& evaluation,
                               std::string_view status, std::string_view action,
                               const std::optional<std::string>& reason, ReviewStep& step) {
  // Starts from the stored record's data so that every field not overwritten below is kept.
  Json data = storedDataOf(view.record(kEvaluationRecord, evaluation.id));
  const std::optional<Json> stored = dataValue(data, {"reviewEvents"});
  // A missing or non-array reviewEvents value starts a new list holding only this event.
  Json events = stored && stored->is_array() ? *stored : Json::array();
  events.push_back(reviewEventData(
      ReviewEvent{newUuid(step.random), std::string(action), reason, step.actorLabel, step.now}));
  overwrite(data, "status", std::string(status));
  overwrite(data, "reviewEvents", std::move(events));
  return upsertRecord(kEvaluationRecord, evaluation.id, std::move(data));
}

// The state of the course after the right and the sections are checked.
CourseReviewState guardedState(const ReadView& view, std::string_view permission,
                               std::string_view periodId, std::string_view courseId,
                               const std::optional<ActivePostContext>& acting) {
  // The right is checked first, then the state is built, because the section check needs the
  // state's class id.
  requirePermission(acting, permission);
  CourseReviewState state = courseReviewState(view, trimmed(periodId), trimmed(courseId));
  requireCourseInSections(view, acting, state);
  return state;
}

void writeBatch(WorkspaceStore& store, const std::vector<RecordChange>& changes) {
  if (!changes.empty()) store.mutate(changes, std::string(kGradesScope));
}

}  // namespace

void requireCourseInSections(const ReadView& view, const std::optional<ActivePostContext>& acting,
                             const CourseReviewState& state) {
  // With no acting post, or a post with no section list, nothing is limited by sections.
  if (!acting || !acting->sectionIds) return;
  const RecordPtr schoolClass = view.record(kClassRecord, state.classId);
  // The class's gradingProfileId is the section compared. A missing class gives an empty section,
  // which is refused unless the list holds an empty id.
  const std::string section = schoolClass ? dataText(*schoolClass, {"gradingProfileId"}) : "";
  const std::vector<std::string>& sections = *acting->sectionIds;
  if (std::find(sections.begin(), sections.end(), section) == sections.end()) {
    refuse(kOutsideSections, "outside_scope");
  }
}

// Example: 3 gives "3 note(s) manquante(s) empêchent l’envoi au contrôle."
std::string missingMarksBlockSubmission(int64_t missing) {
  return std::to_string(missing) + " note(s) manquante(s) empêchent l’envoi au contrôle.";
}

// Summed over evaluations, so one pupil missing marks in two evaluations counts twice.
int64_t CourseReviewState::missingMarks() const {
  int64_t missing = 0;
  for (const MarkCounts& counts : marks) missing += counts.missing;
  return missing;
}

// Returns false when there are no evaluations, so an empty course is never "all in" a status.
bool CourseReviewState::allIn(std::string_view status) const {
  return !evaluations.empty() && std::all_of(evaluations.begin(), evaluations.end(),
                                             [&](const EvaluationRecord& evaluation) {
                                               return evaluation.status == status;
                                             });
}

CourseReviewState courseReviewState(const ReadView& view, std::string_view periodId,
                                    std::string_view courseId) {
  CourseReviewState state;
  state.courseId = std::string(courseId);
  state.periodId = std::string(periodId);
  // An empty or unknown course leaves classId and yearId empty, and the enrollment lookup then
  // runs with those empty ids.
  if (const RecordPtr course = courseId.empty() ? nullptr : view.record(kCourseRecord, courseId)) {
    state.classId = dataText(*course, {"classId"});
    state.yearId = dataText(*course, {"schoolYearId"});
  }
  state.evaluations = periodCourseEvaluations(view, periodId, courseId);
  const std::vector<EnrollmentRecord> pupils =
      activeClassEnrollments(view, state.yearId, state.classId);
  const std::shared_ptr<const EntriesByEvaluation> entries = entriesByEvaluation(view);
  // A shared empty list stands in for evaluations with no entries. marks stays index-aligned with
  // evaluations, holding one count per evaluation.
  static const std::vector<GradeEntryRecord> kNoEntries;
  for (const EvaluationRecord& evaluation : state.evaluations) {
    const auto found = entries->find(evaluation.id);
    state.marks.push_back(markCounts(found == entries->end() ? kNoEntries : found->second, pupils));
  }
  state.activeLock = activeCourseLock(view, periodId, courseId);
  return state;
}

// Order of choice: no post gives an empty label; the direction role always reads "Direction"; then
// the post's own non-empty label; then the label of the school role matching the post's role key;
// otherwise empty.
std::string reviewActorLabel(const ReadView& view, const std::optional<ActivePostContext>& acting) {
  if (!acting || acting->postId.empty()) return "";
  if (acting->roleKey == kDirectionRoleKey) return "Direction";
  if (const RecordPtr post = view.record(kPostRecordType, acting->postId)) {
    const std::string label = dataText(*post, {"label"});
    if (!label.empty()) return label;
  }
  for (const SchoolRole& role : rolesOfSchool(view, acting->schoolId)) {
    if (role.key == acting->roleKey) return role.label;
  }
  return "";
}

std::vector<RecordChange> planReviewSubmission(const ReadView& view, std::string_view periodId,
                                               std::string_view courseId,
                                               const std::optional<ActivePostContext>& acting,
                                               std::string_view now, RandomSource& random) {
  const CourseReviewState state = guardedState(view, kGradesWrite, periodId, courseId, acting);
  if (state.evaluations.empty()) refuse(kNothingToSubmit);
  // A missing mark in any evaluation blocks the whole submission.
  if (const int64_t missing = state.missingMarks(); missing > 0) {
    refuse(missingMarksBlockSubmission(missing), "missing_marks");
  }
  for (const EvaluationRecord& evaluation : state.evaluations) {
    // Evaluations already reviewed are allowed and skipped below. Any other evaluation that no
    // longer takes grades refuses the whole batch.
    if (!evaluation.takesGrades() && evaluation.status != kEvaluationReviewed) {
      refuse(kAlreadyLockedOrArchived);
    }
  }
  ReviewStep step{reviewActorLabel(view, acting), std::string(now), random};
  std::vector<RecordChange> changes;
  for (const EvaluationRecord& evaluation : state.evaluations) {
    // Example: one open and one reviewed evaluation yield one change. If all are already reviewed,
    // the plan is empty and nothing is written.
    if (evaluation.status == kEvaluationReviewed) continue;
    changes.push_back(evaluationMovedTo(view, evaluation, kEvaluationReviewed, kReviewSubmitted,
                                        std::nullopt, step));
  }
  return changes;
}

std::vector<RecordChange> planCourseLock(const ReadView& view, std::string_view schoolId,
                                         std::string_view periodId, std::string_view courseId,
                                         const std::optional<ActivePostContext>& acting,
                                         std::string_view now, RandomSource& random) {
  const CourseReviewState state = guardedState(view, kGradesReview, periodId, courseId, acting);
  if (state.evaluations.empty()) refuse(kNothingToLock);
  if (state.missingMarks() > 0) refuse(kMarksIncompleteForLock, "missing_marks");
  for (const EvaluationRecord& evaluation : state.evaluations) {
    // While a lock is active, locked evaluations count as controlled, so locking again passes
    // these checks.
    const bool controlled = evaluation.status == kEvaluationReviewed ||
                            (state.activeLock && evaluation.status == kEvaluationLocked);
    if (!controlled) refuse(kNotAllReviewed);
  }
  // An already locked course plans nothing, so repeating the lock writes no new events and no new
  // lock record.
  if (state.activeLock) return {};

  ReviewStep step{reviewActorLabel(view, acting), std::string(now), random};
  std::vector<RecordChange> changes;
  for (const EvaluationRecord& evaluation : state.evaluations) {
    changes.push_back(
        evaluationMovedTo(view, evaluation, kEvaluationLocked, kReviewLocked, std::nullopt, step));
  }
  // N evaluations give N+1 changes: each evaluation moved to locked, then the new course lock.
  changes.push_back(newCourseLock(schoolId, state.periodId, state.courseId, now, random));
  return changes;
}

std::vector<RecordChange> planCourseUnlock(const ReadView& view, std::string_view periodId,
                                           std::string_view courseId, std::string_view reason,
                                           const std::optional<ActivePostContext>& acting,
                                           std::string_view now, RandomSource& random) {
  const CourseReviewState state = guardedState(view, kGradesReview, periodId, courseId, acting);
  const std::string why = trimmed(reason);
  // The reason is trimmed before counting, so padding cannot reach kUnlockReasonMinimum.
  if (characterCount(why) < kUnlockReasonMinimum) refuse(kUnlockReasonTooShort);
  const RecordPtr period = view.record("period", state.periodId);
  const std::string status = period ? dataText(*period, {"status"}) : "";
  // A missing period, or one whose status is locked or closed, cannot be reopened; any other
  // status passes.
  if (!period || status == "locked" || status == "closed") refuse(kPeriodCannotReopen);

  ReviewStep step{reviewActorLabel(view, acting), std::string(now), random};
  // Without a lock, reopening undoes a sending to control; with one, unlocking undoes it.
  const std::string_view from = state.activeLock ? kEvaluationLocked : kEvaluationReviewed;
  std::vector<RecordChange> changes;
  for (const EvaluationRecord& evaluation : state.evaluations) {
    // Evaluations in any other status are left as they are.
    if (evaluation.status != from) continue;
    changes.push_back(
        evaluationMovedTo(view, evaluation, kEvaluationOpen, kReviewUnlocked, why, step));
  }
  if (!state.activeLock) {
    // Without a lock, at least one reviewed evaluation must be reopened. With a lock, the lift
    // below goes ahead even when no evaluation moved.
    if (changes.empty()) refuse(kNothingToReopen);
    return changes;
  }
  const RecordPtr lock = view.record(kPeriodLockType, state.activeLock->id);
  // If the lock record is not in the view, no lift is written, and the plan may then be empty.
  if (lock) changes.push_back(liftedLock(*lock, why, now));
  return changes;
}

void submitRemoteCoursePeriodForReview(WorkspaceStore& store,
                                       const std::optional<ActivePostContext>& acting,
                                       std::string_view periodId, std::string_view courseId,
                                       std::string_view now, RandomSource& random) {
  writeBatch(store,
             planReviewSubmission(store.readView(), periodId, courseId, acting, now, random));
}

void lockRemoteCoursePeriod(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view periodId, std::string_view courseId,
                            std::string_view now, RandomSource& random) {
  // Only locking needs the school id, for the new lock record.
  const std::string schoolId = openSchoolOf(store);
  writeBatch(store,
             planCourseLock(store.readView(), schoolId, periodId, courseId, acting, now, random));
}

void unlockRemoteCoursePeriod(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              std::string_view periodId, std::string_view courseId,
                              std::string_view reason, std::string_view now, RandomSource& random) {
  writeBatch(store,
             planCourseUnlock(store.readView(), periodId, courseId, reason, acting, now, random));
}

}  // namespace vantrel
