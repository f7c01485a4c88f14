// The school configuration form as plain structs: read from the configuration's JSON and
// written back, nothing is lost or added, whatever the configuration fills in.

#include "school/school_settings_form.h"

#include <gtest/gtest.h>

#include "records/read_view.h"
#include "records/record_for_test.h"
#include "records/record_set.h"
#include "school/school_configuration.h"

namespace vantrel {
namespace school_settings_form_test {

// A school whose record holds every field of the form, with two sections.
RecordSet filledSchool() {
  // kind and educationSector are set apart from the text loop because the form carries them as
  // plain strings, not optional texts.
  Json school{{"kind", "primary"}, {"educationSector", "general"}};
  for (const char* key :
       {"code",         "name",         "shortName", "address",      "district",
        "city",         "department",   "country",   "directorName", "founderName",
        "founderPhone", "founderEmail", "phone",     "whatsapp",     "email",
        "website",      "motto",        "logoPath",  "stampPath",    "signaturePath"}) {
    // Each field gets its own value, such as "valeur city", so a member pointer paired with the
    // wrong key would show as a mismatch below.
    school[key] = std::string("valeur ") + key;
  }
  Json heads{{"officialCode", "EPP-12"},
             {"directorName", "M. DOSSOU"},
             {"directorPhone", "97000000"},
             {"directorEmail", "dossou@ecole.bj"},
             {"academicLeadName", "Mme AGBO"},
             {"academicLeadPhone", "96000000"},
             {"academicLeadEmail", "agbo@ecole.bj"}};
  // Only the "sec-2" section carries the head fields, so the sections cover both filled and null
  // heads.
  Json primary = heads;
  primary.update({{"profileKey", "primary"}, {"name", "Primaire"}, {"position", 2}});
  return RecordSet::from({
      recordForTest("school", "school-1", school, {.version = 4}),
      recordForTest("grading_profile", "sec-2", primary, {.version = 3}),
      recordForTest("grading_profile", "sec-1",
                    {{"name", "Maternelle"}, {"sector", "preschool"}, {"typeKeys", {"preschool"}}}),
  });
}

TEST(SchoolSettingsForm, ReadsAndWritesWhatTheConfigurationReadsAndWrites) {
  const RecordSet records = filledSchool();
  const ReadView view(records, {});
  const Json school = readSchoolSettings(view, "school-1");
  // Whole-JSON equality checks that the round trip neither drops nor adds any key or value.
  EXPECT_EQ(toJson(schoolSettingsFormFromJson(school)), school);
  const std::vector<Json> sections = listSections(view, "school-1");
  // Both sections must be listed, or the loop below would prove nothing for the missing one.
  ASSERT_EQ(sections.size(), 2u);
  for (const Json& section : sections) {
    EXPECT_EQ(toJson(sectionSettingsFromJson(section)), section) << section.dump();
  }
  // The blank school form and the new-section draft are two more shapes the configuration
  // produces, checked the same way.
  const Json blank = blankSchoolForm("school-1");
  EXPECT_EQ(toJson(schoolSettingsFormFromJson(blank)), blank);
  const Json draft = newSectionDraft("school-1", 2);
  EXPECT_EQ(toJson(sectionSettingsFromJson(draft)), draft);
}

TEST(SchoolSettingsForm, ReadsAFormAsLeniently) {
  const SchoolSettingsForm form = schoolSettingsFormFromJson(
      {{"name", "  EPP Akpakpa "}, {"phone", 97000000}, {"email", "  "}, {"motto", nullptr}});
  EXPECT_EQ(form.name, "EPP Akpakpa");
  EXPECT_EQ(form.phone, "97000000");
  EXPECT_EQ(form.email, std::nullopt);
  EXPECT_EQ(form.motto, std::nullopt);
  const SectionSettings section =
      sectionSettingsFromJson({{"name", "Primaire"}, {"typeKeys", {"primary", ""}}});
  // The empty type key is dropped, so only "primary" remains.
  EXPECT_EQ(section.typeKeys, std::vector<std::string>{"primary"});
}

}  // namespace school_settings_form_test
}  // namespace vantrel
