#pragma once
// The two guards every protected operation calls first. Both raise the same message for
// every refusal, whatever was asked, so that a refusal tells nothing of the rules.

#include <optional>
#include <string_view>

#include "access/effective_permissions.h"

namespace vantrel {

inline constexpr std::string_view kDirectionAuthorizationMessage =
    "Cette action nécessite l’autorisation de la Direction.";
// The code of the guards' UserError.
inline constexpr std::string_view kNotAllowedCode = "not_allowed";

// Returns when isPermissionAllowed(context, permission, actingPostId); raises UserError with
// kDirectionAuthorizationMessage otherwise.
void requirePermission(const std::optional<ActivePostContext>& context, std::string_view permission,
                       std::optional<std::string_view> actingPostId = std::nullopt);

// Returns when a post is active and its role is the Direction; raises the same UserError
// otherwise. Guards the management of roles and devices.
void requireDirection(const std::optional<ActivePostContext>& context);

}  // namespace vantrel
