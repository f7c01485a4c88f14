#pragma once
// The grading settings of the open school, for the grading and evaluation screens: its sections
// with their rules and what the screen says of them, their periods in the work context's year,
// and the changes to the rules and evaluation types (grading/ holds the rules).

#include <optional>
#include <string>
#include <vector>

#include "grading/evaluation_types.h"
#include "grading/grading_profile.h"
#include "grading/grading_rules.h"
#include "grading/grading_settings_view.h"

namespace vantrel {

class AccountSession;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

// A section's tab of the grading screen.
struct GradingSectionView {
  GradingProfile profile;
  std::string caption;          // sectionTabCaption
  std::string explanation;      // sectionRulesExplanation
  std::string assessmentLabel;  // assessmentModeLabel
  std::string cadenceLabel;     // periodCadenceLabel, with the year's name
  std::vector<SectionPeriodRow> periods;
};

struct GradingSections {
  std::vector<GradingSectionView> sections;
  std::string yearName;  // the context's year, else "Année scolaire"
  // A school without sections edits the rules that apply to it all.
  std::optional<GradingProfile> defaultProfile;
};

struct GradingFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  RandomSource& random;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open.
class GradingFacade {
 public:
  explicit GradingFacade(GradingFacadeParts parts) : parts_(parts) {}

  GradingSections sections();
  // The rules of the section `profileId` ("" for the school's own); returns the profile's id.
  std::string saveRules(const std::string& profileId, const GradingRules& rules);
  // The evaluation types of the section `profileId` ("": the school's) in the context's year.
  std::vector<EvaluationTypeRow> evaluationTypes(const std::string& profileId);
  // Returns the type's identifier.
  std::string saveEvaluationType(const EvaluationTypeForm& form);

 private:
  std::string openSchoolId() const;

  GradingFacadeParts parts_;
};

}  // namespace vantrel
