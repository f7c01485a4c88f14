/*
 * Turns the permission rule and the Direction check into thrown refusals, both raising one
 * UserError with kDirectionAuthorizationMessage and kNotAllowedCode.
 */
#include "access/guards.h"

#include <string>

#include "access/roles.h"
#include "support/user_error.h"

namespace vantrel {

namespace {

[[noreturn]] void refuse() {
  throw UserError(std::string(kDirectionAuthorizationMessage), std::string(kNotAllowedCode));
}

}  // namespace

void requirePermission(const std::optional<ActivePostContext>& context, std::string_view permission,
                       std::optional<std::string_view> actingPostId) {
  if (!isPermissionAllowed(context, permission, actingPostId)) refuse();
}

void requireDirection(const std::optional<ActivePostContext>& context) {
  // Looks only at the post and its role key, never at the granted permissions, so a Direction post
  // with an empty grant list still passes.
  if (!context || context->postId.empty() || context->roleKey != kDirectionRoleKey) refuse();
}

}  // namespace vantrel
