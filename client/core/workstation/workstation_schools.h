#pragma once
// The account's schools on this device: creating one at the service and opening one of the
// list, within the device's binding (DeviceAssignment). Opening a school that has no post
// yet gives it the "Direction initiale" post.

#include <string>

#include "support/json.h"
#include "sync/workspace.h"
#include "workstation/device_assignment.h"
#include "workstation/workstation_account.h"
#include "workstation/workstation_shared.h"

namespace vantrel {

class WorkstationSchools {
 public:
  WorkstationSchools(WorkstationShared& shared, WorkstationAccount& account,
                     DeviceAssignment& device)
      : shared_(shared), account_(account), device_(device) {}

  // Creates a school at the service, opens it from its bootstrap and returns its identifier:
  // registerSchool, then openCreatedSchool.
  std::string createSchool(const std::string& name, const std::string& city,
                           const std::string& country);
  // Asks the service to create a school and returns its identifier; nothing is opened.
  std::string registerSchool(const std::string& name, const std::string& city,
                             const std::string& country);
  // Opens a school the account has just created, from the service (never from a local copy),
  // with no post active.
  WorkspacePtr openCreatedSchool(const std::string& schoolId);
  // Prepares (older-version schools) and opens a school of the list; the device lock rules
  // apply. Creates the "Direction initiale" post when the school has none.
  WorkspacePtr openRemoteSchool(const Json& choice);

 private:
  WorkstationShared& shared_;
  WorkstationAccount& account_;
  DeviceAssignment& device_;
};

}  // namespace vantrel
