#pragma once
// The school configuration's methods on the wire: settings.* (the table in host/README.md).
// The form and its sections read and write as school/school_settings_form.h says.

#include <vector>

#include "rpc/rpc_binder.h"
#include "school_settings_facade.h"

namespace vantrel {

// settings.saveSchool: {form, sections (the full edited list)}.
struct SchoolSettingsParams {
  SchoolSettingsForm form;
  std::vector<SectionSettings> sections;
};
void fromJson(const Json& json, SchoolSettingsParams& params);

// {"school" (the form, or null), "sections", "sectors": [{"value", "label"}],
// "sectionTypes": [{"key", "label", "sector"}]}, with "message" after a save.
Json toJson(const SchoolSettings& settings);

}  // namespace vantrel
