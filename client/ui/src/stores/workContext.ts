// The work context the shell shows: the school years and holiday sessions it may move to, the
// school's active year, and making the year shown the active one. Moving to another context is
// the app store's (`selectWorkContext`), since the whole state changes with it.
import { defineStore } from 'pinia'
import { computed, shallowRef } from 'vue'
import { shellApi } from '../api/shell'
import type { WorkContextView } from '../core/types'
import { useAbilitiesStore } from './abilities'
import { useAppStore } from './app'
import { useYearsStore } from './years'

export const useWorkContextStore = defineStore('workContext', () => {
  const app = useAppStore()
  const abilities = useAbilitiesStore()

  /** The choices as the core last answered them; null until read. */
  const view = shallowRef<WorkContextView | null>(null)

  const years = computed(() => view.value?.options.filter((option) => option.kind === 'school_year') ?? [])
  const sessions = computed(() => view.value?.options.filter((option) => option.kind === 'holiday_session') ?? [])
  const canManageSessions = computed(() => abilities.allows('manageHolidaySessions'))

  /**
   * The year the screens show, when it is not the school's active year and the post may make
   * it the active one (a holiday session shows no year).
   */
  const inactiveShownYear = computed(() => {
    const year = app.state?.context?.year ?? null
    if (!view.value || !year || app.isHolidayContext) return null
    if (!abilities.allows('changeYears')) return null
    return year.id === view.value.activeYearId ? null : year
  })

  /** The choices, and what the post may do with them. */
  async function load(): Promise<WorkContextView> {
    const [next] = await Promise.all([shellApi.workContext(), abilities.refresh()])
    view.value = next
    return next
  }

  /** Makes a year the school's active year; the core also keeps it as the context's year. */
  async function activateYear(yearId: string): Promise<void> {
    await useYearsStore().setStatus(yearId, 'active')
  }

  /** After a change of the active year: the app state and the choices, read again. */
  async function reloadAfterActivation(): Promise<void> {
    await Promise.all([app.refresh(), load()])
  }

  return { view, years, sessions, canManageSessions, inactiveShownYear, load, activateYear, reloadAfterActivation }
})
