// The synchronisation as the status screen uses it: the core's worded status view and the
// manual actions, each resolving to the message the core gives for it.
import { defineStore } from 'pinia'
import { type ConflictChoice, syncApi } from '../api/sync'

export const useSyncStore = defineStore('sync', () => ({
  status: () => syncApi.status(),
  synchronize: () => syncApi.synchronize(),
  retryFailures: () => syncApi.retryFailures(),
  discardFailure: (mutationId: string) => syncApi.discardFailure(mutationId),
  resolveConflict: (conflictId: string, choice: ConflictChoice) =>
    syncApi.resolveConflict(conflictId, choice),
  cleanUpStaleConflicts: () => syncApi.cleanUpStaleConflicts(),
}))
