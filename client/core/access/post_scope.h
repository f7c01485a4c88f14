#pragma once
// Which sections (grading profiles) the active post is limited to.
//
// The active post's context carries its sections when it is limited. Without them, the post's
// own record decides — the active post's, else the post this device is bound to (its
// `assignedDeviceIds` holds the device) — so that a bound device stays within its post's
// sections even before a post is chosen. A Direction post is never limited.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/record_set.h"
#include "support/json.h"

namespace vantrel {

// The section identifiers the post is limited to; empty: all sections.
std::vector<std::string> sectionsOfActivePost(const std::optional<ActivePostContext>& context,
                                              const RecordSet& records, std::string_view deviceId);

// Whether the post is limited to sections: the context carries sections, or the post found
// as above is not a Direction post.
bool isSectionRestrictedPost(const std::optional<ActivePostContext>& context,
                             const RecordSet& records, std::string_view deviceId);

// Whether an object's `gradingProfileId` lies in `sections`; true when `sections` is empty.
bool isInActiveSections(const Json& object, const std::vector<std::string>& sections);

// Whether a post's record data is the Direction's (role key, else role identifier).
bool isDirectionPost(const Json& postData);

// The live `post_account` record of the school whose `assignedDeviceIds` holds the device,
// or null.
RecordPtr postAssignedToDevice(const RecordSet& records, std::string_view deviceId);

}  // namespace vantrel
