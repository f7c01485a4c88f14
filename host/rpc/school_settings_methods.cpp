// settings.school, settings.saveSchool.

#include "rpc/area_methods.h"
#include "rpc/school_settings_protocol.h"

namespace vantrel {

// Reads the params of settings.saveSchool: the "form" object goes through the form's own reader,
// then each object of "sections" is appended in the order sent, so the saved list keeps the
// editor's order.
void fromJson(const Json& json, SchoolSettingsParams& params) {
  params.form = schoolSettingsFormFromJson(objectParam(json, "form"));
  for (const Json& section : objectListParam(json, "sections")) {
    params.sections.push_back(sectionSettingsFromJson(section));
  }
}

// Builds the answer of both methods: sectors and section types are copied into plain strings, the
// school becomes null when the settings hold none, and "message" is added only when it is
// non-empty.
Json toJson(const SchoolSettings& settings) {
  Json sectors = Json::array();
  for (const Sector& sector : settings.sectors) {
    sectors.push_back({{"value", std::string(sector.value)}, {"label", std::string(sector.label)}});
  }
  Json types = Json::array();
  for (const SectionType& type : settings.sectionTypes) {
    types.push_back({{"key", std::string(type.key)},
                     {"label", std::string(type.label)},
                     {"sector", std::string(type.sector)}});
  }
  Json json{{"school", settings.school ? toJson(*settings.school) : Json(nullptr)},
            {"sections", listJson(settings.sections)},
            {"sectors", std::move(sectors)},
            {"sectionTypes", std::move(types)}};
  if (!settings.message.empty()) json["message"] = settings.message;
  return json;
}

void addSchoolSettingsMethods(RpcBinder& binder, Application& app) {
  SchoolSettingsFacade& settings = app.schoolSettings();
  // Both handlers capture the facade by reference, so it has to outlive the binder.
  binder.add("settings.school", [&settings] { return toJson(settings.settings()); });
  binder.add<SchoolSettingsParams>("settings.saveSchool",
                                   [&settings](const SchoolSettingsParams& params) {
                                     return toJson(settings.save(params.form, params.sections));
                                   });
}

}  // namespace vantrel
