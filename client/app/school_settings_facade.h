#pragma once
// The school configuration screen: the school's form and its sections, the sectors and
// section types a section may take, and the save (school/school_configuration.h holds the
// rules: settings.write, then the form's checks in the screen's order).

#include <optional>
#include <string>
#include <vector>

#include "school/school_settings_form.h"
#include "school/school_types.h"

namespace vantrel {

class AccountSession;
class RandomSource;
class WorkspaceStore;

struct SchoolSettings {
  std::optional<SchoolSettingsForm> school;  // none while the school has no record
  std::vector<SectionSettings> sections;     // by position
  std::vector<Sector> sectors;
  std::vector<SectionType> sectionTypes;
  std::string message;  // after a save: "Configuration enregistrée et journalisée."
};

class SchoolSettingsFacade {
 public:
  SchoolSettingsFacade(AccountSession& session, WorkspaceStore& workspace, RandomSource& random)
      : session_(session), workspace_(workspace), random_(random) {}

  // Raises UserError "Aucun établissement n’est ouvert." when no school is open.
  SchoolSettings settings();
  // Saves the form and the full edited list of sections in one batch; raises the first
  // failed rule and writes nothing. Answers the settings as saved, with the message.
  SchoolSettings save(const SchoolSettingsForm& form, const std::vector<SectionSettings>& sections);

 private:
  AccountSession& session_;
  WorkspaceStore& workspace_;
  RandomSource& random_;
};

}  // namespace vantrel
