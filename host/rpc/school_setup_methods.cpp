/*
 * Registers on the binder the methods that found a school and configure it: onboarding.*,
 * settings.*, grading.* and years.*. Each handler reads its params with the param helpers and
 * hands them, along with the application's workspace, active post, random source or clock, to the
 * school, grading or years code, then answers JSON. Handlers scoped to the open school resolve its
 * id through openSchoolId, which refuses with the code "no_school" when no workspace is open. The
 * onboarding handlers save the draft to the device's local values before any check, so a refused
 * step keeps what was typed.
 */
#include "rpc/school_setup_methods.h"

#include <cmath>
#include <string>
#include <vector>

#include "grading/evaluation_types.h"
#include "grading/grading_profile.h"
#include "grading/grading_rules.h"
#include "grading/grading_settings_view.h"
#include "school/founding_checks.h"
#include "school/onboarding_draft.h"
#include "school/school_configuration.h"
#include "school/school_context.h"
#include "school/school_creation.h"
#include "school/school_founding.h"
#include "school/school_types.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "store/local_values.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"
#include "years/school_years.h"
#include "years/year_changes.h"
#include "years/year_forms.h"

namespace vantrel {
namespace {

// The choices of the onboarding form.
constexpr const char* kYearChoices[] = {"2026 – 2027", "2025 – 2026"};
// Sent as they stand, in this order, in the answer of onboarding.draft, next to the year choices.
constexpr const char* kCountries[] = {"Bénin",         "Burkina Faso", "Cap-Vert",     "Cameroun",
                                      "Côte d’Ivoire", "Gambie",       "Ghana",        "Guinée",
                                      "Guinée-Bissau", "Liberia",      "Mali",         "Niger",
                                      "Nigeria",       "Sénégal",      "Sierra Leone", "Togo"};

// The open school's id, taken from the current workspace; with no workspace open it throws a user
// error of code "no_school" instead of answering an empty id.
std::string openSchoolId(Application& app) {
  const WorkspacePtr workspace = app.workspace().workspace();
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  return workspace->schoolId;
}

// Shared answer of the draft methods: "hasContent" is computed from the same draft that is
// returned, so the two always agree.
Json draftAnswer(const OnboardingDraft& draft) {
  return Json{{"draft", toJson(draft)}, {"hasContent", hasContent(draft)}};
}

// Same shape as toJson(SchoolSettings): the school and its sections read from the workspace, then
// the fixed sector and section-type lists. The id is resolved before the read view is taken, so a
// missing school fails before any read.
Json schoolSettings(Application& app) {
  const std::string schoolId = openSchoolId(app);
  const ReadView view = app.workspace().readView();
  Json sectors = Json::array();
  for (const Sector& sector : vantrel::sectors()) {
    sectors.push_back({{"value", std::string(sector.value)}, {"label", std::string(sector.label)}});
  }
  Json types = Json::array();
  for (const SectionType& type : sectionTypes()) {
    types.push_back({{"key", std::string(type.key)},
                     {"label", std::string(type.label)},
                     {"sector", std::string(type.sector)}});
  }
  return Json{{"school", readSchoolSettings(view, schoolId)},
              {"sections", listSections(view, schoolId)},
              {"sectors", std::move(sectors)},
              {"sectionTypes", std::move(types)}};
}

// The sections with their rules and what the grading screen says of them, for the context's
// year.
Json gradingSections(Application& app) {
  const std::string schoolId = openSchoolId(app);
  const ReadView view = app.workspace().readView();
  const SchoolContext context = app.workContext().schoolContext();
  // With no year in the context, the year id is empty and "Année scolaire" stands as the year's
  // name, both in the cadence label and in the answer's "yearName".
  const std::string yearId = context.year ? context.year->id : "";
  const std::string yearName = context.year ? context.year->name : "Année scolaire";
  Json sections = Json::array();
  // One entry per grading profile: the profile's own JSON, extended with its tab caption,
  // explanation, mode labels and the periods of the context's year.
  for (const GradingProfile& profile : listGradingProfiles(view, schoolId)) {
    Json section = toJson(profile);
    section["caption"] = sectionTabCaption(profile);
    section["explanation"] = sectionRulesExplanation(profile.name);
    section["assessmentLabel"] = assessmentModeLabel(profile.assessmentMode);
    section["cadenceLabel"] = periodCadenceLabel(profile.periodMode, yearName);
    Json periods = Json::array();
    for (const SectionPeriodRow& period : listSectionPeriods(view, schoolId, yearId, profile.id)) {
      periods.push_back({{"id", period.id},
                         {"position", period.position},
                         {"name", period.name},
                         {"dates", period.dates},
                         {"status", period.status},
                         {"statusLabel", period.statusLabel}});
    }
    section["periods"] = std::move(periods);
    sections.push_back(std::move(section));
  }
  Json answer{{"sections", std::move(sections)}, {"yearName", yearName}};
  // A school without sections edits the rules that apply to it all.
  if (answer["sections"].empty())
    answer["defaultProfile"] = toJson(resolveGradingProfile(view, schoolId, ""));
  return answer;
}

// A number of a form: a blank field (null) reads as not-a-number, so that the core's check
// answers with its own message.
double formNumber(const Json& form, const char* name) {
  const auto found = form.find(name);
  // Only an explicit null becomes NaN; a missing field still goes to numberParam, which alone
  // decides how absence is handled. Example: {"passingGrade": null} gives NaN, {"passingGrade":
  // 10} gives 10.
  if (found != form.end() && found->is_null()) return std::nan("");
  return numberParam(form, name);
}

void addOnboardingMethods(RpcBinder& binder, Application& app) {
  // Loads the saved draft and adds the form's fixed choices: the school types' labels in the order
  // schoolTypes() lists them, then the years and the countries.
  binder.add("onboarding.draft", [&app](const Json&) {
    Json answer = draftAnswer(loadOnboardingDraft(app.localValues()));
    Json types = Json::array();
    for (const SchoolType& type : schoolTypes()) types.push_back(std::string(type.label));
    answer["schoolTypes"] = std::move(types);
    answer["yearChoices"] = kYearChoices;
    answer["countries"] = kCountries;
    return answer;
  });
  // Replaces the saved draft with the one sent, without checking it, and answers it back.
  binder.add("onboarding.saveDraft", [&app](const Json& params) {
    const OnboardingDraft draft = onboardingDraftFromJson(objectParam(params, "draft"));
    saveOnboardingDraft(app.localValues(), draft);
    return draftAnswer(draft);
  });
  // The type is toggled on the saved draft, not on one sent by the screen, so the screen has to
  // save its edits first; the result is saved before it is answered.
  binder.add("onboarding.toggleType", [&app](const Json& params) {
    const OnboardingDraft draft =
        toggleSchoolType(loadOnboardingDraft(app.localValues()), textParam(params, "label"));
    saveOnboardingDraft(app.localValues(), draft);
    return draftAnswer(draft);
  });
  // Answers a fresh empty draft built here instead of reading the cleared one back.
  binder.add("onboarding.clearDraft", [&app](const Json&) {
    clearOnboardingDraft(app.localValues());
    return draftAnswer(OnboardingDraft{});
  });
  // The school step's "Continuer": the draft kept, and its first missing field refused before
  // the access step is shown.
  binder.add("onboarding.check", [&app](const Json& params) {
    const OnboardingDraft draft = onboardingDraftFromJson(objectParam(params, "draft"));
    // Saved before the check, so a refused step still keeps the draft.
    saveOnboardingDraft(app.localValues(), draft);
    // Only the school step is checked here; the first refusal's message and code are passed on
    // unchanged as a user error.
    if (auto refusal = foundingFormError(foundingInput(draft), FoundingStep::kSchool)) {
      throw UserError(refusal->message, refusal->code);
    }
    return draftAnswer(draft);
  });
  binder.add("onboarding.create", [&app](const Json& params) {
    const OnboardingDraft draft = onboardingDraftFromJson(objectParam(params, "draft"));
    saveOnboardingDraft(app.localValues(), draft);  // kept until the school exists
    // The Direction's code is never part of the draft: it is not kept on this device.
    const OnboardingInput input = foundingInput(draft, textParam(params, "directionPin", ""),
                                                textParam(params, "directionPinConfirmation", ""));
    // The founding works on the application's own services, the same ones every other handler in
    // this file uses, so the new school is visible to them as soon as it returns.
    const SchoolFoundingDependencies founding{.session = app.session(),
                                              .workstation = app.workstation(),
                                              .account = app.account(),
                                              .schools = app.schools(),
                                              .workspace = app.workspace(),
                                              .persistentValues = app.localValues(),
                                              .clock = app.clock(),
                                              .random = app.random()};
    // Answers the new school's id; an exception from the founding leaves the saved draft in place.
    return Json{{"schoolId", foundSchoolFromOnboarding(founding, input)}};
  });
}

void addConfigurationMethods(RpcBinder& binder, Application& app) {
  binder.add("settings.school", [&app](const Json&) { return schoolSettings(app); });
  // Saves first, then answers the settings read again from the workspace, plus a fixed message; if
  // the save throws, no answer is built.
  binder.add("settings.saveSchool", [&app](const Json& params) {
    saveSchoolConfiguration(app.workspace(), app.session().activePost(),
                            objectParam(params, "form"), objectListParam(params, "sections"),
                            app.random());
    Json answer = schoolSettings(app);
    answer["message"] = "Configuration enregistrée et journalisée.";
    return answer;
  });
  binder.add("grading.sections", [&app](const Json&) { return gradingSections(app); });
  binder.add("grading.saveRules", [&app](const Json& params) {
    const Json& rules = objectParam(params, "rules");
    // The numeric fields go through formNumber, so a blank field reaches the rules check as NaN;
    // the three text fields are required.
    const GradingRules form{.defaultScale = formNumber(rules, "defaultScale"),
                            .passingGrade = formNumber(rules, "passingGrade"),
                            .rankingMode = textParam(rules, "rankingMode"),
                            .absentPolicy = textParam(rules, "absentPolicy"),
                            .roundingMode = textParam(rules, "roundingMode"),
                            .decimalPlaces = formNumber(rules, "decimalPlaces")};
    // An absent "profileId" is passed on as empty text, and the id saveGradingRules returns is
    // answered.
    const std::string profileId =
        saveGradingRules(app.workspace(), app.session().activePost(), app.random(),
                         textParam(params, "profileId", ""), openSchoolId(app), form);
    return Json{{"profileId", profileId}};
  });
  binder.add("grading.evaluationTypes", [&app](const Json& params) {
    // The types are listed for the context's year (empty id when none) and the given profile
    // (empty when absent).
    const SchoolContext context = app.workContext().schoolContext();
    Json types = Json::array();
    for (const EvaluationTypeRow& row : listEvaluationTypes(
             app.workspace().readView(), openSchoolId(app), context.year ? context.year->id : "",
             textParam(params, "profileId", ""))) {
      types.push_back(toJson(row));
    }
    return Json{{"types", std::move(types)}};
  });
  binder.add("grading.saveEvaluationType", [&app](const Json& params) {
    const Json& form = objectParam(params, "form");
    // "weight" and "position" default to 1 only when the key is absent; a key present with null
    // still gives NaN through formNumber. "status" defaults to "active", and "id" and
    // "gradingProfileId" to empty text.
    const EvaluationTypeForm type{
        .id = textParam(form, "id", ""),
        .gradingProfileId = textParam(form, "gradingProfileId", ""),
        .name = textParam(form, "name"),
        .code = textParam(form, "code"),
        .weight = form.contains("weight") ? formNumber(form, "weight") : 1,
        .position = form.contains("position") ? formNumber(form, "position") : 1,
        .status = textParam(form, "status", "active")};
    return Json{{"typeId", saveEvaluationType(app.workspace(), app.session().activePost(),
                                              app.random(), openSchoolId(app), type)}};
  });
}

void addYearMethods(RpcBinder& binder, Application& app) {
  binder.add("years.list", [&app](const Json&) {
    Json years = Json::array();
    for (const SchoolYearRow& row :
         listRemoteSchoolYears(app.workspace().readView(), openSchoolId(app))) {
      years.push_back(toJson(row));
    }
    return Json{{"years", std::move(years)}};
  });
  // An unknown year id is answered with the user error "not_found" rather than an empty page.
  binder.add("years.workspace", [&app](const Json& params) {
    const auto page = getRemoteYearWorkspace(app.workspace().readView(), openSchoolId(app),
                                             textParam(params, "yearId"));
    if (!page)
      throw UserError("Cette année scolaire n’existe pas dans l’école active.", "not_found");
    return toJson(*page);
  });
  binder.add("years.newForm", [&app](const Json&) {
    return toJson(newSchoolYearForm(app.workspace().readView(), openSchoolId(app), app.clock()));
  });
  // These two form methods need no application: they transform the form that is sent and answer
  // it, storing nothing.
  binder.add("years.addFormPeriod", [](const Json& params) {
    return toJson(withAddedPeriod(yearFormFromJson(objectParam(params, "form"))));
  });
  binder.add("years.removeFormPeriod", [](const Json& params) {
    const int64_t index = integerParam(params, "index");
    // A negative index is refused before the cast, because casting -1 to size_t on 64 bits gives
    // 18446744073709551615; an index past the end is left to withoutPeriod.
    if (index < 0) throw InvalidParams{"Paramètre « index » invalide."};
    return toJson(
        withoutPeriod(yearFormFromJson(objectParam(params, "form")), static_cast<size_t>(index)));
  });
  binder.add("years.create", [&app](const Json& params) {
    // The form is read from the params, created in the workspace under the active post, and the
    // new year's id is answered.
    return Json{{"yearId", createRemoteSchoolYear(app.workspace(), app.session().activePost(),
                                                  yearFormFromJson(objectParam(params, "form")),
                                                  app.random())}};
  });
  binder.add("years.update", [&app](const Json& params) {
    updateRemoteSchoolYear(app.workspace(), app.session().activePost(), textParam(params, "yearId"),
                           textParam(params, "name"), textParam(params, "startsOn"),
                           textParam(params, "endsOn"));
    // The update answers an empty object; the screen reads the year again if it needs it.
    return Json::object();
  });
  binder.add("years.savePeriod", [&app](const Json& params) {
    // Answers the id that saveRemotePeriod returns for the saved period.
    return Json{{"periodId",
                 saveRemotePeriod(app.workspace(), app.session().activePost(),
                                  periodFormFromJson(objectParam(params, "form")), app.random())}};
  });
  // An activated year becomes the one the screens show.
  binder.add("years.setStatus", [&app](const Json& params) {
    const std::string yearId = textParam(params, "yearId");
    const std::string status = textParam(params, "status");
    // The status is set first, so if setRemoteYearStatus throws, the work context keeps its year.
    setRemoteYearStatus(app.workspace(), app.session().activePost(), yearId, status);
    // Only "active" moves the work context's school year; any other status leaves the selection as
    // it was, even when the selected year is the one changed.
    if (status == "active") app.workContext().select("school_year", yearId);
    return Json::object();
  });
}

}  // namespace

// Registers the three groups in order: onboarding, then configuration, then years.
void addSchoolSetupMethods(RpcBinder& binder, Application& app) {
  addOnboardingMethods(binder, app);
  addConfigurationMethods(binder, app);
  addYearMethods(binder, app);
}

}  // namespace vantrel
