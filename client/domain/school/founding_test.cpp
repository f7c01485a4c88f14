// The founding form's one order of checks, as the onboarding's steps, the founding operation
// and its planner apply it; and a founding tried again after the local store refused its
// batch, against the real service on loopback.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "school/founding_checks.h"
#include "school/founding_for_test.h"
#include "school/school_creation.h"
#include "school/school_founding.h"
#include "store/sqlite.h"
#include "testing/device_for_test.h"

namespace vantrel {
namespace founding_test {

namespace fs = std::filesystem;

// A form that passes every rule at the access step, and each case changes only what it tests.
// roles keeps its default, which the "complete" case shows includes the Direction.
const OnboardingInput kComplete{.schoolName = "CS Les Palmiers",
                                .schoolTypes = {"Primaire"},
                                .year = "2026 – 2027",
                                .city = "Cotonou",
                                .country = "Bénin",
                                .directionPin = "2580",
                                .directionPinConfirmation = "2580"};

// Where it can, each case breaks two rules and expects only the earlier rule's message, which pins
// the order of the checks.
TEST(FoundingForm, ChecksInOneOrderOnEveryPath) {
  struct Case {
    const char* name;
    std::function<void(OnboardingInput&)> change;  // applied to kComplete
    FoundingStep step;
    const char* message;  // nullptr: accepted
    const char* code = "invalid_form";
  };
  const std::vector<Case> cases = {
      {"complete", [](OnboardingInput&) {}, FoundingStep::kAccess, nullptr},
      {"nothing but a blank name", [](OnboardingInput& in) { in = {.schoolName = " "}; },
       FoundingStep::kSchool, "Le nom de l’établissement est obligatoire."},
      {"no type, no year",
       [](OnboardingInput& in) {
         in.schoolTypes.clear();
         in.year = "";
       },
       FoundingStep::kSchool, "Choisissez au moins un type d’enseignement."},
      {"a type that seeds nothing, no year",
       [](OnboardingInput& in) {
         in.schoolTypes = {"Lycée"};
         in.year = "";
       },
       FoundingStep::kSchool, "Aucun profil pédagogique ne correspond à cet établissement.",
       "no_profile"},
      {"blank year, no city",
       [](OnboardingInput& in) {
         in.year = " ";
         in.city = "";
       },
       FoundingStep::kSchool, "L’année scolaire est obligatoire."},
      {"blank city, no country",
       [](OnboardingInput& in) {
         in.city = " ";
         in.country = "";
       },
       FoundingStep::kSchool, "La ville est obligatoire."},
      {"blank country, no Direction",
       [](OnboardingInput& in) {
         in.country = " ";
         in.roles = {"secretariat"};
       },
       FoundingStep::kSchool, "Le pays est obligatoire."},
      {"no Direction, no code",
       [](OnboardingInput& in) {
         in.roles = {"secretariat"};
         in.directionPin = in.directionPinConfirmation = "";
       },
       FoundingStep::kSchool, "Le poste Direction est obligatoire."},
      {"the school step leaves the code to the next",
       [](OnboardingInput& in) { in.directionPin = in.directionPinConfirmation = ""; },
       FoundingStep::kSchool, nullptr},
      {"no code, a confirmation", [](OnboardingInput& in) { in.directionPin = ""; },
       FoundingStep::kAccess, "Choisissez le code d’accès de la Direction."},
      {"letters",
       [](OnboardingInput& in) { in.directionPin = in.directionPinConfirmation = "25a0"; },
       FoundingStep::kAccess, "Le code doit contenir entre 4 et 8 chiffres."},
      {"three digits",
       [](OnboardingInput& in) { in.directionPin = in.directionPinConfirmation = "258"; },
       FoundingStep::kAccess, "Le code doit contenir entre 4 et 8 chiffres."},
      {"nine digits",
       [](OnboardingInput& in) { in.directionPin = in.directionPinConfirmation = "123456789"; },
       FoundingStep::kAccess, "Le code doit contenir entre 4 et 8 chiffres."},
      {"two different codes", [](OnboardingInput& in) { in.directionPinConfirmation = "2581"; },
       FoundingStep::kAccess, "Les deux codes ne correspondent pas."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    OnboardingInput input = kComplete;
    test.change(input);
    const std::optional<FoundingRefusal> refusal = foundingFormError(input, test.step);
    EXPECT_EQ(refusal ? refusal->message : "", test.message ? test.message : "");
    if (refusal) {
      EXPECT_EQ(refusal->code, test.code);
    }
    // Only refused access-step forms go on to the planner; accepted forms and school-step cases
    // stop here.
    if (!test.message || test.step != FoundingStep::kAccess) continue;
    // The planner of the founding batch refuses the same form with the same first rule.
    SeededRandomForTest random(3);
    // The planner gets a school id, the year 2026 and seed 3, and only its message is compared.
    EXPECT_EQ(messageOf([&] { planFoundingBatch("school-1", input, 2026, random); }), test.message);
  }
}

class SchoolFoundingTest : public ::testing::Test {
 protected:
  // One folder per process, cleared before the device uses it.
  SchoolFoundingTest()
      : folder_(fs::temp_directory_path() / ("vantrel-founding-" + std::to_string(getpid()))) {
    fs::remove_all(folder_);
  }

  LoopbackServiceForTest service_;
  fs::path folder_;
};

TEST_F(SchoolFoundingTest, ARetryAfterTheLocalStoreRefusedTheBatchFoundsTheSameSchool) {
  DeviceForTest device(service_.baseUrl(), folder_, /*removeFolder=*/true);
  device.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", "motdepasse-sûr"});
  const std::string accountId = device.session.accountId();
  // The key under which an unfinished founding keeps its school id between attempts.
  const std::string unfinished = unfinishedFoundingKey(accountId);

  // The account's database refuses every change queued for the service, as a full disk would.
  device.offline.read(accountId, "none");  // creates the database
  // Opened without create, because read() above has already made the file.
  sqlite::Database disk(device.offline.databasePath(accountId), /*create=*/false);
  // The trigger aborts every insert into outbox, so the founding fails when the local store queues
  // its batch, after the school already exists at the service.
  disk.exec(
      "CREATE TRIGGER refuse_changes BEFORE INSERT ON outbox "
      "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");

  // Twice refused: the school created at the service the first time is the one tried again.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    // Each attempt fails with the store's write error yet leaves exactly one school listed, and
    // the kept key names it. So the second attempt reuses the first one's school rather than
    // creating another.
    EXPECT_EQ(messageOf([&] { foundSchoolForTest(device, kComplete); }), sqlite::kWriteFailed);
    const Json listed = device.account.refreshRemoteSchools();
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    const std::optional<Json> kept = device.values.getJson(unfinished);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->value("schoolId", ""), listed[0].value("schoolId", ""));
  }
  const std::string created = device.values.getJson(unfinished)->value("schoolId", "");

  // With the trigger gone, the same call succeeds and returns the school kept from the failed
  // attempts.
  disk.exec("DROP TRIGGER refuse_changes");
  EXPECT_EQ(foundSchoolForTest(device, kComplete), created);
  EXPECT_EQ(device.account.refreshRemoteSchools().size(), 1u);
  EXPECT_FALSE(device.values.getJson(unfinished)) << "forgotten once the batch is written";
  // The founding batch is the school's: its year and the Direction's post with its code.
  const std::vector<RecordPtr> years = device.store.records("school_year");
  ASSERT_EQ(years.size(), 1u);
  EXPECT_EQ(years[0]->parsedData()["name"], "2026 – 2027");
  const std::vector<PostSummary> posts = device.posts.refreshPostChoices();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].label, "Direction");
  EXPECT_TRUE(posts[0].hasPin);
}

}  // namespace founding_test
}  // namespace vantrel
