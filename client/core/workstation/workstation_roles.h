#pragma once
// The open school's roles and the permissions granted to each: read by everyone, changed by
// the Direction alone (access/role_editing.h holds the rules).

#include <string>
#include <vector>

#include "access/role_matrix.h"
#include "workstation/workstation_shared.h"

namespace vantrel {

class WorkstationRoles {
 public:
  explicit WorkstationRoles(WorkstationShared& shared) : shared_(shared) {}

  std::vector<SchoolRole> roles() const;
  std::vector<RolePermissionRow> rolePermissionMatrix() const;
  // Direction only. The active post's context follows at once.
  void saveRolePermissions(const std::string& roleId,
                           const std::vector<std::string>& permissionKeys);
  // Direction only; returns the new role's identifier.
  std::string createCustomRole(const std::string& label, const std::string& templateRoleId);

 private:
  WorkstationShared& shared_;
};

}  // namespace vantrel
