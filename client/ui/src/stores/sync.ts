// The sync status screen's lists (failures and conflicts) and its manual actions. Counters and
// the label live in the app store's sync snapshot; every action re-reads it afterwards.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { type ConflictChoice, syncApi } from '../api/sync'
import type { SyncConflict, SyncFailure } from '../core/types'
import { useAppStore } from './app'

export const useSyncStore = defineStore('sync', () => {
  const failures = ref<SyncFailure[]>([])
  const conflicts = ref<SyncConflict[]>([])

  async function load(): Promise<void> {
    const app = useAppStore()
    const [nextFailures, nextConflicts] = await Promise.all([syncApi.failures(), syncApi.conflicts(), app.refresh()])
    failures.value = nextFailures
    conflicts.value = nextConflicts
  }

  async function after<T>(action: Promise<T>): Promise<T> {
    const result = await action
    await load()
    return result
  }

  return {
    failures,
    conflicts,
    load,
    synchronize: () => after(syncApi.synchronize()),
    retryFailures: () => after(syncApi.retryFailures()),
    discardFailure: (mutationId: string) => after(syncApi.discardFailure(mutationId)),
    resolveConflict: (conflictId: string, choice: ConflictChoice) =>
      after(syncApi.resolveConflict(conflictId, choice)),
    cleanUpStaleConflicts: () => after(syncApi.cleanUpStaleConflicts()),
  }
})
