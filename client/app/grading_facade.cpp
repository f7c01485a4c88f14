/*
 * Builds the grading screen's section tabs and forwards rule and evaluation-type changes, all for
 * the open school. openSchoolId is the only gate here and throws when the store holds no
 * workspace. sections reads every grading profile of the school, derives each tab's texts and its
 * periods in the context's year, and falls back to the school-wide profile when there are none.
 */
#include "grading_facade.h"

#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"

namespace vantrel {

std::string GradingFacade::openSchoolId() const {
  const WorkspacePtr workspace = parts_.workspace.workspace();
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  return workspace->schoolId;
}

GradingSections GradingFacade::sections() {
  const std::string schoolId = openSchoolId();
  const ReadView view = parts_.workspace.readView();
  const SchoolContext context = parts_.workContext.schoolContext();
  const std::string yearId = context.year ? context.year->id : "";
  // The fallback name also feeds each cadence label below, so a context without a year still gets
  // a readable label.
  GradingSections answer{.yearName = context.year ? context.year->name : "Année scolaire"};
  for (GradingProfile& profile : listGradingProfiles(view, schoolId)) {
    GradingSectionView section{
        .caption = sectionTabCaption(profile),
        .explanation = sectionRulesExplanation(profile.name),
        .assessmentLabel = assessmentModeLabel(profile.assessmentMode),
        .cadenceLabel = periodCadenceLabel(profile.periodMode, answer.yearName),
        .periods = listSectionPeriods(view, schoolId, yearId, profile.id)};
    // Moved only after the initializer above, whose fields are all read from `profile`; moving it
    // first would leave them reading a moved-from object.
    section.profile = std::move(profile);
    answer.sections.push_back(std::move(section));
  }
  // Only a school with no sections gets defaultProfile, resolved with an empty profile id.
  if (answer.sections.empty()) answer.defaultProfile = resolveGradingProfile(view, schoolId, "");
  return answer;
}

std::string GradingFacade::saveRules(const std::string& profileId, const GradingRules& rules) {
  return saveGradingRules(parts_.workspace, parts_.session.activePost(), parts_.random, profileId,
                          openSchoolId(), rules);
}

std::vector<EvaluationTypeRow> GradingFacade::evaluationTypes(const std::string& profileId) {
  const SchoolContext context = parts_.workContext.schoolContext();
  return listEvaluationTypes(parts_.workspace.readView(), openSchoolId(),
                             context.year ? context.year->id : "", profileId);
}

std::string GradingFacade::saveEvaluationType(const EvaluationTypeForm& form) {
  return vantrel::saveEvaluationType(parts_.workspace, parts_.session.activePost(), parts_.random,
                                     openSchoolId(), form);
}

}  // namespace vantrel
