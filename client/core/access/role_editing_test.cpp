// Role editing and the active post's sections, on a small school's records.

#include "access/role_editing.h"

#include <gtest/gtest.h>

#include "access/guards.h"
#include "access/permissions.h"
#include "access/post_scope.h"
#include "support/user_error.h"

namespace vantrel {
namespace role_editing_test {

// Every record and post in these tests belongs to this school; the custom role key
// "custom:school-1:r-surv" used below embeds it.
const std::string kSchool = "school-1";

// Builds a live record of kSchool at version 1, with the JSON data stored as object text, for
// RecordSet::from.
RecordPtr record(const std::string& type, const std::string& id, Json data) {
  RecordFields fields;
  fields.schoolId = kSchool;
  fields.entityType = type;
  fields.entityId = id;
  fields.version = 1;
  fields.data = objectText(data);
  fields.clientUpdatedAt = "2026-01-01T00:00:00.000Z";
  return makeRecord(fields);
}

// A post of kSchool whose post identifier is "post-" plus the role key, so post("direction") has
// "post-direction". The last member is std::nullopt, so this context gives no sections of its own.
ActivePostContext post(const std::string& roleKey, std::vector<std::string> permissions = {}) {
  return {kSchool, "post-" + roleKey, roleKey, std::move(permissions), std::nullopt};
}

// The message a call raises, or "" when it returns.
template <typename Call>
std::string messageOf(Call call) {
  // Only UserError is caught; any other exception escapes and fails the test instead of being read
  // as a wrong message.
  try {
    call();
  } catch (const UserError& error) {
    return error.what();
  }
  return "";
}

// Yields the four system roles plus one active custom role, r-surv, granted students.read and
// discipline.read. It goes through the same rolesOfSchool path the screens use.
std::vector<SchoolRole> schoolRoles() {
  return rolesOfSchool(
      RecordSet::from({record("role_permissions", "r-surv",
                              {{"roleId", "r-surv"},
                               {"roleKey", "custom:school-1:r-surv"},
                               {"roleLabel", "Surveillant général"},
                               {"isCustom", true},
                               {"status", "active"},
                               {"permissionKeys", {"students.read", "discipline.read"}}})}),
      kSchool);
}

TEST(RoleEditing, SavingGrantsChecksTheRulesInOrder) {
  const auto roles = schoolRoles();
  const auto direction = post("direction", {std::string(kPostsManage)});
  struct Case {
    std::optional<ActivePostContext> acting;
    std::string roleId;
    std::vector<std::string> keys;
    std::string message;
  };
  // Each case sets the acting post, role, keys and expected message. The first case pairs an
  // unknown role with no post and expects the authorization message, which shows that the
  // authorization check runs before the role lookup. The cases then cover a non-Direction post
  // holding posts.manage, an unknown role, the Direction's own role, and a reserved key. The last
  // case is a valid list with a duplicate, which must raise nothing.
  const std::vector<Case> cases = {
      {std::nullopt, "nope", {"posts.manage"}, std::string(kDirectionAuthorizationMessage)},
      {post("administration", {"posts.manage"}),
       "role-grades",
       {},
       std::string(kDirectionAuthorizationMessage)},
      {direction, "nope", {"posts.manage"}, "Rôle introuvable."},
      {direction, "role-direction", {}, "Le rôle Direction conserve toujours l’accès complet."},
      {direction,
       "role-grades",
       {"grades.write", "payments.cancel"},
       "L’archivage, la gestion des rôles et l’annulation des paiements restent réservés à la "
       "Direction."},
      {direction, "role-grades", {"grades.write", "grades.write", "results.read"}, ""},
  };
  // Each call passes empty existing data; the roleId is printed on failure to tell the cases
  // apart.
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf([&] { roleGrantsChange(c.acting, roles, kSchool, c.roleId, c.keys, {}); }),
              c.message)
        << c.roleId;
  }

  // Saves r-surv over a record that already carries a templateRoleId and a stale permissionKeys
  // ["x"]; the repeated "discipline.read" must collapse to one key.
  const RoleRecordChange saved =
      roleGrantsChange(direction, roles, kSchool, "r-surv", {"discipline.read", "discipline.read"},
                       Json{{"templateRoleId", "role-administration"}, {"permissionKeys", {"x"}}});
  // The change targets the role's own identifier as its entity.
  EXPECT_EQ(saved.entityId, "r-surv");
  // The record's other fields stay; the role's own fields are rewritten.
  EXPECT_EQ(saved.data.dump(),
            R"({"templateRoleId":"role-administration","permissionKeys":["discipline.read"],)"
            R"("id":"r-surv","schoolId":"school-1","roleId":"r-surv",)"
            R"("roleKey":"custom:school-1:r-surv","roleLabel":"Surveillant général",)"
            R"("isCustom":true,"status":"active"})");
}

TEST(RoleEditing, CustomRoleCopiesTheTemplateWithoutReservedKeys) {
  const auto roles = schoolRoles();
  const auto direction = post("direction");
  // The fixed seed 3 makes the generated role identifier the same on every run.
  SeededRandomForTest random(3);
  struct Case {
    std::string label;
    std::string templateId;
    std::string message;
  };
  // Labels are compared after trimming and, as the cases show, without regard to case or accents.
  // " É " trims to one character and fails the two-character minimum. "SURVEILLANT GÉNÉRAL"
  // collides with the custom role, and "  secrétariat " collides with the system role's label.
  const std::vector<Case> cases = {
      {" É ", "role-administration", "Le nom du rôle doit contenir au moins 2 caractères."},
      {"SURVEILLANT GÉNÉRAL", "role-administration", "Un rôle porte déjà ce nom."},
      {"  secrétariat ", "role-administration", "Un rôle porte déjà ce nom."},
      {"Économat", "role-unknown", "Le rôle modèle est introuvable."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf([&] {
                customRoleChange(direction, roles, kSchool, c.label, c.templateId, random);
              }),
              c.message)
        << c.label;
  }
  // A post that is not the Direction is refused even when it holds posts.manage.
  EXPECT_EQ(messageOf([&] {
              customRoleChange(post("administration", {"posts.manage"}), roles, kSchool, "Économat",
                               "role-direction", random);
            }),
            kDirectionAuthorizationMessage);

  // Copied from the Direction: everything but what stays the Direction's.
  const RoleRecordChange created =
      customRoleChange(direction, roles, kSchool, "  Économat ", "role-direction", random);
  // Copying the Direction's full catalog must leave out exactly the reserved keys, so the count is
  // the catalog size minus the reserved count.
  const auto keys = created.data["permissionKeys"].get<std::vector<std::string>>();
  EXPECT_EQ(keys.size(), permissionCatalog().size() - reservedPermissions().size());
  for (std::string_view reserved : reservedPermissions()) {
    EXPECT_EQ(std::count(keys.begin(), keys.end(), reserved), 0) << reserved;
  }
  // The stored label is the trimmed input.
  EXPECT_EQ(created.data["roleLabel"], "Économat");
  // The role key is built from the generated entity identifier.
  EXPECT_EQ(created.data["roleKey"], "custom:school-1:" + created.entityId);
  EXPECT_EQ(created.data["templateRoleId"], "role-direction");
  EXPECT_EQ(created.data["isCustom"], true);

  // The new role takes its place among the school's roles, with the copied grants.
  const auto withNew = rolesOfSchool(
      RecordSet::from({record("role_permissions", created.entityId, created.data)}), kSchool);
  // With only the new record there are four system roles plus the new one, which makes 5.
  ASSERT_EQ(withNew.size(), 5u);
  // Equality holds only if the created keys are already in catalog order, since rolesOfSchool
  // reorders grants through the catalog.
  EXPECT_EQ(withNew.back().permissions, keys);
}

TEST(PostScope, SectionsComeFromTheContextElseThePostRecord) {
  // p-sec lists "gp-A" twice, yet the expected result shows it once. p-dir, a Direction post, has
  // sections, yet it stays unrestricted.
  const RecordSet records = RecordSet::from({
      record("post_account", "p-sec",
             {{"roleKey", "administration"},
              {"sectionIds", {"gp-A", "gp-A"}},
              {"assignedDeviceIds", {"device-1"}}}),
      record("post_account", "p-dir",
             {{"roleKey", "direction"},
              {"sectionIds", {"gp-B"}},
              {"assignedDeviceIds", {"device-2"}}}),
      record("post_account", "p-all", {{"roleKey", "accounting"}, {"sectionIds", Json::array()}}),
  });
  // These contexts always carry the role key "administration"; only the post identifier and the
  // explicit sections vary.
  auto context = [](const std::string& postId, std::optional<std::vector<std::string>> sections) {
    return std::optional<ActivePostContext>(
        ActivePostContext{kSchool, postId, "administration", {}, std::move(sections)});
  };
  struct Case {
    std::string name;
    std::optional<ActivePostContext> context;
    std::string deviceId;
    std::string sections;  // joined by ","
    bool restricted;
  };
  // Sections given by the context win over the post record. Without them the active post's record
  // is read, and a post whose list is empty still counts as restricted. Without a context, the
  // post assigned to the device decides. A Direction post is never limited, and an unknown device
  // gives no sections and no restriction.
  const std::vector<Case> cases = {
      {"context sections win", context("p-all", std::vector<std::string>{"gp-C"}), "", "gp-C",
       true},
      {"active post record", context("p-sec", std::nullopt), "", "gp-A", true},
      {"post without sections", context("p-all", std::nullopt), "", "", true},
      {"no post: the device's post", std::nullopt, "device-1", "gp-A", true},
      {"Direction post never limited", std::nullopt, "device-2", "", false},
      {"nothing known", std::nullopt, "device-9", "", false},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& id : sectionsOfActivePost(c.context, records, c.deviceId)) {
      // The ids are joined with commas so a whole list compares as one string.
      joined += (joined.empty() ? "" : ",") + id;
    }
    EXPECT_EQ(joined, c.sections) << c.name;
    EXPECT_EQ(isSectionRestrictedPost(c.context, records, c.deviceId), c.restricted) << c.name;
  }
  // The section reference is found under either the camelCase or the snake_case name. An empty
  // section list admits even a record that names no section.
  EXPECT_TRUE(isInActiveSections({{"gradingProfileId", "gp-A"}}, {"gp-A"}));
  EXPECT_TRUE(isInActiveSections({{"grading_profile_id", "gp-A"}}, {"gp-A"}));
  EXPECT_FALSE(isInActiveSections({{"gradingProfileId", "gp-B"}}, {"gp-A"}));
  EXPECT_TRUE(isInActiveSections(Json::object(), {}));
}

TEST(Guards, RefuseWithOneMessage) {
  const auto secretariat =
      post("administration", {"students.write", std::string(kArchivesExecute)});
  // The permission is held and no post is named, so the call returns.
  EXPECT_EQ(messageOf([&] { requirePermission(secretariat, "students.write"); }), "");
  // Naming a post other than the acting one ("post-administration") is refused with the same
  // message.
  EXPECT_EQ(messageOf([&] { requirePermission(secretariat, "students.write", "post-other"); }),
            kDirectionAuthorizationMessage);
  // Archiving stays the Direction's even when a record grants it to another role.
  EXPECT_EQ(messageOf([&] { requirePermission(secretariat, kArchivesExecute); }),
            kDirectionAuthorizationMessage);
  EXPECT_EQ(messageOf([&] { requireDirection(secretariat); }), kDirectionAuthorizationMessage);
  // Having no active post at all is refused with the same message as a wrong role.
  EXPECT_EQ(messageOf([&] { requireDirection(std::nullopt); }), kDirectionAuthorizationMessage);
  EXPECT_EQ(messageOf([&] { requireDirection(post("direction")); }), "");
}

}  // namespace role_editing_test
}  // namespace vantrel
