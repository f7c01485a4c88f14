#include "workstation/school_recovery.h"

#include "api/transport.h"
#include "session/account_session.h"
#include "store/offline_state_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"
#include "workstation/workstation_schools.h"

namespace vantrel {

DamagedCopy recoverSchoolFromService(const SchoolRecoveryParts& parts, const Json& choice) {
  if (!parts.workspace.online()) throw UserError(kRecoveryNeedsConnection, "offline");
  try {
    // The school list, not its cached copy: proof that the service answers before anything
    // is moved.
    parts.session.authenticatedClient().schools();
  } catch (const NetworkError&) {
    throw UserError(kRecoveryNeedsConnection, "offline");
  }
  // Checked before the school is closed, so that a refusal changes nothing.
  const std::filesystem::path file = parts.offline.databasePath(parts.session.accountId());
  if (!std::filesystem::exists(file) || !isDamagedDatabase(file)) {
    throw UserError(kNotDamaged, "storage_not_damaged");
  }
  parts.workspace.waitForBackgroundSync();
  parts.workspace.closeSchool();
  DamagedCopy copy = parts.offline.setAsideDamaged(parts.session.accountId());
  parts.schools.openRemoteSchool(choice);
  return copy;
}

}  // namespace vantrel
