#pragma once
// The grading settings' methods on the wire: grading.* (the table in host/README.md). A
// number left blank in a form (null) reads as not-a-number, so that the core's check answers
// with its own message.

#include <string>

#include "grading_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// grading.saveRules: {profileId (""), rules: {defaultScale, passingGrade, rankingMode,
// absentPolicy, roundingMode, decimalPlaces}}.
struct GradingRulesParams {
  std::string profileId;
  GradingRules rules;
};
void fromJson(const Json& json, GradingRulesParams& params);

// grading.evaluationTypes: {profileId ("")}.
struct SectionParams {
  std::string profileId;
};
void fromJson(const Json& json, SectionParams& params);

// grading.saveEvaluationType: {form: {id (""), gradingProfileId (""), name, code, weight (1),
// position (1), status ("active")}}.
struct EvaluationTypeParams {
  EvaluationTypeForm form;
};
void fromJson(const Json& json, EvaluationTypeParams& params);

// {"sections": [normalised profile + "caption", "explanation", "assessmentLabel",
// "cadenceLabel", "periods": [{"id", "position", "name", "dates", "status", "statusLabel"}]],
// "yearName"}, with "defaultProfile" when the school has no section.
Json toJson(const GradingSections& sections);

}  // namespace vantrel
