// RPC methods of the synchronisation: the status view the core words, and the manual actions,
// each answering with the message to show.
import { core, type RpcParams } from '../core/client'
import type { SyncStatusView } from '../core/types'

export type ConflictChoice = 'keep_local' | 'keep_server'

const message = async (method: string, params?: RpcParams) =>
  (await core.call<{ message: string }>(method, params)).message

export const syncApi = {
  status: () => core.call<SyncStatusView>('sync.status'),
  /** The browser's connectivity; back online, the core sends what waits. */
  setOnline: (online: boolean) => core.call('sync.setOnline', { online }),
  synchronize: () => message('sync.synchronize'),
  retryFailures: () => message('sync.retryFailures'),
  discardFailure: (mutationId: string) => message('sync.discardFailure', { mutationId }),
  resolveConflict: (conflictId: string, choice: ConflictChoice) =>
    message('sync.resolveConflict', { conflictId, choice }),
  cleanUpStaleConflicts: () => message('sync.cleanUpStaleConflicts'),
}
