#pragma once
// Recovering a school from the service when this device's database is damaged: the product
// reads nothing from a damaged file and changes nothing in it, so without this the school
// could not be opened again on this device.

#include "store/damaged_copy.h"
#include "support/json.h"

namespace vantrel {

class AccountSession;
class OfflineStateStore;
class WorkspaceStore;
class WorkstationSchools;

inline constexpr const char* kRecoveryNeedsConnection =
    "La récupération depuis le service nécessite une connexion. Rien n’a été modifié.";

struct SchoolRecoveryParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  OfflineStateStore& offline;
  WorkstationSchools& schools;
};

// "Récupérer depuis le service" for the school `choice` (an item of the account's school
// list). In this order:
//   1. the service must answer (the account's school list is asked for): otherwise
//      UserError(kRecoveryNeedsConnection, "offline") and nothing is changed;
//   2. the account's database must be damaged (isDamagedDatabase): otherwise
//      UserError(kNotDamaged, "storage_not_damaged") and nothing is changed;
//   3. the open school is closed, and the damaged database set aside with the list of its
//      unsent changes (OfflineStateStore::setAsideDamaged);
//   4. the school is opened afresh from the service, as from the school list
//      (WorkstationSchools::openRemoteSchool): the post screen follows.
// Returns the kept copy and what could be read of its unsent changes. A failure of step 4
// is raised with the copy already set aside (its list written beside it); opening the
// school again then starts from the service.
DamagedCopy recoverSchoolFromService(const SchoolRecoveryParts& parts, const Json& choice);

}  // namespace vantrel
