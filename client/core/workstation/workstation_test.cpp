// The workstation against the real service on loopback: signing up, in and out, refreshing
// the access token, resetting a password by code, founding and opening a school, choosing,
// locking and reopening posts online and offline, sections, roles and device binding.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "access/permissions.h"
#include "support/user_error.h"
#include "testing/device_for_test.h"
#include "workstation/device_binding.h"
#include "workstation/workstation_posts.h"

namespace vantrel {
namespace workstation_test {

namespace fs = std::filesystem;

const std::string kPassword = "motdepasse-sûr";
const std::string kDirectionPin = "2580";

// One device of a test: its own folder, gone with it.
struct Device : DeviceForTest {
  Device(const std::string& baseUrl, const std::string& name)
      : DeviceForTest(baseUrl, freshFolder(name), /*removeFolder=*/true) {}
  static fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() /
                            ("vantrel-workstation-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder);
    return folder;
  }
};

class WorkstationTest : public ::testing::Test {
 protected:
  // Signs up the Direction's account on `device`, founds a school and opens it with its
  // "Direction initiale" post active, protected by kDirectionPin (no other post may be created
  // before).
  std::string foundSchool(Device& device) {
    device.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", kPassword});
    const std::string schoolId =
        device.schools.createSchool("Complexe scolaire Les Palmiers", "Cotonou", "Bénin");
    device.schools.openRemoteSchool(device.choiceOf(schoolId));
    const std::string direction = device.postId("Direction initiale");
    device.posts.selectPostRole("direction", direction, "");
    device.posts.savePost({.id = direction,
                           .label = "Direction initiale",
                           .holderName = "Aïcha HOUNKPÈ",
                           .roleId = "role-direction",
                           .pin = kDirectionPin});
    return schoolId;
  }

  // The 6-digit code of the last reset message the service left in its outbox folder.
  std::string lastResetCode() {
    service_.service().waitForResetMailForTest();  // the message is written in the background
    std::string code;
    for (const auto& file : fs::directory_iterator(service_.dataFolder() / "outbox")) {
      std::ifstream in(file.path());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text = std::regex_replace(text, std::regex("=\r?\n"), "");  // quoted-printable soft breaks
      std::smatch match;
      if (std::regex_search(text, match, std::regex("est : ([0-9]{6})"))) code = match[1];
    }
    return code;
  }

  PostForm secretariatForm(const std::string& pin, std::vector<std::string> sections = {}) {
    PostForm form;
    form.label = "Secrétariat";
    form.holderName = "Mme ADJOVI";
    form.roleId = "role-administration";
    form.pin = pin;
    form.sectionIds = std::move(sections);
    return form;
  }

  LoopbackServiceForTest service_;
};

TEST_F(WorkstationTest, SignUpSignInRefreshAndResetByCode) {
  Device device(service_.baseUrl(), "account");
  device.account.registerWeb({"  Aïcha ", " HOUNKPÈ", "  Direction@Ecole.BJ ", kPassword});
  WorkstationState state = device.workstation.state();
  EXPECT_TRUE(state.webAuthenticated);
  EXPECT_EQ(state.currentUserName, "HOUNKPÈ Aïcha");
  EXPECT_EQ(state.currentUserInitials, "HA");

  device.account.logoutWeb();
  EXPECT_FALSE(device.workstation.state().webAuthenticated);
  EXPECT_EQ(messageOf([&] { device.account.refreshRemoteSchools(); }),
            "Connectez-vous pour accéder à vos établissements.");

  device.account.loginWeb(" DIRECTION@ecole.bj ", kPassword);
  EXPECT_EQ(device.workstation.state().currentUserName, "HOUNKPÈ Aïcha");
  EXPECT_TRUE(device.requested("/schools"));

  // Within 30 s of the access token's expiry, the next call refreshes it first.
  device.account.refreshRemoteSchools();
  EXPECT_FALSE(device.requested("/auth/refresh"));
  device.recording.clear();
  device.clock.advance(15 * 60 * 1000 - 20 * 1000);
  device.account.refreshRemoteSchools();
  ASSERT_GE(device.recording.requests().size(), 2u);
  EXPECT_NE(device.recording.requests()[0].url.find("/auth/refresh"), std::string::npos);
  EXPECT_NE(device.recording.requests()[1].url.find("/schools"), std::string::npos);

  // Another launch on the same folder takes the session up again.
  {
    SessionValues process;
    AccountSession again({device.client, device.values, process, device.clock, device.random, {}});
    EXPECT_TRUE(again.restoreSession());
    EXPECT_EQ(again.accountName(), "HOUNKPÈ Aïcha");
  }

  // The account settings: read, changed, and the session's name follows.
  EXPECT_EQ(device.session.getAccount()["email"], "direction@ecole.bj");
  const Json changed = device.session.updateAccount({.firstName = "Aïcha Bénédicte",
                                                     .lastName = "HOUNKPÈ",
                                                     .email = "direction@ecole.bj",
                                                     .currentPassword = kPassword});
  EXPECT_EQ(changed["firstName"], "Aïcha Bénédicte");
  EXPECT_EQ(device.workstation.state().currentUserName, "HOUNKPÈ Aïcha Bénédicte");

  device.account.requestWebPasswordReset("direction@ecole.bj");
  const std::string code = lastResetCode();
  ASSERT_EQ(code.size(), 6u);
  const std::string wrong = code == "000000" ? "000001" : "000000";
  EXPECT_EQ(messageOf([&] {
              device.account.resetWebPassword("direction@ecole.bj", wrong, "nouveau-mdp-2027");
            }),
            "Code invalide ou expiré. Demandez un nouveau code.");
  device.account.resetWebPassword("direction@ecole.bj", code, "nouveau-mdp-2027");
  device.account.logoutWeb();
  EXPECT_NE(messageOf([&] { device.account.loginWeb("direction@ecole.bj", kPassword); }), "");
  device.account.loginWeb("direction@ecole.bj", "nouveau-mdp-2027");
  EXPECT_TRUE(device.workstation.state().webAuthenticated);
}

TEST_F(WorkstationTest, FoundingAndOpeningASchoolCreatesItsFirstPostOnce) {
  Device first(service_.baseUrl(), "first");
  first.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", kPassword});
  const std::string schoolId =
      first.schools.createSchool("Complexe scolaire Les Palmiers", "Cotonou", "Bénin");
  EXPECT_EQ(first.workstation.state().activeSchoolId, schoolId);
  EXPECT_TRUE(first.posts.postSummaries(false).empty());

  first.schools.openRemoteSchool(first.choiceOf(schoolId));
  first.schools.openRemoteSchool(first.choiceOf(schoolId));
  first.store.waitForBackgroundSync();
  const std::vector<PostSummary> posts = first.posts.postSummaries(false);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].label, "Direction initiale");
  EXPECT_EQ(posts[0].roleKey, "direction");
  EXPECT_EQ(first.data("post_account", posts[0].id)["provisionedFromLegacyImport"], true);
  const WorkstationState state = first.workstation.state();
  ASSERT_EQ(state.schools.size(), 1u);
  EXPECT_TRUE(state.schools[0].active);
  EXPECT_EQ(state.postRoleLabel, "Poste à choisir");

  // This service has no older-version schools: its refusal stops the preparation at once.
  EXPECT_EQ(messageOf([&] {
              first.schools.openRemoteSchool({{"legacySchoolId", "v1-42"}, {"state", "legacy"}});
            }),
            "Aucune version antérieure n’est à préparer sur ce service : les établissements y "
            "sont déjà prêts.");
  EXPECT_EQ(messageOf([&] {
              first.schools.openRemoteSchool({{"state", "legacy"}});
            }),
            "Cette école ne dispose pas d’une source V1.");

  // Another device of the account finds that post and creates none.
  Device second(service_.baseUrl(), "second");
  second.account.loginWeb("direction@ecole.bj", kPassword);
  second.schools.openRemoteSchool(second.choiceOf(schoolId));
  EXPECT_TRUE(second.store.awaitingPost());
  EXPECT_EQ(second.posts.refreshPostChoices().size(), 1u);
}

// The service lists a school under the words of its founding; the workstation's entry of a
// school whose copy is on this device takes the school record's name and city and counts its
// years, as soon as they change and after signing in again, before the school is opened.
TEST_F(WorkstationTest, TheSchoolEntryTakesTheNameAndYearsOfTheSchoolRecord) {
  Device device(service_.baseUrl(), "renamed");
  const std::string schoolId = foundSchool(device);
  device.store.upsert("school", schoolId,
                      {{"name", "Complexe scolaire Les Cocotiers"}, {"city", "Ouidah"}});
  for (const char* id : {"y-1", "y-2", "y-3"}) device.store.upsert("school_year", id, {});
  auto entry = [&] {
    const WorkstationState state = device.workstation.state();
    if (state.schools.size() != 1)
      return std::string("schools: ") + std::to_string(state.schools.size());
    const SchoolEntry& school = state.schools[0];
    return school.name + " · " + school.city + " · " + std::to_string(school.yearCount) +
           (school.active ? " · ouverte" : "");
  };
  EXPECT_EQ(entry(), "Complexe scolaire Les Cocotiers · Ouidah · 3 · ouverte");

  device.store.waitForBackgroundSync();
  device.account.logoutWeb();
  device.account.loginWeb("direction@ecole.bj", kPassword);
  EXPECT_EQ(entry(), "Complexe scolaire Les Cocotiers · Ouidah · 3");
}

TEST_F(WorkstationTest, PostsOpenWithTheirPinOnlineAndOnlyTheLastVerifiedOneOffline) {
  Device device(service_.baseUrl(), "posts");
  const std::string schoolId = foundSchool(device);
  WorkstationState state = device.workstation.state();
  EXPECT_EQ(state.postRole, "direction");
  EXPECT_EQ(state.postRoleLabel, "Direction initiale");
  EXPECT_EQ(state.postPermissions.size(), permissionCatalog().size());
  EXPECT_EQ(state.deviceAssignmentSchoolId, "");

  const std::string secretariat = device.posts.savePost(secretariatForm("4821"));
  const std::string direction = device.postId("Direction initiale");
  device.posts.lockPostSession();  // sends the new post first
  EXPECT_EQ(device.store.counters().pending, 0);
  // What came back from the service says that the post has a PIN, not what it hashes to.
  const Json stored = device.data("post_account", secretariat);
  EXPECT_EQ(stored.value("hasPin", false), true) << stored.dump();
  EXPECT_FALSE(stored.contains("pinHash")) << stored.dump();
  EXPECT_EQ(device.workstation.state().postRole, "");

  // The post screen's list comes from the service.
  const std::vector<PostSummary> choices = orderForPostChoice(device.posts.refreshPostChoices());
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[1].label, "Secrétariat");
  EXPECT_TRUE(choices[1].hasPin);

  EXPECT_EQ(messageOf([&] { device.posts.selectPostRole("accounting", secretariat, "4821"); }),
            "Ce poste n’est pas actif ou son rôle est invalide.");
  EXPECT_EQ(messageOf([&] { device.posts.selectPostRole("administration", secretariat, "1111"); }),
            "Code d’accès incorrect.");
  EXPECT_EQ(device.workstation.state().postRole, "");
  device.posts.selectPostRole("administration", secretariat, "4821");
  state = device.workstation.state();
  EXPECT_EQ(state.postRole, "administration");
  EXPECT_EQ(state.postPermissions, defaultGrants("administration"));
  // A secretariat post binds the device to its school.
  EXPECT_EQ(state.deviceAssignmentSchoolId, schoolId);
  EXPECT_TRUE(state.isDeviceSchoolLocked);
  EXPECT_EQ(messageOf([&] {
              device.schools.openRemoteSchool({{"schoolId", "autre"}, {"state", "ready"}});
            }),
            "Cet appareil est verrouillé sur son école. La Direction doit d’abord le libérer.");
  EXPECT_EQ(messageOf([&] { device.posts.savePost(secretariatForm("")); }),
            "Cette action nécessite l’autorisation de la Direction.");

  // Cut off from the service: only the last post verified online reopens, with its PIN.
  device.transport.offline = true;
  device.posts.clearPostRole();
  EXPECT_EQ(messageOf([&] { device.posts.selectPostRole("administration", secretariat, "0000"); }),
            "Code d’accès incorrect.");
  device.posts.selectPostRole("administration", secretariat, "4821");
  EXPECT_EQ(device.workstation.state().postRole, "administration");
  EXPECT_TRUE(device.store.workspace()->loadedFromSnapshot);
  device.posts.clearPostRole();
  EXPECT_EQ(messageOf([&] { device.posts.selectPostRole("direction", direction, ""); }),
            "Connectez-vous pour changer de poste. Seul le dernier poste vérifié peut être "
            "rouvert hors connexion.");
  EXPECT_EQ(device.workstation.state().postRole, "");

  // Back online, the Direction's post frees the device from its school.
  device.transport.offline = false;
  device.store.setOnline(true);
  device.posts.selectPostRole("direction", direction, kDirectionPin);
  EXPECT_EQ(device.workstation.state().deviceAssignmentSchoolId, "");
  EXPECT_FALSE(device.workstation.state().isDeviceSchoolLocked);
}

TEST_F(WorkstationTest, PendingChangesMustBeSentBeforeAnotherPostOpens) {
  Device device(service_.baseUrl(), "pending");
  foundSchool(device);
  const std::string secretariat = device.posts.savePost(secretariatForm(""));
  device.store.flushPending();

  device.transport.refusePushes = true;
  device.store.upsert("subject", "subject-maths", {{"name", "Mathématiques"}});
  device.posts.refreshPostChoices();
  EXPECT_EQ(messageOf([&] { device.posts.selectPostRole("administration", secretariat, ""); }),
            "Synchronisez les opérations en attente avant de changer de poste.");
  EXPECT_EQ(device.workstation.state().postRole, "");  // a failed activation leaves no active post

  device.transport.refusePushes = false;
  device.posts.selectPostRole("administration", secretariat, "");
  EXPECT_EQ(device.workstation.state().postRole, "administration");
  EXPECT_EQ(device.store.counters().pending, 0);
}

TEST_F(WorkstationTest, SectionsGrantsAndPostStatusFollowTheDirectionsChanges) {
  Device office(service_.baseUrl(), "office");
  const std::string schoolId = foundSchool(office);
  office.store.mutate({
      {"grading_profile", "gp-A", "upsert", {{"name", "Primaire"}}},
      {"grading_profile", "gp-B", "upsert", {{"name", "Secondaire général"}}},
      {"class", "class-A", "upsert", {{"name", "CM2"}, {"gradingProfileId", "gp-A"}}},
      {"class", "class-B", "upsert", {{"name", "6e"}, {"gradingProfileId", "gp-B"}}},
  });
  const std::string secretariat = office.posts.savePost(secretariatForm("", {"gp-A"}));
  office.store.flushPending();

  Device desk(service_.baseUrl(), "desk");
  desk.account.loginWeb("direction@ecole.bj", kPassword);
  desk.schools.openRemoteSchool(desk.choiceOf(schoolId));  // a post must be chosen first
  desk.posts.refreshPostChoices();
  desk.posts.selectPostRole("administration", secretariat, "");
  EXPECT_EQ(desk.workstation.state().postSectionIds, std::vector<std::string>{"gp-A"});
  const auto classes = desk.store.records("class");
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0]->entityId(), "class-A");
  EXPECT_EQ(
      messageOf([&] {
        desk.store.upsert("class", "class-A", {{"name", "CM2"}, {"gradingProfileId", "gp-B"}});
      }),
      "Cette modification sort du périmètre de votre poste.");

  // New grants reach the open post with the next sync.
  office.roles.saveRolePermissions("role-administration", {"classes.read", "students.read"});
  office.store.flushPending();
  desk.store.flushPending();
  EXPECT_EQ(desk.workstation.state().postPermissions,
            (std::vector<std::string>{"students.read", "classes.read"}));

  // A post the Direction locks closes on the device that had it open.
  PostForm locked = secretariatForm("", {"gp-A"});
  locked.id = secretariat;
  locked.status = "locked";
  office.posts.savePost(locked);
  office.store.flushPending();
  EXPECT_EQ(messageOf([&] { desk.store.flushPending(); }),
            "Choisissez votre poste de travail pour ouvrir l’établissement.");
  EXPECT_EQ(desk.workstation.state().postRole, "");
}

TEST_F(WorkstationTest, RolesAndDeviceReleaseAreTheDirectionsAlone) {
  Device device(service_.baseUrl(), "roles");
  const std::string schoolId = foundSchool(device);

  const std::string roleId =
      device.roles.createCustomRole("Surveillant général", "role-administration");
  EXPECT_EQ(messageOf([&] { device.roles.createCustomRole("surveillant GÉNÉRAL", "role-grades"); }),
            "Un rôle porte déjà ce nom.");
  const auto roles = device.roles.roles();
  ASSERT_EQ(roles.size(), 5u);
  EXPECT_EQ(roles[4].id, roleId);
  EXPECT_EQ(roles[4].permissions, defaultGrants("administration"));

  // A post bound to this device (set by hand: no screen binds devices yet).
  const std::string guard = device.posts.savePost([&] {
    PostForm form = secretariatForm("");
    form.label = "Surveillance";
    form.roleId = roleId;
    return form;
  }());
  Json data = device.data("post_account", guard);
  data["assignedDeviceIds"] = {device.session.deviceId()};
  device.store.upsert("post_account", guard, data);
  device.deviceAssignment.resolveDevicePostAssignment();
  WorkstationState state = device.workstation.state();
  EXPECT_EQ(state.deviceAssignmentPostId, guard);
  EXPECT_EQ(state.deviceAssignmentSchoolId, schoolId);
  EXPECT_FALSE(state.isDeviceSchoolLocked);  // the Direction's post is active

  device.deviceAssignment.releasePostDeviceAssignments(guard);
  EXPECT_EQ(device.data("post_account", guard)["assignedDeviceIds"], Json::array());
  EXPECT_TRUE(device.data("post_account", guard).contains("lastDeviceReleaseAt"));
  state = device.workstation.state();
  EXPECT_EQ(state.deviceAssignmentSchoolId, "");
  EXPECT_EQ(state.deviceAssignmentPostId, "");

  device.store.upsert("post_account", guard, data);
  device.deviceAssignment.releaseCurrentDeviceAssignment();
  EXPECT_EQ(device.workstation.state().postRole, "");
  EXPECT_EQ(messageOf([&] { device.deviceAssignment.releasePostDeviceAssignments(guard); }),
            "Cette action nécessite l’autorisation de la Direction.");
}

}  // namespace workstation_test
}  // namespace vantrel
