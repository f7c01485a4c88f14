/*
 * Checks rolesOfSchool and rolePermissionMatrix against one school's records, each built to hit
 * one rule. They cover system grants being overridden, reserved and unknown keys being dropped,
 * and custom records being skipped when unlabelled, unidentified, wrongly keyed, inactive,
 * deleted, from another school or repeated. dump renders one line per role, so a whole role list
 * is compared at once. It is compared from a plain vector, a RecordSet, a ReadView holding a
 * rejected mutation, and an empty set. The matrix test checks the row count, the first and last
 * rows as JSON, and each row's key, label, domain and reserved-key rule.
 */
#include "access/role_matrix.h"

#include <gtest/gtest.h>

#include "access/permissions.h"

namespace vantrel {
namespace role_matrix_test {

const std::string kSchool = "school-1";

// A deleted record gets a deletedAt, which makes it a tombstone; the r-deleted case relies on
// that.
RecordPtr roleRecord(const std::string& entityId, Json data, const std::string& school = kSchool,
                     bool deleted = false) {
  RecordFields fields;
  fields.schoolId = school;
  fields.entityType = "role_permissions";
  fields.entityId = entityId;
  fields.version = 1;
  fields.data = objectText(data);
  if (deleted) fields.deletedAt = "2026-01-02T00:00:00.000Z";
  fields.clientUpdatedAt = "2026-01-01T00:00:00.000Z";
  return makeRecord(fields);
}

// An active custom role's data; id and roleId match and the key is "custom:school-1:" plus the id.
Json custom(const std::string& id, const std::string& label, Json keys) {
  return {{"id", id},           {"schoolId", kSchool},
          {"roleId", id},       {"roleKey", "custom:" + kSchool + ":" + id},
          {"roleLabel", label}, {"isCustom", true},
          {"status", "active"}, {"permissionKeys", std::move(keys)}};
}

// One line per role: "id key label system: allowed keys".
std::string dump(const std::vector<SchoolRole>& roles) {
  std::string text;
  for (const auto& role : roles) {
    text += role.id + " " + role.key + " " + role.label + (role.isSystem ? " system:" : ":");
    // Only a role holding as many keys as the catalog prints "everything", and only the Direction
    // can, since other roles lose the reserved keys.
    if (role.permissions.size() == permissionCatalog().size()) {
      text += " everything";
    } else {
      for (const auto& key : role.permissions) text += " " + key;
    }
    text += "\n";
  }
  return text;
}

// A school whose records override some system roles and define custom roles, some of
// which must not be listed.
std::vector<RecordPtr> schoolRoles() {
  // Without roleLabel the label reads empty, so the role is skipped.
  Json noLabel = custom("r-nolabel", "", {"students.read"});
  noLabel.erase("roleLabel");
  // Both "id" and "roleId" are erased so the role identifier reads empty.
  Json noId = custom("r-noid", "Sans identifiant", {"students.read"});
  noId.erase("id");
  noId.erase("roleId");
  // "teacher" lacks the "custom:" prefix, so the record cannot describe a custom role.
  Json notCustomKey = custom("r-badkey", "Clé invalide", {"students.read"});
  notCustomKey["roleKey"] = "teacher";
  Json archived = custom("r-archived", "Archivé", {"students.read"});
  archived["status"] = "archived";
  // A missing status is not "active", so this role is skipped just like the archived one.
  Json noStatus = custom("r-nostatus", "Sans statut", {"students.read"});
  noStatus.erase("status");
  // Uses snake_case field names and no roleId, and grants the reserved payments.cancel; the
  // expected line keeps only finance.read.
  const Json snake = {{"id", "r-snake"},
                      {"role_key", "custom:school-1:r-snake"},
                      {"role_label", "Économe"},
                      {"status", "active"},
                      {"permission_keys", {"finance.read", "payments.cancel"}}};
  // List order matters: custom roles appear in record order, and r-copy comes after r-surveillant,
  // whose identifier it repeats.
  return {
      // The Direction's record is never consulted.
      roleRecord("role-direction", {{"roleId", "role-direction"},
                                    {"roleKey", "direction"},
                                    {"permissionKeys", Json::array()}}),
      // Reserved keys and keys outside the catalog are dropped; catalog order is kept.
      roleRecord("role-administration",
                 {{"roleId", "role-administration"},
                  {"roleKey", "administration"},
                  {"roleLabel", "Secrétariat"},
                  {"permissionKeys",
                   {"students.write", "archives.execute", "posts.manage", "payments.cancel",
                    "students.read", "unknown.key", "students.read"}}}),
      // A record that grants nothing.
      roleRecord(
          "role-grades",
          {{"roleId", "role-grades"}, {"roleKey", "grades"}, {"permissionKeys", Json::array()}}),
      roleRecord("r-surveillant",
                 custom("r-surveillant", "Surveillant général",
                        {"attendance.read", "discipline.write", "archives.execute"})),
      roleRecord("r-nolabel", noLabel),
      roleRecord("r-noid", noId),
      roleRecord("r-badkey", notCustomKey),
      roleRecord("r-archived", archived),
      roleRecord("r-nostatus", noStatus),
      roleRecord("r-deleted", custom("r-deleted", "Supprimé", {"students.read"}), kSchool, true),
      roleRecord("r-other", custom("r-other", "Autre école", {"students.read"}), "school-2"),
      roleRecord("r-copy", custom("r-surveillant", "Doublon", {"students.read"})),
      roleRecord("r-snake", snake),
      roleRecord("r-empty", custom("r-empty", "Vide", Json::array())),
  };
}

TEST(RoleMatrix, RolesOfSchoolFromTheirRecords) {
  // The administration record narrows that role to two keys and drops the rest. Accounting has no
  // record and keeps its defaults, while the empty grades record grants nothing.
  const std::string expected =
      "role-direction direction Direction system: everything\n"
      "role-administration administration Secrétariat system: students.read students.write\n"
      "role-accounting accounting Comptabilité system: classes.read finance.read payments.write "
      "fees.write cash.manage reports.read exports.run receipts.download holiday.read "
      "holiday.payments.write\n"
      "role-grades grades Saisie des notes system:\n"
      "r-surveillant custom:school-1:r-surveillant Surveillant général: attendance.read "
      "discipline.write\n"
      "r-snake custom:school-1:r-snake Économe: finance.read\n"
      "r-empty custom:school-1:r-empty Vide:\n";
  const std::vector<RecordPtr> records = schoolRoles();
  // The vector overload and the RecordSet overload must agree.
  EXPECT_EQ(dump(rolesOfSchool(records, kSchool)), expected);
  EXPECT_EQ(dump(rolesOfSchool(RecordSet::from(records), kSchool)), expected);

  // The read view hides a custom role whose creation the service rejected.
  OutboxEntry rejected;
  // A failed creation of r-empty with permission_denied; the read view must hide that record.
  rejected.mutationId = "m-1";
  rejected.entityType = "role_permissions";
  rejected.entityId = "r-empty";
  rejected.data = Json::object();
  Failure failure;
  failure.mutationId = "m-1";
  failure.code = "permission_denied";
  failure.operation = rejected;
  const ReadView view(RecordSet::from(records), {failure});
  // Cutting the text at r-empty's line removes exactly the last role.
  EXPECT_EQ(dump(rolesOfSchool(view, kSchool)),
            expected.substr(0, expected.find("r-empty custom")));

  // Without records: the system roles with their default grants.
  EXPECT_EQ(dump(rolesOfSchool(RecordSet(), kSchool)),
            "role-direction direction Direction system: everything\n"
            "role-administration administration Secrétariat system: students.read "
            "students.write classes.read classes.write enrollments.write teachers.read "
            "teachers.write subjects.read subjects.write courses.write years.read years.write "
            "results.read holiday.read holiday.classes.write holiday.enrollments.write "
            "holiday.reports.read attendance.read attendance.write discipline.read "
            "discipline.write\n"
            "role-accounting accounting Comptabilité system: classes.read finance.read "
            "payments.write fees.write cash.manage reports.read exports.run receipts.download "
            "holiday.read holiday.payments.write\n"
            "role-grades grades Saisie des notes system: classes.read subjects.read "
            "results.read grades.write bulletins.manage holiday.read holiday.grades.write "
            "holiday.reports.read attendance.read attendance.write discipline.read "
            "discipline.write\n");
}

TEST(RoleMatrix, RowsForEveryRoleAndCatalogKey) {
  const auto rows = rolePermissionMatrix(RecordSet::from(schoolRoles()), kSchool);
  const size_t keys = permissionCatalog().size();
  // Seven roles: the four system roles plus r-surveillant, r-snake and r-empty.
  ASSERT_EQ(rows.size(), 7 * keys);

  // The first row is the Direction's first catalog key, allowed.
  EXPECT_EQ(toJson(rows.front()).dump(),
            R"({"role_id":"role-direction","role_key":"direction","role_label":"Direction",)"
            R"("is_system":1,"permission_key":"students.read","permission_label":)"
            R"("students.read","domain":"students","allowed":1})");
  // The last row is r-empty's last catalog key, not allowed.
  EXPECT_EQ(toJson(rows.back()).dump(),
            R"({"role_id":"r-empty","role_key":"custom:school-1:r-empty","role_label":"Vide",)"
            R"("is_system":0,"permission_key":"discipline.write","permission_label":)"
            R"("discipline.write","domain":"discipline","allowed":0})");

  for (size_t i = 0; i < rows.size(); ++i) {
    const RolePermissionRow& row = rows[i];
    // Rows are role-major, so the row index modulo the catalog size gives the catalog position.
    EXPECT_EQ(row.permissionKey, permissionCatalog()[i % keys]) << i;
    EXPECT_EQ(row.permissionLabel, row.permissionKey) << i;
    EXPECT_EQ(row.domain, permissionDomain(row.permissionKey)) << i;
    // Only two rules are checked across every cell: the Direction holds everything, and other
    // roles never hold a reserved key.
    if (row.roleKey == "direction") {
      EXPECT_TRUE(row.allowed) << row.permissionKey;
    } else if (isReservedPermission(row.permissionKey)) {
      EXPECT_FALSE(row.allowed) << row.roleKey << " " << row.permissionKey;
    }
  }
}

}  // namespace role_matrix_test
}  // namespace vantrel
