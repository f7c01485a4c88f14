#pragma once
// Which permissions allow a post to write each entity type (any one suffices), from the
// client operations that write it. Types missing here may be written by the Direction only;
// each domain adds its types as it arrives.

#include <span>
#include <string_view>

namespace vantrel::service {

// The permissions that allow writing `entityType`; empty for a Direction-only type.
std::span<const std::string_view> writePermissionsFor(std::string_view entityType);

// Writes that only a Direction post may make: posts and role grants.
bool isDirectionOnlyType(std::string_view entityType);

}  // namespace vantrel::service
