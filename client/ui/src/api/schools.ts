// RPC methods of the account's schools.
import { core } from '../core/client'
import type { AppState } from '../core/types'

export const schoolsApi = {
  refresh: () => core.call<AppState>('schools.refresh'),
  /** Prepares the school when it comes from the older version, then opens it. */
  open: (schoolId: string) => core.call<AppState>('schools.open', { schoolId }),
}
