/*
 * Computes a role's allowed keys from the role-permission matrix and decides whether an active
 * post context may use a permission; both work only on their arguments.
 */
#include "access/effective_permissions.h"

#include <algorithm>

#include "access/permissions.h"
#include "access/roles.h"

namespace vantrel {

std::vector<std::string> effectivePermissions(std::string_view roleKey,
                                              const std::vector<RolePermissionRow>& matrix) {
  std::vector<std::string> keys;
  for (const RolePermissionRow& row : matrix) {
    // The linear search keeps the first occurrence of each key and the matrix's order.
    if (row.roleKey == roleKey && row.allowed &&
        std::find(keys.begin(), keys.end(), row.permissionKey) == keys.end()) {
      keys.push_back(row.permissionKey);
    }
  }
  // An empty result, whether the role has no rows or only refused ones, falls back to the built-in
  // list.
  return keys.empty() ? builtInPermissions(roleKey) : keys;
}

bool isPermissionAllowed(const std::optional<ActivePostContext>& context,
                         std::string_view permission,
                         std::optional<std::string_view> actingPostId) {
  if (!context || context->postId.empty()) return false;
  if (actingPostId && !actingPostId->empty() && *actingPostId != context->postId) return false;
  // Checked before the grants, so a listed archives.execute still fails for any role but the
  // Direction.
  if (permission == kArchivesExecute && context->roleKey != kDirectionRoleKey) return false;
  return std::find(context->permissions.begin(), context->permissions.end(), permission) !=
         context->permissions.end();
}

}  // namespace vantrel
