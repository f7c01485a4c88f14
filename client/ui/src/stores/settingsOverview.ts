// The settings overview: the cards of the settings screens the active post may open, as the core
// lists and allows them (`screens.settingsCards`, by the route guard's rule), each with the
// figure that sums it up (the account, the network, the school, the number of posts, the period,
// the version of the interface).
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { postsApi } from '../api/posts'
import { type SettingsCardEntry, screensApi } from '../api/screens'
import { formatCount } from '../format'
import { CLIENT_VERSION } from '../version'
import { useAppStore } from './app'

/** The school card's title when no school is open. */
const PRODUCT_NAME = 'Tembra School Vantrel'

export interface SettingsCard {
  key: SettingsCardEntry['key']
  title: string
  description: string
  path: string
  icon: string
  /** What the card shows of its screen; empty for nothing. */
  figure: string
}

export const useSettingsOverviewStore = defineStore('settingsOverview', () => {
  const app = useAppStore()
  const entries = shallowRef<SettingsCardEntry[]>([])
  /** Null until counted, and when the post may not open the posts screen. */
  const postCount = ref<number | null>(null)

  const postsFigure = computed(() => {
    const count = postCount.value
    if (count === null) return ''
    return `${formatCount(count)} ${count > 1 ? 'postes' : 'poste'}`
  })

  function figureOf(key: SettingsCardEntry['key']): string {
    switch (key) {
      case 'account':
        return app.workstation?.currentUserName ?? ''
      case 'sync':
        return app.online ? 'En ligne' : 'Hors connexion'
      case 'school':
        return app.activeSchool?.name || PRODUCT_NAME
      case 'posts':
        return postsFigure.value
      case 'grading':
        return app.state?.context?.period?.name ?? 'Période'
      case 'about':
        return `Version ${CLIENT_VERSION}`
    }
  }

  const cards = computed<SettingsCard[]>(() =>
    entries.value
      .filter((entry) => entry.allowed)
      .map((entry) => ({
        key: entry.key,
        title: entry.title,
        description: entry.description,
        path: entry.route,
        // The network card shows the connection as it is.
        icon: entry.key === 'sync' && !app.online ? 'cloud-off' : entry.icon,
        figure: figureOf(entry.key),
      })),
  )

  /**
   * Reads the application state if not read yet and the cards, then counts the posts when the
   * post may open the posts screen.
   */
  async function load(): Promise<void> {
    postCount.value = null
    const [read] = await Promise.all([screensApi.settingsCards(), app.state ? Promise.resolve() : app.refresh()])
    entries.value = read
    if (read.some((entry) => entry.key === 'posts' && entry.allowed)) postCount.value = (await postsApi.list()).length
  }

  return { cards, load }
})
