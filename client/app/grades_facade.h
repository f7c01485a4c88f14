#pragma once
// Marks of the open school, in the work context's year: the grade sheet of a course and
// period and its save, the evaluation dialog (choices, values, checks, save), the review
// workspace and the review operations — sending to control, locking and unlocking a course
// (client/domain/pedagogy holds the rules).

#include <optional>
#include <string>
#include <vector>

#include "pedagogy/evaluation_forms.h"
#include "pedagogy/grade_entries.h"
#include "pedagogy/grade_sheet.h"
#include "pedagogy/review_workspace.h"

namespace vantrel {

class AccountSession;
class Clock;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

struct GradesFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  const Clock& clock;
  RandomSource& random;
};

// What the active post may do on the marks: type them (grades.write) and control them
// (grades.review). The screens offer their actions from these, never from a permission name.
struct GradeAbilities {
  bool canWrite = false;
  bool canReview = false;

  bool operator==(const GradeAbilities&) const = default;
};

// The grade sheet with the post's abilities on it.
struct GradeSheetView {
  GradeWorkspace sheet;
  GradeAbilities abilities;
};

// The review workspace with the post's abilities on it.
struct GradeReviewView {
  GradeReviewWorkspace workspace;
  GradeAbilities abilities;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open,
// and the guard's message when the active post lacks the right it needs. Writes go through the
// workspace store as one batch each, announced with the data-changed scope "grades"; a refusal
// writes nothing.
class GradesFacade {
 public:
  explicit GradesFacade(GradesFacadeParts parts) : parts_(parts) {}

  // grades.write or grades.review. A blank query year is the work context's year.
  GradeSheetView sheet(GradeSheetQuery query);
  // grades.write: every cell of the course and period in one batch.
  void saveSheet(const std::string& periodId, const std::string& courseId,
                 const std::vector<GradeCellInput>& cells);
  // grades.write: the course's evaluations sent to control.
  void submit(const std::string& periodId, const std::string& courseId);
  // grades.review.
  void lock(const std::string& periodId, const std::string& courseId);
  void unlock(const std::string& periodId, const std::string& courseId, const std::string& reason);
  // grades.write or grades.review. A blank query year is the work context's year.
  GradeReviewView review(GradeSheetQuery query);

  // grades.write: the dialog's choices for a course of the work context's year.
  EvaluationOptions evaluationOptions(const std::string& courseId);
  // grades.write; none for an evaluation the school does not hold.
  std::optional<EvaluationForm> evaluationFormData(const std::string& evaluationId);
  // The form's messages in order (the first is shown), empty when it passes.
  std::vector<std::string> validateEvaluation(const EvaluationForm& form) const;
  // grades.write; the form's school is the open one and a blank year the work context's.
  // Returns the evaluation's id.
  std::string saveEvaluation(EvaluationForm form);

 private:
  std::string openSchoolId() const;
  std::string yearId() const;
  std::string now() const;
  GradeAbilities abilities() const;

  GradesFacadeParts parts_;
};

}  // namespace vantrel
