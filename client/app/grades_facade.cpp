/*
 * Serves the grade screens by resolving the open school and the work context's year, then calling
 * the remote pedagogy functions with the workspace store and the active post. Reads take the
 * store's read view and attach a GradeAbilities computed afresh from the active post's
 * grades.write and grades.review permissions. Submit, lock and unlock also receive a clock
 * timestamp and the random source, and the evaluation save forces the form's school to the open
 * one. Every operation except validateEvaluation starts with the open-school lookup.
 */
#include "grades_facade.h"

#include "access/effective_permissions.h"
#include "classes/record_writes.h"
#include "pedagogy/evaluation_records.h"
#include "pedagogy/grade_review.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/clock.h"
#include "sync/workspace_store.h"

namespace vantrel {

std::string GradesFacade::openSchoolId() const {
  return openSchoolOf(parts_.workspace);
}

std::string GradesFacade::yearId() const {
  const SchoolContext context = parts_.workContext.schoolContext();
  // Empty when the context holds no year; sheet, review and saveEvaluation only fill a blank year
  // with it, while evaluationOptions passes it as is.
  return context.year ? context.year->id : "";
}

std::string GradesFacade::now() const {
  // Taken from the injected clock, once per call, so submit, lock and unlock are each stamped with
  // the time given by the facade's clock.
  return isoNow(parts_.clock);
}

GradeAbilities GradesFacade::abilities() const {
  // Evaluated on each call, so a change of post between two requests shows in the next view; a
  // missing post is passed to isPermissionAllowed as is.
  const std::optional<ActivePostContext> acting = parts_.session.activePost();
  return {.canWrite = isPermissionAllowed(acting, kGradesWrite),
          .canReview = isPermissionAllowed(acting, kGradesReview)};
}

GradeSheetView GradesFacade::sheet(GradeSheetQuery query) {
  const std::string schoolId = openSchoolId();
  // A caller's explicit year wins and only a blank one is replaced. Example: an empty query.yearId
  // with the context on year "y1" queries "y1".
  if (query.yearId.empty()) query.yearId = yearId();
  return {getRemoteGradeWorkspace(parts_.workspace.readView(), schoolId, query,
                                  parts_.session.activePost()),
          abilities()};
}

void GradesFacade::saveSheet(const std::string& periodId, const std::string& courseId,
                             const std::vector<GradeCellInput>& cells) {
  // Called for its effect only; the school id is not passed on, and the write works from the
  // period and course ids.
  openSchoolId();
  saveRemoteGradeEntries(parts_.workspace, parts_.session.activePost(), periodId, courseId, cells);
}

void GradesFacade::submit(const std::string& periodId, const std::string& courseId) {
  openSchoolId();
  submitRemoteCoursePeriodForReview(parts_.workspace, parts_.session.activePost(), periodId,
                                    courseId, now(), parts_.random);
}

void GradesFacade::lock(const std::string& periodId, const std::string& courseId) {
  openSchoolId();
  lockRemoteCoursePeriod(parts_.workspace, parts_.session.activePost(), periodId, courseId, now(),
                         parts_.random);
}

void GradesFacade::unlock(const std::string& periodId, const std::string& courseId,
                          const std::string& reason) {
  openSchoolId();
  unlockRemoteCoursePeriod(parts_.workspace, parts_.session.activePost(), periodId, courseId,
                           reason, now(), parts_.random);
}

GradeReviewView GradesFacade::review(GradeSheetQuery query) {
  const std::string schoolId = openSchoolId();
  if (query.yearId.empty()) query.yearId = yearId();
  return {getRemoteGradeReviewWorkspace(parts_.workspace.readView(), schoolId, query,
                                        parts_.session.activePost()),
          abilities()};
}

EvaluationOptions GradesFacade::evaluationOptions(const std::string& courseId) {
  const std::string schoolId = openSchoolId();
  return getRemoteEvaluationOptions(parts_.workspace.readView(), schoolId, yearId(), courseId,
                                    parts_.session.activePost());
}

std::optional<EvaluationForm> GradesFacade::evaluationFormData(const std::string& evaluationId) {
  const std::string schoolId = openSchoolId();
  return getRemoteEvaluationFormData(parts_.workspace.readView(), schoolId, evaluationId,
                                     parts_.session.activePost());
}

std::vector<std::string> GradesFacade::validateEvaluation(const EvaluationForm& form) const {
  // Checks the form alone: no school, post or store is consulted, so it runs even when no school
  // is open.
  return validateEvaluationInput(form);
}

std::string GradesFacade::saveEvaluation(EvaluationForm form) {
  // Whatever school the form carried is overwritten, so the save always targets the open school;
  // the year is only filled when blank.
  form.schoolId = openSchoolId();
  if (form.yearId.empty()) form.yearId = yearId();
  return saveRemoteEvaluation(parts_.workspace, parts_.session.activePost(), form, parts_.random);
}

}  // namespace vantrel
