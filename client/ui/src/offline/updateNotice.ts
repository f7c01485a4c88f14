// The update banner's state, one for the whole page. A new build of the interface waits in
// the browser (a waiting service worker) until the user applies it, and is never applied while
// local changes still wait to be synchronised: those leave first, from the build that made them.

import { getActivePinia } from 'pinia'
import { reactive, readonly } from 'vue'
import { useAppStore } from '../stores/app'

export const UPDATE_BANNER_TITLE = 'Mise à jour disponible'
export const UPDATE_READY_MESSAGE = 'Une nouvelle version de Vantrel est prête.'
export const UPDATE_INSTALLING_MESSAGE = 'Installation de la mise à jour…'

// After "Résoudre" outside the workspace: the school list was read again, or could not be.
export const ACCESS_REFRESHED_MESSAGE =
  'Accès actualisés. Ouvrez l’établissement, puis synchronisez les modifications en attente.'
export const ACCESS_REFRESH_FAILED_MESSAGE =
  'Connectez-vous pour actualiser vos accès, puis ouvrez l’établissement et synchronisez.'

export type UpdateAction = 'update' | 'resolve-sync'

export interface UpdateNoticeState {
  /** A new build waits. */
  available: boolean
  applying: boolean
  action: UpdateAction
  message: string
}

/** What pressing the banner's button led to. */
export type ApplyOutcome = 'nothing' | 'sync-required' | 'installing'

/** The part of a ServiceWorker the notice uses. */
export interface WaitingWorker {
  postMessage(message: unknown): void
}

export interface UpdateNotice {
  readonly state: Readonly<UpdateNoticeState>
  /** A new build is installed and waits for `worker` to be told to take over. */
  offer(worker: WaitingWorker): void
  /** The core's sync-state notification (its detail carries `pending`). */
  syncStateChanged(detail: unknown): void
  apply(): ApplyOutcome
  /** The page's controlling worker changed; true when the page must reload for it. */
  controllerChanged(): boolean
}

export function pendingChangesMessage(pending: number): string {
  const plural = pending > 1
  return (
    `${pending} modification${plural ? 's' : ''}` +
    ` ${plural ? 'doivent' : 'doit'}` +
    ` être synchronisée${plural ? 's' : ''}` +
    ' avant la mise à jour.'
  )
}

function pendingOf(detail: unknown): number | null {
  if (typeof detail !== 'object' || detail === null) return null
  const pending = (detail as Record<string, unknown>).pending
  return typeof pending === 'number' && Number.isFinite(pending) ? pending : null
}

/**
 * `pendingChanges` reads the number of changes waiting when no sync-state notification has
 * said it yet (the application store's snapshot).
 */
export function createUpdateNotice(pendingChanges: () => number): UpdateNotice {
  const state = reactive<UpdateNoticeState>({
    available: false,
    applying: false,
    action: 'update',
    message: '',
  })
  let waiting: WaitingWorker | null = null
  let reported: number | null = null
  let reloadRequested = false

  const pending = () => reported ?? pendingChanges()

  function recompute(): void {
    const count = pending()
    state.action = count > 0 ? 'resolve-sync' : 'update'
    state.message = count > 0 ? pendingChangesMessage(count) : UPDATE_READY_MESSAGE
  }

  return {
    state: readonly(state),
    offer(worker) {
      waiting = worker
      state.available = true
      if (!state.applying) recompute()
    },
    syncStateChanged(detail) {
      const count = pendingOf(detail)
      if (count !== null) reported = count
      if (state.available && !state.applying) recompute()
    },
    apply() {
      if (waiting === null || state.applying) return 'nothing'
      if (pending() > 0) {
        recompute()
        return 'sync-required'
      }
      reloadRequested = true
      state.applying = true
      state.message = UPDATE_INSTALLING_MESSAGE
      waiting.postMessage({ type: 'SKIP_WAITING' })
      return 'installing'
    },
    controllerChanged() {
      const reload = reloadRequested
      reloadRequested = false
      return reload
    },
  }
}

/** The page's notice; without a notification yet, the waiting changes are the app store's. */
export const updateNotice = createUpdateNotice(() =>
  getActivePinia() ? (useAppStore().sync?.pending ?? 0) : 0,
)
