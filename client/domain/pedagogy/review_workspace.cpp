/*
 * Builds the review panel of a course and period, and the review workspace that pairs it with the
 * grade sheet. reviewPanel checks the post's rights and reads the course state. It walks the
 * evaluations in sheet order, adding up mark counts, writing one control line each and collecting
 * their events. Then it derives the counters, badge, status, teacher and actions from those
 * totals. getRemoteGradeReviewWorkspace builds the sheet first, builds the panel for the period
 * and course the sheet settled on, then reorders the control lines to match the sheet's columns.
 */
#include "pedagogy/review_workspace.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "access/effective_permissions.h"
#include "access/guards.h"
#include "grading/grading_profile.h"
#include "pedagogy/evaluation_records.h"
#include "pedagogy/grade_review.h"
#include "pedagogy/result_rules.h"
#include "records/accessors.h"
#include "support/french_text.h"
#include "support/text.h"
#include "teaching/course_rows.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

// Shared by the unlock and reopen confirmations, since both make evaluations editable again.
constexpr std::string_view kUnlockMessage =
    "Cette action rendra les évaluations à nouveau modifiables et restera dans l’audit.";

// A scale as the screen writes numbers: a decimal comma ("12,5").
std::string frenchScale(double scale) {
  // "12.5" becomes "12,5". A whole scale stays "20".
  std::string text = plainNumberText(scale);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string evaluationTypeName(const ReadView& view, std::string_view typeId) {
  // An empty type id skips the lookup. An unknown type, or a type with an empty name, reads as
  // "Évaluation".
  const RecordPtr type = typeId.empty() ? nullptr : view.record("evaluation_type", typeId);
  const std::string name = type ? dataText(*type, {"name"}) : "";
  return name.empty() ? "Évaluation" : name;
}

// The sheet's order: position, then date, then title in French collation.
std::vector<size_t> sheetOrder(const std::vector<EvaluationRecord>& evaluations) {
  // Indices are sorted rather than records, so each evaluation stays paired with the entry at the
  // same index in state.marks.
  std::vector<size_t> order(evaluations.size());
  std::iota(order.begin(), order.end(), 0);
  // The sort is stable: evaluations equal on all three keys keep their stored order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const EvaluationRecord& left = evaluations[a];
    const EvaluationRecord& right = evaluations[b];
    if (left.position != right.position) return left.position < right.position;
    if (left.occurredOn != right.occurredOn) return left.occurredOn < right.occurredOn;
    return compareFrench(left.title, right.title) < 0;
  });
  return order;
}

// Locking asks for no reason. Whether it is enabled is decided by the caller.
ReviewAction lockAction(bool enabled) {
  return ReviewAction{"lock",
                      "Verrouiller le cours",
                      enabled,
                      "Verrouiller les notes",
                      "Toutes les évaluations de ce cours deviendront non modifiables pour la "
                      "période active.",
                      "Verrouiller",
                      false};
}

// Unlocking is always enabled and asks for a reason.
ReviewAction unlockAction() {
  return ReviewAction{"unlock",
                      "Déverrouiller",
                      true,
                      "Déverrouiller les notes",
                      std::string(kUnlockMessage),
                      "Déverrouiller",
                      true};
}

ReviewAction reopenAction() {
  return ReviewAction{"reopen",
                      "Rouvrir pour correction",
                      true,
                      "Rouvrir les notes pour correction",
                      std::string(kUnlockMessage),
                      "Rouvrir pour correction",
                      true};
}

}  // namespace

ReviewPanel reviewPanel(const ReadView& view, std::string_view schoolId, std::string_view periodId,
                        std::string_view courseId, const std::optional<ActivePostContext>& acting) {
  // The screen is the grade sheet's: entering marks or reviewing them opens it.
  if (!isPermissionAllowed(acting, kGradesReview)) requirePermission(acting, kGradesWrite);
  ReviewPanel panel;
  // An empty courseId in the state means no course was found. The section check below is then
  // skipped, so an empty or unknown course gives an empty panel instead of a refusal.
  const CourseReviewState state = courseReviewState(view, trimmed(periodId), trimmed(courseId));
  if (!state.courseId.empty()) requireCourseInSections(view, acting, state);

  if (state.activeLock) {
    panel.activeLockId = state.activeLock->id;
    panel.lockedAt = state.activeLock->lockedAt;
  }

  // A course's section is its class's; a period may serve every section.
  const double defaultScale = resolveGradingProfile(view, schoolId, state.classId).defaultScale;
  // Lines and events follow sheet order, and totals are summed over every evaluation.
  for (const size_t index : sheetOrder(state.evaluations)) {
    const EvaluationRecord& evaluation = state.evaluations[index];
    const MarkCounts& marks = state.marks[index];
    panel.enteredMarks += marks.entered;
    panel.missingMarks += marks.missing;
    ReviewEvaluationLine line;
    line.evaluationId = evaluation.id;
    line.title = evaluation.title;
    line.detail = evaluationTypeName(view, evaluation.evaluationTypeId) + " · " +
                  std::to_string(marks.entered) + " saisie(s) · barème " +
                  frenchScale(evaluation.scaleOr(defaultScale));
    line.needsCheck = marks.missing > 0;
    // Three missing marks read as "3 à vérifier". With none missing, the evaluation's status label
    // is shown instead.
    line.check = line.needsCheck
                     ? std::to_string(marks.missing) + " à vérifier"
                     : evaluationStatusLabel(evaluation.status, EvaluationStatusPlace::kReview);
    panel.evaluations.push_back(std::move(line));

    // Events are gathered evaluation by evaluation in sheet order; they are re-sorted below.
    for (const ReviewEvent& event : evaluation.reviewEvents) {
      panel.events.push_back(ReviewEventRow{event.id, evaluation.id, event.action, event.reason,
                                            event.reason.value_or("—"), event.actorLabel,
                                            event.createdAt});
    }
  }
  // ISO timestamps of one format order as texts; equal ones keep the later-recorded first.
  std::reverse(panel.events.begin(), panel.events.end());
  // Events A then B with the same timestamp are reversed to B, A, and the stable descending sort
  // keeps them so.
  std::stable_sort(
      panel.events.begin(), panel.events.end(),
      [](const ReviewEventRow& a, const ReviewEventRow& b) { return a.createdAt > b.createdAt; });
  panel.eventCountText = std::to_string(panel.events.size()) + " événement(s)";

  panel.evaluationCount = static_cast<int64_t>(state.evaluations.size());
  panel.expectedMarks = panel.enteredMarks + panel.missingMarks;
  // 17 entered and 3 missing give 20 expected, so 85%. Two of three give 66.67, which lround makes
  // 67. Nothing expected gives 0, which avoids dividing by zero.
  panel.coveragePercent =
      panel.expectedMarks == 0
          ? 0
          : static_cast<int>(std::lround(100.0 * static_cast<double>(panel.enteredMarks) /
                                         static_cast<double>(panel.expectedMarks)));
  // The lock takes precedence: a locked course shows "Verrouillé" even with marks missing.
  if (state.activeLock) {
    panel.badge = "Verrouillé";
  } else if (panel.missingMarks > 0) {
    panel.badge = std::to_string(panel.missingMarks) + " manquante(s)";
  } else {
    panel.badge = "Prêt";
  }
  // The missing notice is set whether or not the course is locked.
  if (panel.missingMarks > 0) {
    panel.missingNotice =
        std::to_string(panel.missingMarks) + " note(s) manquante(s) avant le verrouillage";
    panel.missingAdvice =
        "Retournez à la saisie et qualifiez chaque entrée comme notée, absente ou dispensée.";
  }

  const bool allReviewed = state.allIn(kEvaluationReviewed);
  panel.courseStatus = state.activeLock ? "Verrouillé"
                       : allReviewed    ? "En contrôle"
                                        : "Saisie ouverte";
  const std::optional<CourseRow> course =
      state.courseId.empty() ? std::nullopt : courseRow(view, state.courseId);
  panel.teacherLabel = course && !course->teacherName.empty() ? course->teacherName : "Non affecté";

  // A post with only grades.write can open the screen but is offered no action.
  if (isPermissionAllowed(acting, kGradesReview)) {
    if (state.activeLock) {
      panel.actions.push_back(unlockAction());
    } else {
      // If every evaluation is reviewed but 2 marks are missing, the lock is shown disabled next
      // to "reopen".
      panel.actions.push_back(lockAction(panel.missingMarks == 0 && allReviewed));
      if (allReviewed) panel.actions.push_back(reopenAction());
    }
  }
  return panel;
}

GradeReviewWorkspace getRemoteGradeReviewWorkspace(const ReadView& view, std::string_view schoolId,
                                                   const GradeSheetQuery& query,
                                                   const std::optional<ActivePostContext>& acting) {
  GradeReviewWorkspace workspace;
  // The sheet comes first because its periodId and courseId, not the query's, choose the panel.
  workspace.sheet = getRemoteGradeWorkspace(view, schoolId, query, acting);
  const GradeWorkspace& sheet = workspace.sheet;
  workspace.description = sheet.courseId.empty() ? "Sélectionnez un cours."
                                                 : sheet.className + " · " + sheet.courseName +
                                                       " · " + sheet.periodName;
  workspace.review = reviewPanel(view, schoolId, sheet.periodId, sheet.courseId, acting);

  // The control lines follow the sheet's columns; a line the sheet does not show goes last.
  std::vector<ReviewEvaluationLine>& lines = workspace.review.evaluations;
  // The column is the line's index among the sheet's evaluations, or the sheet's size when the
  // sheet does not show it. Unshown lines therefore sort last and, the sort being stable, keep
  // their sheet order among themselves.
  const auto column = [&](const ReviewEvaluationLine& line) {
    const auto found = std::find_if(
        sheet.evaluations.begin(), sheet.evaluations.end(),
        [&](const GradeSheetEvaluation& evaluation) { return evaluation.id == line.evaluationId; });
    return found - sheet.evaluations.begin();
  };
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const ReviewEvaluationLine& a, const ReviewEvaluationLine& b) {
                     return column(a) < column(b);
                   });
  return workspace;
}

}  // namespace vantrel
