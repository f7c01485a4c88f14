#pragma once
// Binding a device to its school. A device whose post is not the Direction's stays bound to
// the school of that post: it can open no other school until the Direction releases it.
// The bound school is kept under kDeviceBindingKey (absent or empty: not bound).

#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kDeviceBindingKey = "vantrel_device_post_assignment_school_id";

// The post whose `assignedDeviceIds` holds this device.
struct AssignedPost {
  std::string postId;
  bool isDirection = false;
};

struct DeviceBindingDecision {
  enum class Change { kKeep, kBind, kClear };
  std::string assignedPostId;  // "" when the device has no assigned post in the open school
  Change change = Change::kKeep;

  bool operator==(const DeviceBindingDecision&) const = default;
};

// What follows from the open school, the bound school and the assigned post when a school is
// opened or its lists are refreshed:
// - no open school, or a device bound to another school: no assigned post, nothing changes;
// - an assigned Direction post clears the binding; another assigned post binds an unbound
//   device to the open school;
// - no assigned post while bound to the open school clears the binding, but only when the
//   records were freshly loaded from the service (a local copy may be behind).
DeviceBindingDecision resolveDeviceBinding(const std::string& openSchoolId,
                                           const std::string& boundSchoolId,
                                           const std::optional<AssignedPost>& assigned,
                                           bool freshFromService);

}  // namespace vantrel
