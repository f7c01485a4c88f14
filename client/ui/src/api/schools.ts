// RPC methods of the account's schools.
import { core } from '../core/client'
import type { AppState, SchoolRecovery } from '../core/types'

export const schoolsApi = {
  refresh: () => core.call<AppState>('schools.refresh'),
  /** Prepares the school when it comes from the older version, then opens it. */
  open: (schoolId: string) => core.call<AppState>('schools.open', { schoolId }),
  /**
   * Sets the damaged local database aside (kept, with the list of its unsent changes) and
   * opens the school afresh from the service. Refused, with nothing changed, when offline.
   */
  recover: (schoolId: string) =>
    core.call<AppState & { recovery: SchoolRecovery }>('schools.recover', { schoolId }),
}
