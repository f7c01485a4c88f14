// grading.sections, grading.saveRules, grading.evaluationTypes, grading.saveEvaluationType.

#include <cmath>

#include "rpc/area_methods.h"
#include "rpc/grading_protocol.h"

namespace vantrel {
namespace {

// A number of a form: a blank field (null) reads as not-a-number.
double formNumber(const Json& form, const char* name) {
  // Only a key that is present and null becomes NaN; an absent key still goes through numberParam
  // and is refused as missing, and a string or non-finite value is refused as invalid. Example:
  // {"defaultScale": null} gives NaN, while {} gives "Paramètre « defaultScale » manquant.".
  const auto found = form.find(name);
  if (found != form.end() && found->is_null()) return std::nan("");
  return numberParam(form, name);
}

// One element of a section's "periods" array, copying the row's six fields under the same names.
Json periodJson(const SectionPeriodRow& period) {
  return Json{{"id", period.id},         {"position", period.position},
              {"name", period.name},     {"dates", period.dates},
              {"status", period.status}, {"statusLabel", period.statusLabel}};
}

}  // namespace

// The rules object is required, and so is each of its six fields: the texts have no fallback, and
// the numbers go through formNumber, which lets only an explicit null through.
void fromJson(const Json& json, GradingRulesParams& params) {
  const Json& rules = objectParam(json, "rules");
  // Designated initializers must follow GradingRules' member order, and they are evaluated in that
  // order, so defaultScale is the first field to be reported when several are missing.
  params.rules = GradingRules{.defaultScale = formNumber(rules, "defaultScale"),
                              .passingGrade = formNumber(rules, "passingGrade"),
                              .rankingMode = textParam(rules, "rankingMode"),
                              .absentPolicy = textParam(rules, "absentPolicy"),
                              .roundingMode = textParam(rules, "roundingMode"),
                              .decimalPlaces = formNumber(rules, "decimalPlaces")};
  // An absent or null profileId reads as "".
  params.profileId = textParam(json, "profileId", "");
}

void fromJson(const Json& json, SectionParams& params) {
  params.profileId = textParam(json, "profileId", "");
}

// The form object is required; name and code have no fallback, so a missing one refuses the
// request before the facade runs.
void fromJson(const Json& json, EvaluationTypeParams& params) {
  const Json& form = objectParam(json, "form");
  // Weight and position fall back to 1 only when the key is absent; a key that is present with
  // null gives NaN through formNumber, so a field the user blanked out is not silently replaced by
  // 1.
  params.form =
      EvaluationTypeForm{.id = textParam(form, "id", ""),
                         .gradingProfileId = textParam(form, "gradingProfileId", ""),
                         .name = textParam(form, "name"),
                         .code = textParam(form, "code"),
                         .weight = form.contains("weight") ? formNumber(form, "weight") : 1,
                         .position = form.contains("position") ? formNumber(form, "position") : 1,
                         .status = textParam(form, "status", "active")};
}

Json toJson(const GradingSections& answer) {
  Json sections = Json::array();
  for (const GradingSectionView& view : answer.sections) {
    // Each section is built from the profile's own JSON, with the presentation fields and periods
    // added to it; a key of the same name in the profile's JSON would be overwritten.
    Json section = toJson(view.profile);
    section["caption"] = view.caption;
    section["explanation"] = view.explanation;
    section["assessmentLabel"] = view.assessmentLabel;
    section["cadenceLabel"] = view.cadenceLabel;
    Json periods = Json::array();
    for (const SectionPeriodRow& period : view.periods) periods.push_back(periodJson(period));
    section["periods"] = std::move(periods);
    sections.push_back(std::move(section));
  }
  Json json{{"sections", std::move(sections)}, {"yearName", answer.yearName}};
  // When there is no default profile, the "defaultProfile" key is left out entirely, not sent as
  // null.
  if (answer.defaultProfile) json["defaultProfile"] = toJson(*answer.defaultProfile);
  return json;
}

// The handlers capture the facade by reference, so the Application must outlive the binder.
void addGradingMethods(RpcBinder& binder, Application& app) {
  GradingFacade& grading = app.grading();
  binder.add("grading.sections", [&grading] { return toJson(grading.sections()); });
  binder.add<GradingRulesParams>("grading.saveRules", [&grading](const GradingRulesParams& params) {
    return Json{{"profileId", grading.saveRules(params.profileId, params.rules)}};
  });
  binder.add<SectionParams>("grading.evaluationTypes", [&grading](const SectionParams& params) {
    return Json{{"types", listJson(grading.evaluationTypes(params.profileId))}};
  });
  binder.add<EvaluationTypeParams>(
      "grading.saveEvaluationType", [&grading](const EvaluationTypeParams& params) {
        return Json{{"typeId", grading.saveEvaluationType(params.form)}};
      });
}

}  // namespace vantrel
