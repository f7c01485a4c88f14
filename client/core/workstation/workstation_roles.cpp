/*
 * Reads the open school's roles through the shared state and writes every role change as a
 * "role_permissions" record in the workspace. The record's content comes from role_editing's
 * rules, which receive the active post, the school's current roles and the school's identifier.
 * Saving grants reloads the post lists so the active post's permissions follow at once. Creating a
 * role adds a record but reloads nothing.
 */
#include "workstation/workstation_roles.h"

#include "access/role_editing.h"

namespace vantrel {

std::vector<SchoolRole> WorkstationRoles::roles() const {
  return shared_.roles();
}

std::vector<RolePermissionRow> WorkstationRoles::rolePermissionMatrix() const {
  return vantrel::rolePermissionMatrix(roles());
}

void WorkstationRoles::saveRolePermissions(const std::string& roleId,
                                           const std::vector<std::string>& permissionKeys) {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const std::string schoolId = shared_.openSchoolId();
  // One snapshot of the records serves both for the existing grants and for the school's roles
  // passed to the rules.
  const RecordSet records = shared_.schoolRecords();
  // Stays an empty Json when the role has no grants record or only a tombstone, so the change
  // starts from no earlier data.
  Json existing;
  if (RecordPtr current = records.find("role_permissions", roleId);
      current && !current->isTombstone()) {
    existing = current->parsedData();
  }
  const RoleRecordChange change =
      roleGrantsChange(dependencies.session.activePost(), rolesOfSchool(records, schoolId),
                       schoolId, roleId, permissionKeys, existing);
  dependencies.workspace.upsert("role_permissions", change.entityId, change.data);
  // The reload runs refreshActivePostAuthorization, so a post of this role gets its new
  // permissions without being reselected.
  shared_.reloadPostLists();
}

std::string WorkstationRoles::createCustomRole(const std::string& label,
                                               const std::string& templateRoleId) {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const std::string schoolId = shared_.openSchoolId();
  const RoleRecordChange change = customRoleChange(
      dependencies.session.activePost(), rolesOfSchool(shared_.schoolRecords(), schoolId), schoolId,
      label, templateRoleId, dependencies.random);
  // The returned identifier is the one the record was written under.
  dependencies.workspace.upsert("role_permissions", change.entityId, change.data);
  return change.entityId;
}

}  // namespace vantrel
