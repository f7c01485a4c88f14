#pragma once
// The device's binding to its school: a device opened on a post other than the Direction's is
// bound to that school and may open no other until the Direction frees it. The decision is
// workstation/device_binding.h; this part keeps it and lets the Direction release devices.

#include <string>

#include "workstation/workstation_shared.h"

namespace vantrel {

class DeviceAssignment {
 public:
  explicit DeviceAssignment(WorkstationShared& shared) : shared_(shared) {}

  // Re-reads the device's assigned post and binding from the open school's records.
  void resolveDevicePostAssignment();
  // Binds the device to a school ("" unbinds).
  void setDeviceAssignmentSchool(const std::string& schoolId);
  // After a post is activated on `schoolId`: Direction posts unbind the device, the others
  // bind it to the school.
  void bindAfterActivation(const std::string& schoolId, bool directionPost);
  // Direction only: unbinds every device of the post.
  void releasePostDeviceAssignments(const std::string& postId);
  // Direction only: unbinds this device from its post, then forgets the active post.
  void releaseCurrentDeviceAssignment();

 private:
  WorkstationShared& shared_;
};

}  // namespace vantrel
