#pragma once
// What the active workstation post may do: its effective permissions, and the permission
// guard's rule. Pure: the caller supplies the post's context.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/role_matrix.h"

namespace vantrel {

// The active post as every guarded operation sees it.
struct ActivePostContext {
  std::string schoolId;
  std::string postId;
  std::string roleKey;
  std::vector<std::string> permissions;  // deduplicated
  // Only for a post limited to sections: their identifiers, deduplicated.
  std::optional<std::vector<std::string>> sectionIds;

  bool operator==(const ActivePostContext&) const = default;
};

// The keys allowed to `roleKey` in the matrix, in matrix order, deduplicated; when there are
// none, the role key's built-in list (builtInPermissions), so that a system role whose record
// grants nothing still works.
std::vector<std::string> effectivePermissions(std::string_view roleKey,
                                              const std::vector<RolePermissionRow>& matrix);

// Whether the active post may do what needs `permission`. Refused when there is no context
// or it has no post; when an acting post is given (a non-blank identifier) and it is not the
// context's post; for archives.execute unless the role is the Direction, whatever the
// grants say; and when the context's permissions lack the permission.
bool isPermissionAllowed(const std::optional<ActivePostContext>& context,
                         std::string_view permission,
                         std::optional<std::string_view> actingPostId = std::nullopt);

}  // namespace vantrel
