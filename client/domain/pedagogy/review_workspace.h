#pragma once
// The review screen of a course and period: the grade sheet, the course lock and the review
// history, and everything the screen shows computed here — counters, badge, one control line
// per evaluation, the course's state and the actions the post may take, each with its
// confirmation — so that the page only displays them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "pedagogy/grade_sheet.h"
#include "records/read_view.h"

namespace vantrel {

// What an unlock or reopening dialog says when it is confirmed without a reason.
inline constexpr std::string_view kReviewReasonRequired = "Le motif est obligatoire.";

// One line of the per-evaluation controls, in sheet order (position, then date, then title).
struct ReviewEvaluationLine {
  std::string evaluationId;
  std::string title;
  std::string detail;  // "<type> · <entered> saisie(s) · barème <scale>"
  // "<missing> à vérifier" when pupils of the class lack a mark, else the status label
  // ("À valider" for "reviewed").
  std::string check;
  bool needsCheck = false;  // marks are missing

  bool operator==(const ReviewEvaluationLine&) const = default;
};

// One review event of the history.
struct ReviewEventRow {
  std::string id;
  std::string evaluationId;
  std::string action;  // the stored action code
  std::optional<std::string> reason;
  std::string reasonText;  // the reason, "—" without one
  std::string actorLabel;  // "Poste local" when none was recorded
  std::string createdAt;   // ISO timestamp

  bool operator==(const ReviewEventRow&) const = default;
};

// An action the screen offers, and the confirmation it asks for.
struct ReviewAction {
  std::string key;    // "lock", "unlock" or "reopen"
  std::string label;  // the button
  bool enabled = true;
  std::string confirmTitle;
  std::string confirmMessage;
  std::string confirmButton;
  bool needsReason = false;  // unlocking and reopening ask for a reason (kReviewReasonRequired)

  bool operator==(const ReviewAction&) const = default;
};

// What the review adds to the grade sheet of a course and period.
struct ReviewPanel {
  // The newest active course lock of the course and period by `lockedAt`, and when it was
  // taken (ISO timestamp); none without one.
  std::optional<std::string> activeLockId;
  std::optional<std::string> lockedAt;
  // Every review event of the course's evaluations in the period, newest first.
  std::vector<ReviewEventRow> events;
  std::string eventCountText;  // "<n> événement(s)"

  std::string badge;  // "Verrouillé", else "<n> manquante(s)", else "Prêt"
  // Counted over the pupils of the class (active enrollments of its class and year), per
  // evaluation: a mark kept by a pupil who left is neither expected nor entered.
  int64_t expectedMarks = 0;  // entered + missing
  int64_t enteredMarks = 0;   // pupils with an entry other than "missing"
  int64_t missingMarks = 0;   // pupils without one
  int64_t evaluationCount = 0;
  // With marks missing: "<n> note(s) manquante(s) avant le verrouillage" and what to do.
  std::optional<std::string> missingNotice;
  std::optional<std::string> missingAdvice;

  std::vector<ReviewEvaluationLine> evaluations;
  std::string courseStatus;  // "Verrouillé", "En contrôle" (every evaluation reviewed), else
                             // "Saisie ouverte"
  std::string teacherLabel;  // the course's teacher, "Non affecté" without one
  int coveragePercent = 0;   // round(100 × entered ÷ expected); 0 when nothing is expected

  // Only for a post holding grades.review: "unlock" with an active lock; else "lock"
  // (enabled when no mark is missing and every evaluation is "reviewed") and, when every
  // evaluation is "reviewed", "reopen".
  std::vector<ReviewAction> actions;

  bool operator==(const ReviewPanel&) const = default;
};

// The review of the course and period as the view shows it. Needs grades.write or
// grades.review (the guard's refusal otherwise) and a course of a class within the post's sections;
// raises the guard's UserError otherwise. An empty or unknown course gives an empty panel.
ReviewPanel reviewPanel(const ReadView& view, std::string_view schoolId, std::string_view periodId,
                        std::string_view courseId, const std::optional<ActivePostContext>& acting);

// The review screen (getRemoteGradeReviewWorkspace): the grade sheet the query settles on,
// the screen's description and what the review adds, its control lines in the sheet's
// column order.
struct GradeReviewWorkspace {
  GradeWorkspace sheet;
  std::string description;  // "<class> · <course> · <period>", else "Sélectionnez un cours."
  ReviewPanel review;
};

// The sheet of getRemoteGradeWorkspace for the query (its rights and context), with the
// review panel of the course and period it settled on.
GradeReviewWorkspace getRemoteGradeReviewWorkspace(const ReadView& view, std::string_view schoolId,
                                                   const GradeSheetQuery& query,
                                                   const std::optional<ActivePostContext>& acting);

}  // namespace vantrel
