/*
 * Tests the two planners that write a school's setup. planFoundingBatch turns onboarding answers
 * into one ordered batch of record changes. planSchoolConfiguration turns the settings form and
 * the edited sections into a batch, after checking them against stored records read through a
 * ReadView. The helpers build records (make, configuredSchool) and screen drafts (form, section).
 * They also flatten a batch into its entity types (typesOf) or capture the UserError message an
 * action throws (errorOf). Each test seeds its random source, so generated ids and keys stay the
 * same from run to run.
 */
#include <gtest/gtest.h>

#include "records/json_reading.h"
#include "records/record.h"
#include "records/record_for_test.h"
#include "records/record_set.h"
#include "school/school_configuration.h"
#include "school/school_creation.h"
#include "support/user_error.h"

namespace vantrel {
namespace school_setup_test {

// The version defaults to 1 and reaches recordForTest through a designated initializer, so stored
// records look already saved.
RecordPtr make(const std::string& type, const std::string& id, Json data, int64_t version = 1) {
  return recordForTest(type, id, data, {.version = version});
}

// Flattening a batch to its entity types lets one vector comparison check the whole shape and
// order of the batch.
std::vector<std::string> typesOf(const std::vector<RecordChange>& batch) {
  std::vector<std::string> types;
  for (const RecordChange& change : batch) types.push_back(change.entityType);
  return types;
}

// Gives the UserError message, or an empty string when the action finishes without throwing; any
// other exception escapes and fails the test.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const UserError& error) {
    return error.what();
  }
  return "";
}

// A direction post holding both settings permissions; ChecksInOrder copies it and strips it down
// to get a post that must be refused.
const ActivePostContext kDirection{.schoolId = "school-1",
                                   .postId = "p-dir",
                                   .roleKey = "direction",
                                   .permissions = {"settings.read", "settings.write"}};

// The expected batch is the school, its year, then for each preset section a grading_profile,
// three periods and three evaluation types, and last the direction post_account: 1 + 1 + 7 + 7 + 1
// = 17 changes, indices 0 to 16.
TEST(SchoolCreation, OneBatchWithTheSchoolItsYearSectionsAndTheDirectionPost) {
  SeededRandomForTest random(7);
  // The padded name checks trimming, and the types are listed secondary first to show that the
  // sections still come out in table order.
  const OnboardingInput input{.schoolName = " CS Les Palmiers ",
                              .schoolTypes = {"Secondaire général", "Primaire"},
                              .year = "2026 – 2027",
                              .city = "Cotonou",
                              .country = "Bénin",
                              .directionPin = "2580",
                              .directionPinConfirmation = "2580"};
  // The label carries two four-digit years, so the 2026 passed as the current year is not what
  // dates this year.
  const std::vector<RecordChange> batch = planFoundingBatch("school-1", input, 2026, random);
  EXPECT_EQ(typesOf(batch), (std::vector<std::string>{
                                "school", "school_year", "grading_profile", "period", "period",
                                "period", "evaluation_type", "evaluation_type", "evaluation_type",
                                "grading_profile", "period", "period", "period", "evaluation_type",
                                "evaluation_type", "evaluation_type", "post_account"}));
  const Json& school = batch[0].data;
  EXPECT_EQ(school["name"], "CS Les Palmiers");
  // The school type keeps the labels in input order, joined by " · ".
  EXPECT_EQ(school["schoolType"], "Secondaire général · Primaire");
  // Both labels belong to the general sector, and "secondaire" appears in the joined labels, which
  // gives the kind "secondary" as kindForSector would.
  EXPECT_EQ(school["educationSector"], "general");
  EXPECT_EQ(school["kind"], "secondary");
  EXPECT_EQ(school["country"], "Bénin");
  const Json& year = batch[1].data;
  // The dates come from the label's years: 1 September of the first year to 31 July of the second.
  EXPECT_EQ(year["startsOn"], "2026-09-01");
  EXPECT_EQ(year["endsOn"], "2027-07-31");
  EXPECT_EQ(year["status"], "active");
  // Sections in table order: the primary first, its first period open and dated.
  EXPECT_EQ(batch[2].data["profileKey"], "primary");
  EXPECT_EQ(batch[2].data["position"], 1);
  // Each period links back to both its profile and the year through their entity ids in the same
  // batch.
  EXPECT_EQ(batch[3].data["gradingProfileId"], batch[2].entityId);
  EXPECT_EQ(batch[3].data["schoolYearId"], batch[1].entityId);
  EXPECT_EQ(batch[3].data["status"], "open");
  EXPECT_EQ(batch[4].data["status"], "draft");
  // This is the end splitIntoPeriods gives the first of three periods over this year: the year is
  // 334 days long, and the first period ends 334 / 3 = 111 days after 1 September, less one day,
  // on 20 December.
  EXPECT_EQ(batch[3].data["endsOn"], "2026-12-20");
  // Index 9 is the second profile, after the primary's seven changes.
  EXPECT_EQ(batch[9].data["profileKey"], "secondary");
  // The post account comes last, after every section.
  EXPECT_EQ(batch[16].data["label"], "Direction");
  EXPECT_EQ(batch[16].data["roleId"], "role-direction");

  // A training centre is a cohort section: its periods come with its classes.
  const auto training = planFoundingBatch("school-1",
                                          {.schoolName = "CFP",
                                           .schoolTypes = {"Centre de formation"},
                                           .year = "Session 2026",
                                           .city = "Cotonou",
                                           .country = "Bénin",
                                           .directionPin = "2580",
                                           .directionPinConfirmation = "2580"},
                                          2026, random);
  const std::vector<std::string> trainingTypes = typesOf(training);
  // A training centre still gets its section, but no period change is written for it.
  EXPECT_EQ(std::count(trainingTypes.begin(), trainingTypes.end(), "period"), 0);
}

// A school with one primary section (a stored pass mark of 0) and an active year.
RecordSet configuredSchool() {
  // The stored profile has no defaultScale, so the save test can check that a missing rule is
  // filled from the preset.
  return RecordSet::from({
      make("school", "school-1",
           {{"name", "EPP Akpakpa"}, {"motto", "Travail"}, {"country", "Bénin"}}),
      make("school_year", "y1", {{"status", "active"}}),
      make("grading_profile", "sec-1",
           {{"profileKey", "primary"}, {"name", "Primaire"}, {"passingGrade", 0}, {"position", 1}}),
  });
}

// update() overwrites the base with any key in `changes`. The empty email and blank country are
// there on purpose: the country is later replaced by the default.
Json form(Json changes = Json::object()) {
  Json base{{"name", "EPP Akpakpa"}, {"email", ""}, {"country", " "}, {"motto", "Travail"}};
  base.update(changes);
  return base;
}

// Snake_case keys, as the screen sends them; the id "sec-1" and version 1 match the profile stored
// by configuredSchool.
Json section(Json changes = Json::object()) {
  Json base{{"id", "sec-1"},       {"profile_key", "primary"}, {"name", "Primaire"},
            {"sector", "general"}, {"type_keys", {"primary"}}, {"version", 1}};
  base.update(changes);
  return base;
}

TEST(SchoolConfiguration, ReadsTheFormAndTheSections) {
  const RecordSet records = configuredSchool();
  const ReadView view(records, {});
  const Json settings = readSchoolSettings(view, "school-1");
  EXPECT_EQ(settings["name"], "EPP Akpakpa");
  // A field the school record lacks is read as null, not as an empty string.
  EXPECT_TRUE(settings["short_name"].is_null());
  // The stored school has no kind, yet it is read as "mixed".
  EXPECT_EQ(settings["kind"], "mixed");
  // Without a school record the read gives null, not the blank form.
  EXPECT_TRUE(readSchoolSettings(ReadView(RecordSet(), {}), "school-1").is_null());
  const std::vector<Json> sections = listSections(view, "school-1");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0]["type_keys"], Json::array({"primary"}));  // read from the key
  EXPECT_EQ(sections[0]["sector"], "general");
}

// The drafts the screen starts from: a school without a record gets the blank form, "Ajouter
// une section" the new section, placed after those being edited; saved as they are, they make
// the school's first batch.
TEST(SchoolConfiguration, TheBlankFormAndANewSectionSaveAsTheyAre) {
  // The blank form's defaults fill the name and the country and leave the motto null.
  const Json blank = blankSchoolForm("school-1");
  EXPECT_EQ(blank["name"], "Établissement Vantrel");
  EXPECT_EQ(blank["country"], "Bénin");
  EXPECT_TRUE(blank["motto"].is_null());
  // The position is one past the count given; a negative count still gives position 1.
  const Json draft = newSectionDraft("school-1", 2);
  EXPECT_EQ(draft["position"], 3);
  EXPECT_EQ(newSectionDraft("school-1", -1)["position"], 1);

  SeededRandomForTest random(5);
  // With no records at all, the blank form and one new section make the first batch.
  const std::vector<RecordChange> batch = planSchoolConfiguration(
      ReadView(RecordSet(), {}), "school-1", blank, {draft}, kDirection, random);
  ASSERT_GE(batch.size(), 2u);
  EXPECT_EQ(batch[0].data["name"], "Établissement Vantrel");
  // The kind follows the sections, not the form.
  EXPECT_EQ(batch[0].data["kind"], "primary");  // from its one primary section
  EXPECT_EQ(batch[1].data["name"], "Nouvelle section");
}

// Each case breaks a rule and expects that rule's message, so the order in which the checks run is
// part of what is tested. In the first case a one-letter name and a bad email fail together, and
// the name message wins.
TEST(SchoolConfiguration, ChecksInOrder) {
  struct Case {
    Json form;
    std::vector<Json> sections;
    std::string message;
  };
  const std::vector<Case> cases = {
      {form({{"name", "E"}, {"email", "x"}}), {}, "Le nom de l’établissement est obligatoire."},
      {form({{"founder_email", "promoteur@ecole"}}),
       {},
       "Une adresse email de l’établissement est invalide."},
      {form(), {}, "Ajoutez au moins une section à l’établissement."},
      {form(), {section({{"name", " "}})}, "Chaque section doit avoir un nom."},
      {form(),
       {section(), section({{"name", "Lycée"}, {"type_keys", {"technical"}}})},
       "Les types de la section « Lycée » sont invalides."},
      {form(),
       {section({{"type_keys", Json::array()}})},
       "Les types de la section « Primaire » sont invalides."},
      {form(),
       {section({{"type_keys", {"primary", "secondary"}}})},
       "Le primaire et le secondaire doivent être configurés comme deux sections distinctes."},
      {form(),
       {section({{"academic_lead_email", "censeur@ecole bj"}})},
       "Une adresse email de la section « Primaire » est invalide."},
  };
  const RecordSet records = configuredSchool();
  // One random source is shared by every case; its values do not affect which message is thrown.
  SeededRandomForTest random(3);
  // Each case is planned against the same configured school.
  for (const Case& test : cases) {
    EXPECT_EQ(errorOf([&] {
                planSchoolConfiguration(ReadView(records, {}), "school-1", test.form, test.sections,
                                        kDirection, random);
              }),
              test.message);
  }
  // A post copied from the direction one but with another role and read permission only is
  // refused, even with a form and section that pass every other check.
  ActivePostContext reader = kDirection;
  reader.roleKey = "administration";
  reader.permissions = {"settings.read"};
  EXPECT_EQ(errorOf([&] {
              planSchoolConfiguration(ReadView(records, {}), "school-1", form(), {section()},
                                      reader, random);
            }),
            "Cette action nécessite l’autorisation de la Direction.");
}

TEST(SchoolConfiguration, SavesTheSchoolKeepsStoredRulesAndSeedsANewSection) {
  const RecordSet records = configuredSchool();
  SeededRandomForTest random(3);
  // An empty id and version 0 mark a section not yet stored; the padded director email checks
  // trimming.
  const Json maternelle{{"id", ""},
                        {"name", "Maternelle"},
                        {"sector", "preschool"},
                        {"type_keys", {"preschool"}},
                        {"director_email", " dir@ecole.bj "},
                        {"version", 0}};
  const std::vector<RecordChange> batch = planSchoolConfiguration(
      ReadView(records, {}), "school-1", form(), {section(), maternelle}, kDirection, random);
  const std::vector<std::string> types = typesOf(batch);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types[0], "school");
  // The form's blank country is replaced by "Bénin".
  EXPECT_EQ(batch[0].data["country"], "Bénin");  // blank country
  // Two sections from different sectors make both the kind and the sector "mixed".
  EXPECT_EQ(batch[0].data["kind"], "mixed");     // two sections
  EXPECT_EQ(batch[0].data["educationSector"], "mixed");
  EXPECT_EQ(batch[0].data["motto"], "Travail");
  // The form has no short_name, so the saved school carries a null shortName.
  EXPECT_TRUE(batch[0].data["shortName"].is_null());

  // A stored section keeps its entity id and comes right after the school.
  EXPECT_EQ(batch[1].entityId, "sec-1");
  EXPECT_EQ(batch[1].data["passingGrade"], 0);   // a stored 0 stays
  EXPECT_EQ(batch[1].data["defaultScale"], 20);  // a missing rule takes the preset's
  EXPECT_EQ(batch[2].entityType, "grading_profile");
  // The new section is placed after the one stored at position 1.
  EXPECT_EQ(batch[2].data["position"], 2);
  EXPECT_EQ(batch[2].data["directorEmail"], "dir@ecole.bj");
  // A generated profile key is "section_" followed by 32 characters, 40 in all.
  EXPECT_EQ(batch[2].data["profileKey"].get<std::string>().rfind("section_", 0), 0u);
  EXPECT_EQ(batch[2].data["profileKey"].get<std::string>().size(), 8u + 32u);
  // The new section's periods go to the active year, undated, the first open.
  std::vector<Json> periods;
  for (const RecordChange& change : batch) {
    if (change.entityType == "period") periods.push_back(change.data);
  }
  ASSERT_EQ(periods.size(), 3u);
  // The periods are only those of the new section; the stored one gets none.
  EXPECT_EQ(periods[0]["schoolYearId"], "y1");
  EXPECT_EQ(periods[0]["gradingProfileId"], batch[2].entityId);
  EXPECT_EQ(periods[0]["status"], "open");
  // Passes whether startsOn is absent or null.
  EXPECT_FALSE(periods[0].contains("startsOn") && !periods[0]["startsOn"].is_null());
  EXPECT_EQ(std::count(types.begin(), types.end(), "evaluation_type"), 3);

  // One preschool section alone makes a preschool school of that sector.
  const Json onlyMaternelle = maternelle;
  // The same draft alone, without the stored primary section.
  const auto single = planSchoolConfiguration(ReadView(records, {}), "school-1", form(),
                                              {onlyMaternelle}, kDirection, random);
  EXPECT_EQ(single[0].data["kind"], "preschool");
  EXPECT_EQ(single[0].data["educationSector"], "preschool");
}

}  // namespace school_setup_test
}  // namespace vantrel
