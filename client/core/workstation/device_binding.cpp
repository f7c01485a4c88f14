/*
 * Decides, without reading or writing any store, how the device's binding changes when a school is
 * opened or refreshed; the rules are tried in order and the first that matches wins.
 */
#include "workstation/device_binding.h"

namespace vantrel {

DeviceBindingDecision resolveDeviceBinding(const std::string& openSchoolId,
                                           const std::string& boundSchoolId,
                                           const std::optional<AssignedPost>& assigned,
                                           bool freshFromService) {
  using Change = DeviceBindingDecision::Change;
  if (openSchoolId.empty()) return {};
  // Checked before the assigned post, so a device bound elsewhere is left alone even when a
  // Direction post is assigned to it.
  if (!boundSchoolId.empty() && boundSchoolId != openSchoolId) return {};
  if (assigned && assigned->isDirection) return {assigned->postId, Change::kClear};
  if (assigned) {
    return {assigned->postId, boundSchoolId.empty() ? Change::kBind : Change::kKeep};
  }
  if (boundSchoolId == openSchoolId && freshFromService) return {"", Change::kClear};
  return {};
}

}  // namespace vantrel
