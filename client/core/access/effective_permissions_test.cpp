/*
 * Checks effectivePermissions against a matrix built from role records, and the guard rule
 * isPermissionAllowed case by case. Key lists are joined into one string, so each expectation
 * checks both the keys and their order.
 */
#include "access/effective_permissions.h"

#include <gtest/gtest.h>

#include "access/permissions.h"

namespace vantrel {
namespace effective_permissions_test {

// Builds an active role_permissions record for school-1 whose permissionKeys is the given JSON
// list.
RecordPtr roleRecord(const std::string& roleId, const std::string& roleKey, Json keys) {
  RecordFields fields;
  fields.schoolId = "school-1";
  fields.entityType = "role_permissions";
  fields.entityId = roleId;
  fields.data = objectText({{"id", roleId},
                            {"roleId", roleId},
                            {"roleKey", roleKey},
                            {"roleLabel", "Rôle " + roleId},
                            {"status", "active"},
                            {"permissionKeys", std::move(keys)}});
  return makeRecord(fields);
}

// Joins with single blanks and adds no leading blank, so two lists compare equal only with the
// same keys in the same order.
std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : " ") + key;
  return text;
}

TEST(AccessEffectivePermissions, FromTheMatrixElseTheBuiltInList) {
  // Five role records; accounting has none, so its grants come from the defaults.
  const auto matrix = rolePermissionMatrix(
      RecordSet::from({
          roleRecord("role-administration", "administration",
                     {"students.read", "archives.execute", "posts.manage", "payments.cancel"}),
          roleRecord("role-grades", "grades", Json::array()),
          roleRecord("role-direction", "direction", Json::array()),
          roleRecord("r-1", "custom:school-1:r-1", {"discipline.read", "attendance.read"}),
          roleRecord("r-2", "custom:school-1:r-2", {"archives.execute"}),
      }),
      "school-1");

  // r-1's record lists discipline.read first, yet attendance.read is expected first, so the matrix
  // rows come out in catalog order. The Direction's empty record falls back to the whole catalog
  // through builtInPermissions.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      // Reserved keys are stripped even though the record lists them.
      {"administration", {"students.read"}},
      // A record that grants nothing: the built-in list.
      {"grades", builtInPermissions("grades")},
      // No record: the default grants, which do not hold expenses.write.
      {"accounting", defaultGrants("accounting")},
      {"direction", {permissionCatalog().begin(), permissionCatalog().end()}},
      {"custom:school-1:r-1", {"attendance.read", "discipline.read"}},
      // A custom role left with nothing has no built-in list to fall back on.
      {"custom:school-1:r-2", {}},
      {"custom:school-1:unknown", {}},
      {"", {}},
  };
  for (const auto& [role, expected] : cases) {
    EXPECT_EQ(joined(effectivePermissions(role, matrix)), joined(expected)) << role;
  }
  // With an empty matrix, accounting gets its built-in list, the one that adds expenses.write, not
  // its default grants.
  EXPECT_EQ(joined(effectivePermissions("accounting", {})),
            joined(builtInPermissions("accounting")));
}

// Each case changes one input of isPermissionAllowed from a granted secretariat post, or checks
// the Direction's exception for archiving.
TEST(AccessGuard, RefusesWithoutPostOtherPostMissingGrantAndArchivingOutsideDirection) {
  const ActivePostContext secretariat{
      "school-1", "post-1", "administration", {"students.read", "archives.execute"}, std::nullopt};
  const ActivePostContext direction{
      "school-1", "post-9", "direction", {"students.read", "archives.execute"}, std::nullopt};
  ActivePostContext noPost = secretariat;
  // A context that exists but has a blank postId must be refused like a missing context.
  noPost.postId.clear();

  struct Case {
    const char* name;
    std::optional<ActivePostContext> context;
    const char* permission;
    std::optional<std::string_view> actingPost;
    bool allowed;
  };
  // The acting post "post-9" matches the Direction context's post, so only the role rule decides
  // the archiving case.
  const Case cases[] = {
      {"granted", secretariat, "students.read", std::nullopt, true},
      {"granted, acting as the active post", secretariat, "students.read", "post-1", true},
      {"granted, blank acting post", secretariat, "students.read", "", true},
      {"not granted", secretariat, "students.write", std::nullopt, false},
      {"no active post", std::nullopt, "students.read", std::nullopt, false},
      {"context without post", noPost, "students.read", std::nullopt, false},
      {"acting as another post", secretariat, "students.read", "post-2", false},
      {"archiving outside the Direction, even granted", secretariat, "archives.execute",
       std::nullopt, false},
      {"archiving by the Direction", direction, "archives.execute", "post-9", true},
      {"Direction without the grant", direction, "students.write", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPermissionAllowed(c.context, c.permission, c.actingPost), c.allowed) << c.name;
  }
}

}  // namespace effective_permissions_test
}  // namespace vantrel
