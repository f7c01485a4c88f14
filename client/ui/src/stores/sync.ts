// The synchronisation as the status screen shows it: the core's worded status view, read again
// whenever the core announces a sync state or a change of data, and the manual actions, each
// answering the message the core gives for it. A failed read or action is kept as the screen's
// "Synchronisation interrompue" notice.
import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import { type ConflictChoice, syncApi } from '../api/sync'
import { DATA_CHANGED_EVENT, SYNC_STATE_EVENT } from '../core/events'
import type { SyncStatusView } from '../core/types'
import { errorMessage } from '../feedback/errors'
import { useAppStore } from './app'
import { changeFollower } from './following'

export const useSyncStore = defineStore('sync', () => {
  const app = useAppStore()

  /** Null until read. */
  const view = shallowRef<SyncStatusView | null>(null)
  /** The core's message of the last failed read or action; '' when none. */
  const error = ref('')
  /** True while an action runs; one at a time. */
  const working = ref(false)

  /** The core's view, and the app store's snapshot for the shell. */
  async function load(): Promise<void> {
    const [next] = await Promise.all([syncApi.status(), app.refresh()])
    view.value = next
  }

  function reload(): void {
    load().catch((failure: unknown) => {
      error.value = errorMessage(failure)
    })
  }

  /** Opens the status afresh: nothing read earlier shows meanwhile. */
  function open(): void {
    view.value = null
    error.value = ''
    reload()
  }

  /** Runs an action, then reads the status again; answers the core's message, or null when it failed. */
  async function run(action: () => Promise<string>): Promise<string | null> {
    if (working.value) return null
    working.value = true
    error.value = ''
    try {
      const message = await action()
      await load()
      return message
    } catch (failure) {
      error.value = errorMessage(failure)
      return null
    } finally {
      working.value = false
    }
  }

  return {
    view,
    error,
    working,
    open,
    followStatus: changeFollower(reload, [SYNC_STATE_EVENT, DATA_CHANGED_EVENT]),
    synchronize: () => run(() => syncApi.synchronize()),
    retryFailures: () => run(() => syncApi.retryFailures()),
    discardFailure: (mutationId: string) => run(() => syncApi.discardFailure(mutationId)),
    resolveConflict: (conflictId: string, choice: ConflictChoice) =>
      run(() => syncApi.resolveConflict(conflictId, choice)),
    cleanUpStaleConflicts: () => run(() => syncApi.cleanUpStaleConflicts()),
  }
})
