#pragma once
// The account's schools on this device, for the school list: reloading it, creating a school,
// opening one, and recovering one whose local database is damaged. A school is named by its
// entry of the account's list (school_entries.h).

#include <string>

#include "store/damaged_copy.h"

namespace vantrel {

class AccountSession;
class OfflineStateStore;
class WorkspaceStore;
class WorkstationAccount;
class WorkstationSchools;
class WorkstationShared;

struct SchoolsFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  OfflineStateStore& offline;
  WorkstationShared& workstation;
  WorkstationAccount& account;
  WorkstationSchools& schools;
};

class SchoolsFacade {
 public:
  explicit SchoolsFacade(SchoolsFacadeParts parts) : parts_(parts) {}

  // Reloads the school list (the cached one when the service cannot be reached).
  void refresh();
  // Creates a school at the service and opens it; returns its identifier.
  std::string create(const std::string& name, const std::string& city, const std::string& country);
  // Opens the school listed under `schoolId` (the list is reloaded once when it is not there;
  // then "École introuvable."), within the device's binding.
  void open(const std::string& schoolId);
  // "Récupérer depuis le service" for the school listed under `schoolId`
  // (recoverSchoolFromService, workstation/school_recovery.h): the damaged database set aside
  // with the list of its unsent changes, and the school opened afresh from the service.
  DamagedCopy recover(const std::string& schoolId);

 private:
  SchoolsFacadeParts parts_;
};

}  // namespace vantrel
