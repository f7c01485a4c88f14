/*
 * Builds a school's role list and its role-by-permission matrix from `role_permissions` records.
 * rolesOfSchool keeps the live records of that type and school and reads each into a RoleRecord.
 * It then lists the four system roles: the Direction gets the whole catalog, and each other system
 * role gets its matching record's keys, or its default grants when no record matches. Active
 * custom roles not already listed follow. Every non-Direction grant list passes through allowedOf,
 * so it holds only catalog keys, in catalog order, with reserved keys removed.
 * rolePermissionMatrix expands the roles into one row per role and catalog key, and toJson writes
 * a row with 1/0 flags.
 */
#include "access/role_matrix.h"

#include <algorithm>

#include "access/permissions.h"
#include "access/roles.h"
#include "records/accessors.h"

namespace vantrel {
namespace {

// Only records of this entity type describe roles; records of any other type that reach
// rolesOfSchool are skipped.
constexpr std::string_view kRecordType = "role_permissions";

// Flat copy of the fields one record contributes; the test's snake_case record shows that the
// field accessors also find role_key, role_label and permission_keys.
struct RoleRecord {
  std::string entityId;
  std::string roleId;
  std::string key;
  std::string label;
  std::string status;
  std::vector<std::string> permissionKeys;
};

// roleId falls back to "id" when "roleId" is absent, as with the test's r-snake record, which
// carries only "id".
RoleRecord readRoleRecord(const Record& record) {
  const Json data = record.parsedData();
  return {std::string(record.entityId()), fieldText(data, {"roleId", "id"}),
          fieldText(data, {"roleKey"}),   fieldText(data, {"roleLabel"}),
          fieldText(data, {"status"}),    fieldList(data, {"permissionKeys"})};
}

// The granted keys that the matrix shows for a role other than the Direction: catalog keys
// only, in catalog order, reserved keys removed.
std::vector<std::string> allowedOf(const std::vector<std::string>& granted) {
  std::vector<std::string> allowed;
  // Walking the catalog rather than the granted list gives catalog order and drops unknown and
  // repeated keys. For example, granted {students.write, archives.execute, students.read,
  // unknown.key, students.read} yields "students.read students.write" in the test.
  for (std::string_view key : permissionCatalog()) {
    if (!isReservedPermission(key) &&
        std::find(granted.begin(), granted.end(), key) != granted.end()) {
      allowed.emplace_back(key);
    }
  }
  return allowed;
}

// Any one of the three matches suffices: role identifier, entity identifier or key.
bool describesSystemRole(const RoleRecord& record, const SystemRole& role) {
  return record.roleId == role.id || record.entityId == role.id || record.key == role.key;
}

// Tombstones are removed here, and rolesOfSchool drops them again, so the vector overload also
// works on unfiltered input.
std::vector<RecordPtr> liveRoleRecords(const RecordSet& records) {
  std::vector<RecordPtr> live = records.ofType(kRecordType);
  std::erase_if(live, [](const RecordPtr& record) { return record->isTombstone(); });
  return live;
}

}  // namespace

std::vector<SchoolRole> rolesOfSchool(const std::vector<RecordPtr>& rolePermissionRecords,
                                      std::string_view schoolId) {
  std::vector<RoleRecord> records;
  // The type, tombstone and school checks make the vector overload accept mixed input; a record of
  // another school never influences this school's roles.
  for (const auto& record : rolePermissionRecords) {
    if (record->entityType() != kRecordType || record->isTombstone() ||
        record->schoolId() != schoolId) {
      continue;
    }
    records.push_back(readRoleRecord(*record));
  }

  std::vector<SchoolRole> roles;
  // The system roles come first and are always present, whatever the records hold.
  for (const SystemRole& system : systemRoles()) {
    SchoolRole role{
        std::string(system.id), std::string(system.key), std::string(system.label), true, {}};
    // The Direction's grants come straight from the catalog, so a Direction record, even one with
    // an empty permissionKeys, cannot narrow them.
    if (system.key == kDirectionRoleKey) {
      role.permissions.assign(permissionCatalog().begin(), permissionCatalog().end());
    } else {
      // The first record that matches wins; a later record describing the same system role is
      // ignored.
      auto own = std::find_if(records.begin(), records.end(), [&](const RoleRecord& record) {
        return describesSystemRole(record, system);
      });
      // A matching record with an empty permissionKeys gives no grants rather than the defaults,
      // as role-grades shows in the test.
      role.permissions =
          allowedOf(own != records.end() ? own->permissionKeys : defaultGrants(system.key));
    }
    roles.push_back(std::move(role));
  }

  for (const RoleRecord& record : records) {
    // The status must be exactly "active", so a record without a status is skipped. A key that is
    // not a custom key, such as "teacher", is skipped as well.
    if (record.status != "active" || record.roleId.empty() || record.label.empty() ||
        !isCustomRoleKey(record.key)) {
      continue;
    }
    // The check runs against every role listed so far, including earlier custom ones. A record
    // repeating an identifier or key is therefore dropped and the first one keeps its place, as
    // with r-copy reusing r-surveillant.
    const bool known = std::any_of(roles.begin(), roles.end(), [&](const SchoolRole& role) {
      return role.id == record.roleId || role.key == record.key;
    });
    if (known) continue;
    roles.push_back(
        {record.roleId, record.key, record.label, false, allowedOf(record.permissionKeys)});
  }
  return roles;
}

std::vector<SchoolRole> rolesOfSchool(const ReadView& view, std::string_view schoolId) {
  return rolesOfSchool(view.records(kRecordType), schoolId);
}

std::vector<SchoolRole> rolesOfSchool(const RecordSet& records, std::string_view schoolId) {
  return rolesOfSchool(liveRoleRecords(records), schoolId);
}

std::vector<RolePermissionRow> rolePermissionMatrix(const std::vector<SchoolRole>& roles) {
  std::vector<RolePermissionRow> rows;
  // Exactly roles × catalog rows are produced, so the reservation is exact.
  rows.reserve(roles.size() * permissionCatalog().size());
  for (const SchoolRole& role : roles) {
    for (std::string_view key : permissionCatalog()) {
      const bool allowed = std::find(role.permissions.begin(), role.permissions.end(), key) !=
                           role.permissions.end();
      // The key fills both the key and the label columns; the domain comes from permissionDomain.
      rows.push_back({role.id, role.key, role.label, role.isSystem, std::string(key),
                      std::string(key), std::string(permissionDomain(key)), allowed});
    }
  }
  return rows;
}

std::vector<RolePermissionRow> rolePermissionMatrix(const ReadView& view,
                                                    std::string_view schoolId) {
  return rolePermissionMatrix(rolesOfSchool(view, schoolId));
}

std::vector<RolePermissionRow> rolePermissionMatrix(const RecordSet& records,
                                                    std::string_view schoolId) {
  return rolePermissionMatrix(rolesOfSchool(records, schoolId));
}

Json toJson(const RolePermissionRow& row) {
  return {{"role_id", row.roleId},
          {"role_key", row.roleKey},
          {"role_label", row.roleLabel},
          {"is_system", row.isSystem ? 1 : 0},
          {"permission_key", row.permissionKey},
          {"permission_label", row.permissionLabel},
          {"domain", row.domain},
          {"allowed", row.allowed ? 1 : 0}};
}

const SchoolRole* findRoleById(const std::vector<SchoolRole>& roles, std::string_view roleId) {
  auto found = std::find_if(roles.begin(), roles.end(),
                            [&](const SchoolRole& role) { return role.id == roleId; });
  // The pointer refers into the caller's vector and holds only while that vector is neither
  // changed nor destroyed.
  return found == roles.end() ? nullptr : &*found;
}

}  // namespace vantrel
