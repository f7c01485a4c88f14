#pragma once
// The roles of a school and what each may do, read from the school's `role_permissions`
// records.
//
// A `role_permissions` record (one per role; entityId = role identifier) holds `roleId` (or
// `id`), `roleKey`, `roleLabel`, `isCustom`, `status` and `permissionKeys`. A custom role
// exists only through its record; a system role's record only replaces its default grants;
// the Direction's record is never consulted.

#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "records/record_set.h"
#include "support/json.h"

namespace vantrel {

struct SchoolRole {
  std::string id;     // "role-direction", or the custom role's UUID
  std::string key;    // "direction", or "custom:<school>:<uuid>"
  std::string label;  // "Direction", or the label the Direction chose
  bool isSystem = false;
  // The catalog keys the role is allowed, in catalog order: the whole catalog for the
  // Direction; for another role the keys of its record (its default grants when it has
  // none), without the keys reserved to the Direction.
  std::vector<std::string> permissions;
};

// The four system roles, then the custom roles of the school in record order. A custom role
// is listed when its record is live, of this school, `status` "active", and has a role
// identifier, a label and a key beginning with "custom:"; a later record repeating an
// identifier or key already listed is ignored. `rolePermissionRecords` may hold records of
// other types; they are ignored.
std::vector<SchoolRole> rolesOfSchool(const std::vector<RecordPtr>& rolePermissionRecords,
                                      std::string_view schoolId);
std::vector<SchoolRole> rolesOfSchool(const ReadView& view, std::string_view schoolId);
std::vector<SchoolRole> rolesOfSchool(const RecordSet& records, std::string_view schoolId);

// The role with that identifier among `roles`, or null.
const SchoolRole* findRoleById(const std::vector<SchoolRole>& roles, std::string_view roleId);

// One cell of the access matrix.
struct RolePermissionRow {
  std::string roleId;
  std::string roleKey;
  std::string roleLabel;
  bool isSystem = false;
  std::string permissionKey;
  std::string permissionLabel;  // the key itself; screens show permissionLabel(key)
  std::string domain;           // the key's domain ("students"), see permissionDomain
  bool allowed = false;

  bool operator==(const RolePermissionRow&) const = default;
};

// For every role, every catalog key in catalog order: roles × catalog rows.
std::vector<RolePermissionRow> rolePermissionMatrix(const std::vector<SchoolRole>& roles);
std::vector<RolePermissionRow> rolePermissionMatrix(const ReadView& view,
                                                    std::string_view schoolId);
std::vector<RolePermissionRow> rolePermissionMatrix(const RecordSet& records,
                                                    std::string_view schoolId);

// {role_id, role_key, role_label, is_system, permission_key, permission_label, domain,
// allowed}, with is_system and allowed as 1 or 0.
Json toJson(const RolePermissionRow& row);

}  // namespace vantrel
