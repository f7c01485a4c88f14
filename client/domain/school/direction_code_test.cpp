// The Direction's access code: asked for when a school is founded, required before a school
// gets a second post, and a locked session that leads back to the post choice with nothing
// preselected but the post that was locked. Against the real service on loopback.

#include <gtest/gtest.h>
#include <unistd.h>

#include "posts/post_editing.h"
#include "school/founding_for_test.h"
#include "school/school_creation.h"
#include "testing/device_for_test.h"
#include "testing/loopback_service.h"

namespace vantrel {
namespace direction_code_test {

namespace fs = std::filesystem;

// The account password used by registerWeb in both device tests.
const std::string kPassword = "motdepasse-sûr";

// A fixture that gives each test a loopback service and scratch folders, removed when the test
// ends.
class DirectionCodeTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the given name, so concurrent runs never share a
  // folder. A leftover from an earlier run is removed before use, and the path is recorded for the
  // destructor.
  fs::path folder(const std::string& name) {
    fs::path path = fs::temp_directory_path() /
                    ("vantrel-direction-code-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(path);
    folders_.push_back(path);
    return path;
  }
  ~DirectionCodeTest() override {
    for (const fs::path& path : folders_) fs::remove_all(path);
  }

  // A secretariat form with no id, so each save creates a post; savePost returns the new post's
  // id, which the second test reuses.
  static PostForm secretariat(const std::string& pin) {
    return {.label = "Secrétariat",
            .holderName = "Mme ADJOVI",
            .roleId = "role-administration",
            .pin = pin};
  }
  // An edit of the Direction post by its id. When keep is true and pin is empty, the current code
  // stays as it is.
  static PostForm direction(const std::string& id, const std::string& pin, bool keep) {
    return {.id = id,
            .label = "Direction initiale",
            .holderName = "Aïcha HOUNKPÈ",
            .roleId = "role-direction",
            .pin = pin,
            .keepCurrentPin = keep};
  }

  LoopbackServiceForTest service_;
  std::vector<fs::path> folders_;
};

TEST_F(DirectionCodeTest, TheOnboardingFoundsTheDirectionWithItsCode) {
  DeviceForTest device(service_.baseUrl(), folder("onboarding"));
  device.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", kPassword});
  OnboardingInput input{.schoolName = "CS Les Palmiers",
                        .schoolTypes = {"Primaire"},
                        .year = "2026 – 2027",
                        .city = "Cotonou",
                        .country = "Bénin"};
  // Each form is refused in turn on the same input. An empty code gives the "Choisissez" message
  // even when a confirmation is typed, so the missing code outranks the mismatch.
  const struct {
    const char* pin;
    const char* confirmation;
    const char* message;
  } refusals[] = {
      {"", "", "Choisissez le code d’accès de la Direction."},
      {"", "2580", "Choisissez le code d’accès de la Direction."},
      {"25a0", "25a0", "Le code doit contenir entre 4 et 8 chiffres."},
      {"123456789", "123456789", "Le code doit contenir entre 4 et 8 chiffres."},
      {"2580", "2581", "Les deux codes ne correspondent pas."},
  };
  for (const auto& refusal : refusals) {
    input.directionPin = refusal.pin;
    input.directionPinConfirmation = refusal.confirmation;
    EXPECT_EQ(messageOf([&] { foundSchoolForTest(device, input); }), refusal.message)
        << refusal.pin << " / " << refusal.confirmation;
  }
  EXPECT_TRUE(device.account.refreshRemoteSchools().empty()) << "a refused form creates no school";

  input.directionPin = input.directionPinConfirmation = "2580";
  foundSchoolForTest(device, input);
  const std::vector<PostSummary> posts = device.posts.refreshPostChoices();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].label, "Direction");
  EXPECT_TRUE(posts[0].hasPin);
  EXPECT_EQ(device.posts.preselectedPostId(), "") << "nothing is preselected before a lock";
  // Once the Direction has a code, an empty one is refused when the post is chosen.
  EXPECT_EQ(messageOf([&] { device.posts.selectPostRole("direction", posts[0].id, ""); }),
            "Code d’accès incorrect.");
  device.posts.selectPostRole("direction", posts[0].id, "2580");
  EXPECT_EQ(device.workstation.state().postRole, "direction");
}

TEST_F(DirectionCodeTest, NoSecondPostWhileTheDirectionHasNoCode) {
  DeviceForTest device(service_.baseUrl(), folder("posts"));
  device.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", kPassword});
  const std::string schoolId = device.schools.createSchool("EPP Akpakpa", "Cotonou", "Bénin");
  device.schools.openRemoteSchool(
      device.choiceOf(schoolId));  // a school without posts: no code at all
  const std::string directionId = device.postId("Direction initiale");
  // The Direction opens with an empty code because the school was created with none.
  device.posts.selectPostRole("direction", directionId, "");

  // A second post is refused while the Direction has no code, and the count below shows nothing
  // was written.
  EXPECT_EQ(messageOf([&] { device.posts.savePost(secretariat("4821")); }), kDirectionCodeFirst);
  EXPECT_EQ(device.posts.postSummaries(false).size(), 1u) << "a refused post is not written";

  device.posts.savePost(
      direction(directionId, "2580", false));  // alone, it may be saved either way
  // With the Direction's code set, the secretariat is accepted, and its returned id is kept to
  // lock it below.
  const std::string secretariatId = device.posts.savePost(secretariat("4821"));
  // Now that a second post exists, clearing the Direction's code is refused; keepCurrentPin saves
  // the post without touching the code.
  EXPECT_EQ(messageOf([&] { device.posts.savePost(direction(directionId, "", false)); }),
            kDirectionKeepsCode);
  device.posts.savePost(direction(directionId, "", true));  // "Conserver le code actuel"
  // The same secretariat post, edited by id to the locked status with no new code.
  PostForm locked = secretariat("");
  locked.id = secretariatId;
  locked.status = "locked";
  device.posts.savePost(locked);

  // The code reached the service: the Direction's post asks for it there.
  device.store.flushPending();
  // Locking the session leads back to the post choice with the locked post preselected.
  device.posts.lockPostSession();
  EXPECT_EQ(device.posts.preselectedPostId(), directionId)
      << "the post that was locked, and only it";
  EXPECT_EQ(messageOf([&] { device.posts.selectPostRole("direction", directionId, ""); }),
            "Code d’accès incorrect.");
  device.posts.selectPostRole("direction", directionId, "2580");
}

// Each case saves one post beside others and expects refuseWhileDirectionHasNoCode to throw the
// given message, or nothing. As the cases show, a new post is refused while an active Direction
// lacks a code, and a Direction may go without one only when no other active post stands beside
// it. A locked Direction and an archived post are not counted.
TEST(DirectionCodeRule, AppliesToNewPostsAndToTheDirectionsOwn) {
  const Json noCode{{"roleKey", "direction"}, {"status", "active"}};
  const Json withCode{{"roleKey", "direction"}, {"status", "active"}, {"hasPin", true}};
  // A Direction known by roleId, with a pinHash that has not yet reached the service; it counts as
  // having a code.
  const Json newCode{{"roleId", "role-direction"}, {"status", "active"}, {"pinHash", "pbkdf2…"}};
  const Json office{{"roleKey", "administration"}, {"status", "active"}};
  const Json archivedOffice{{"roleKey", "administration"}, {"status", "archived"}};
  const Json lockedNoCode{{"roleKey", "direction"}, {"status", "locked"}};
  const struct {
    const char* name;
    Json saved;
    bool isNew;
    std::vector<Json> others;
    const char* refusal;  // nullptr: saved
  } cases[] = {
      {"new post, Direction without code", office, true, {noCode}, kDirectionCodeFirst},
      {"new post, Direction with code", office, true, {withCode}, nullptr},
      {"new post, Direction's new code not yet sent", office, true, {newCode}, nullptr},
      {"new post, the Direction locked", office, true, {lockedNoCode}, nullptr},
      {"edit of another post", office, false, {noCode}, nullptr},
      {"Direction loses its code", noCode, false, {office}, kDirectionKeepsCode},
      {"Direction alone without code", noCode, false, {}, nullptr},
      {"Direction without code beside an archived post", noCode, false, {archivedOffice}, nullptr},
      {"new Direction post without code", noCode, true, {withCode}, kDirectionKeepsCode},
      {"Direction with code beside one without", withCode, false, {noCode}, kDirectionCodeFirst},
  };
  for (const auto& test : cases) {
    const SavedPost saved{"p-1", test.saved};
    std::string message;
    try {
      refuseWhileDirectionHasNoCode(saved, test.isNew, test.others);
    } catch (const UserError& error) {
      message = error.what();
      // Every refusal carries the code direction_pin_missing, whichever of the two messages it
      // shows.
      EXPECT_EQ(error.code(), "direction_pin_missing") << test.name;
    }
    EXPECT_EQ(message, test.refusal ? test.refusal : "") << test.name;
  }
}

}  // namespace direction_code_test
}  // namespace vantrel
