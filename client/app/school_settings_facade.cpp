/*
 * Reads and saves the open school's configuration through the workspace store. settings joins the
 * fixed sector and section-type lists with the school record and sections the read view holds.
 * save converts the edited forms to JSON, passes them with the active post to
 * saveSchoolConfiguration, then re-reads the settings so the answer is what was stored.
 */
#include "school_settings_facade.h"

#include "school/school_configuration.h"
#include "session/account_session.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"

namespace vantrel {

SchoolSettings SchoolSettingsFacade::settings() {
  const WorkspacePtr workspace = workspace_.workspace();
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  const ReadView view = workspace_.readView();
  SchoolSettings settings{.sectors = vantrel::sectors(), .sectionTypes = vantrel::sectionTypes()};
  const Json school = readSchoolSettings(view, workspace->schoolId);
  // A school without a record leaves school empty instead of failing; its sections are still
  // listed.
  if (!school.is_null()) settings.school = schoolSettingsFormFromJson(school);
  for (const Json& section : listSections(view, workspace->schoolId)) {
    settings.sections.push_back(sectionSettingsFromJson(section));
  }
  return settings;
}

SchoolSettings SchoolSettingsFacade::save(const SchoolSettingsForm& form,
                                          const std::vector<SectionSettings>& sections) {
  std::vector<Json> sectionForms;
  for (const SectionSettings& section : sections) sectionForms.push_back(toJson(section));
  saveSchoolConfiguration(workspace_, session_.activePost(), toJson(form), sectionForms, random_);
  // Fails with no_school if the school was closed meanwhile, since settings checks the workspace
  // again.
  SchoolSettings saved = settings();
  saved.message = "Configuration enregistrée et journalisée.";
  return saved;
}

}  // namespace vantrel
