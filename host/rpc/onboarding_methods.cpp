// onboarding.draft, onboarding.saveDraft, onboarding.toggleType, onboarding.clearDraft,
// onboarding.check, onboarding.create.

#include "rpc/area_methods.h"
#include "rpc/onboarding_protocol.h"

namespace vantrel {

// The draft must be an object: absent or null throws "manquant" and any other type throws
// "invalide" before onboardingDraftFromJson runs.
void fromJson(const Json& json, DraftParams& params) {
  params.draft = onboardingDraftFromJson(objectParam(json, "draft"));
}

void fromJson(const Json& json, SchoolTypeParams& params) {
  params.label = textParam(json, "label");
}

// The two PINs fall back to "" when they are absent or null; comparing them is left to the
// facade's create.
void fromJson(const Json& json, FoundingParams& params) {
  params.draft = onboardingDraftFromJson(objectParam(json, "draft"));
  params.directionPin = textParam(json, "directionPin", "");
  params.directionPinConfirmation = textParam(json, "directionPinConfirmation", "");
}

Json toJson(const OnboardingDraftView& view) {
  return Json{{"draft", toJson(view.draft)}, {"hasContent", view.hasContent}};
}

// The choice lists sit at the top level beside the draft's own keys; they are not nested under a
// separate object.
Json toJson(const OnboardingForm& form) {
  Json json = toJson(form.draft);
  json["schoolTypes"] = form.choices.schoolTypes;
  json["yearChoices"] = form.choices.yearChoices;
  json["countries"] = form.choices.countries;
  return json;
}

// The handlers capture the facade by reference, so the Application must outlive the binder.
void addOnboardingMethods(RpcBinder& binder, Application& app) {
  OnboardingFacade& onboarding = app.onboarding();
  // The form carries the draft together with its choice lists, so one call fills the whole page.
  binder.add("onboarding.draft", [&onboarding] { return toJson(onboarding.form()); });
  binder.add<DraftParams>("onboarding.saveDraft", [&onboarding](const DraftParams& params) {
    return toJson(onboarding.saveDraft(params.draft));
  });
  binder.add<SchoolTypeParams>("onboarding.toggleType",
                               [&onboarding](const SchoolTypeParams& params) {
                                 return toJson(onboarding.toggleType(params.label));
                               });
  binder.add("onboarding.clearDraft", [&onboarding] { return toJson(onboarding.clearDraft()); });
  // The school step's "Continuer".
  binder.add<DraftParams>("onboarding.check", [&onboarding](const DraftParams& params) {
    return toJson(onboarding.check(params.draft));
  });
  // Only the id returned by create goes back, under "schoolId"; the draft and both PINs go to the
  // facade unchanged.
  binder.add<FoundingParams>("onboarding.create", [&onboarding](const FoundingParams& params) {
    return Json{{"schoolId", onboarding.create(params.draft, params.directionPin,
                                               params.directionPinConfirmation)}};
  });
}

}  // namespace vantrel
