// The application store: the core's AppState (session, schools, open school, active post, sync
// snapshot) as the last answer of the core left it. Every action asks the core and keeps the
// state it returns; nothing here decides a rule. Screens read the getters and call the actions.

import { defineStore } from 'pinia'
import { computed, shallowRef } from 'vue'
import { appApi } from '../api/app'
import { postsApi } from '../api/posts'
import { schoolsApi } from '../api/schools'
import { sessionApi } from '../api/session'
import { shellApi } from '../api/shell'
import { syncApi } from '../api/sync'
import { DATA_CHANGED_EVENT, SYNC_STATE_EVENT } from '../core/events'
import type { AppState, PostChoice, RegistrationForm, SchoolEntry, WorkContextKind } from '../core/types'

export const useAppStore = defineStore('app', () => {
  const state = shallowRef<AppState | null>(null)

  const workstation = computed(() => state.value?.workstation ?? null)
  const sync = computed(() => state.value?.sync ?? null)
  const signedIn = computed(() => workstation.value?.webAuthenticated ?? false)
  const schools = computed<SchoolEntry[]>(() => workstation.value?.schools ?? [])
  const activeSchool = computed<SchoolEntry | null>(() => {
    const id = workstation.value?.activeSchoolId ?? ''
    return id === '' ? null : (schools.value.find((school) => school.id === id) ?? null)
  })
  const isDeviceSchoolLocked = computed(() => workstation.value?.isDeviceSchoolLocked ?? false)
  const online = computed(() => sync.value?.online ?? false)
  const workContext = computed(() => state.value?.workContext ?? null)
  const isHolidayContext = computed(() => workContext.value?.kind === 'holiday_session')

  function keep(next: AppState): AppState {
    state.value = next
    return next
  }

  let reading: Promise<AppState> | null = null
  let nextRead: Promise<AppState> | null = null
  /**
   * Re-reads the state. A call made while a read is out gets a read that starts after it: that
   * read may have been answered before the change the caller heard of. Calls made meanwhile
   * share that next read, so a burst of announcements costs two reads at most.
   */
  function refresh(): Promise<AppState> {
    if (!reading) {
      reading = appApi
        .state()
        .then(keep)
        .finally(() => {
          reading = null
        })
      return reading
    }
    nextRead ??= reading
      .catch(() => undefined)
      .then(() => {
        nextRead = null
        return refresh()
      })
    return nextRead
  }

  /**
   * Keeps the state current when the core announces a change. Returns the function that stops
   * listening. A failed re-read goes to `report`.
   */
  function listenToCoreEvents(target: EventTarget, report: (error: unknown) => void): () => void {
    const onEvent = () => {
      refresh().catch(report)
    }
    target.addEventListener(SYNC_STATE_EVENT, onEvent)
    target.addEventListener(DATA_CHANGED_EVENT, onEvent)
    return () => {
      target.removeEventListener(SYNC_STATE_EVENT, onEvent)
      target.removeEventListener(DATA_CHANGED_EVENT, onEvent)
    }
  }

  return {
    state,
    workstation,
    sync,
    signedIn,
    schools,
    activeSchool,
    isDeviceSchoolLocked,
    online,
    workContext,
    isHolidayContext,
    refresh,
    listenToCoreEvents,
    restore: async () => keep(await sessionApi.restore()),
    login: async (identifier: string, password: string) =>
      keep(await sessionApi.login(identifier, password)),
    register: async (form: RegistrationForm) => keep(await sessionApi.register(form)),
    requestPasswordReset: (email: string) => sessionApi.requestPasswordReset(email),
    resetPassword: (email: string, code: string, password: string, confirmation: string) =>
      sessionApi.resetPassword(email, code, password, confirmation),
    logout: async () => keep(await sessionApi.logout()),
    refreshSchools: async () => keep(await schoolsApi.refresh()),
    openSchool: async (schoolId: string) => keep(await schoolsApi.open(schoolId)),
    /** "Récupérer depuis le service": answers what was set aside. */
    recoverSchool: async (schoolId: string) => {
      const { recovery, ...next } = await schoolsApi.recover(schoolId)
      keep(next)
      return recovery
    },
    selectPost: async (post: PostChoice, pin: string) =>
      keep(await postsApi.select(post.role_key, post.id, pin)),
    clearPost: async () => keep(await postsApi.clear()),
    lockPost: async () => keep(await postsApi.lock()),
    releaseCurrentDevice: async () => keep(await postsApi.releaseCurrentDevice()),
    releasePostDevices: async (postId: string) => keep(await postsApi.releaseDevices(postId)),
    /**
     * Moves the shell to a school year or a holiday session. Screens reload: the core
     * announces a change of year itself; a change of session is announced here.
     */
    selectWorkContext: async (kind: WorkContextKind, id: string) => {
      const view = await shellApi.selectWorkContext(kind, id)
      await refresh()
      if (kind === 'holiday_session') {
        window.dispatchEvent(new CustomEvent(DATA_CHANGED_EVENT, { detail: { scope: 'work-context' } }))
      }
      return view
    },
    /**
     * "Actualiser les données": asks the core to synchronise now, re-reads the state, then tells
     * every store that shows data to read it again. Returns the core's message.
     */
    synchronize: async () => {
      const message = await syncApi.synchronize()
      await refresh()
      window.dispatchEvent(new CustomEvent(DATA_CHANGED_EVENT, { detail: { scope: 'manual' } }))
      return message
    },
  }
})
