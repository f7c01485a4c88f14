// RPC methods of the synchronisation: manual actions, failures and conflicts.
import { core } from '../core/client'
import type { SyncConflict, SyncFailure } from '../core/types'

export type ConflictChoice = 'keep_local' | 'keep_server'

export const syncApi = {
  synchronize: async () => (await core.call<{ message: string }>('sync.synchronize')).message,
  retryFailures: async () => (await core.call<{ count: number }>('sync.retryFailures')).count,
  discardFailure: (mutationId: string) => core.call<Record<string, never>>('sync.discardFailure', { mutationId }),
  resolveConflict: (conflictId: string, choice: ConflictChoice) =>
    core.call<Record<string, never>>('sync.resolveConflict', { conflictId, choice }),
  cleanUpStaleConflicts: async () =>
    (await core.call<{ message: string }>('sync.cleanUpStaleConflicts')).message,
  conflicts: async () => (await core.call<{ conflicts: SyncConflict[] }>('sync.conflicts')).conflicts,
  failures: async () => (await core.call<{ failures: SyncFailure[] }>('sync.failures')).failures,
}
