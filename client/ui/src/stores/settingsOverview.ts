// The settings overview: one card per settings screen the active post may open (each card names
// the permission it needs), with the figure that sums it up (the account, the network, the
// school, the number of posts, the version of the interface).
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { postsApi } from '../api/posts'
import { formatCount } from '../format'
import { CLIENT_VERSION } from '../version'
import { useAppStore } from './app'

/** The school card's title when no school is open. */
const PRODUCT_NAME = 'Tembra School Vantrel'

export interface SettingsCard {
  title: string
  description: string
  path: string
  permission: string
  icon: string
  /** What the card shows of its screen; empty for nothing. */
  figure: string
}

export const useSettingsOverviewStore = defineStore('settingsOverview', () => {
  const app = useAppStore()
  /** Null until counted, and for a post that may not manage the posts. */
  const postCount = ref<number | null>(null)

  const permissions = computed(() => app.workstation?.postPermissions ?? [])
  const mayManagePosts = computed(() => permissions.value.includes('posts.manage'))

  const postsFigure = computed(() => {
    const count = postCount.value
    if (count === null) return ''
    return `${formatCount(count)} ${count > 1 ? 'postes' : 'poste'}`
  })

  const cards = computed<SettingsCard[]>(() => {
    const catalog: SettingsCard[] = [
      {
        title: 'Mon compte',
        description: 'Prénom, nom, email et mot de passe',
        path: '/app/settings/account',
        permission: 'settings.read',
        icon: 'user',
        figure: app.workstation?.currentUserName ?? '',
      },
      {
        title: 'Synchronisation',
        description: 'État en ligne et données en attente',
        path: '/app/status',
        permission: 'settings.read',
        icon: app.online ? 'cloud' : 'cloud-off',
        figure: app.online ? 'En ligne' : 'Hors connexion',
      },
      {
        title: 'Établissement',
        description: 'Identité, coordonnées et documents',
        path: '/app/settings/school',
        permission: 'settings.read',
        icon: 'building',
        figure: app.activeSchool?.name || PRODUCT_NAME,
      },
      {
        title: 'Postes & accès',
        description: 'Rôles, codes et permissions',
        path: '/app/settings/posts',
        permission: 'posts.manage',
        icon: 'users',
        figure: postsFigure.value,
      },
      {
        title: 'Notes & périodes',
        description: 'Barèmes et types d’évaluations',
        path: '/app/settings/grading',
        permission: 'settings.read',
        icon: 'graduation-cap',
        figure: app.state?.context?.period?.name ?? 'Période',
      },
      {
        title: 'À propos',
        description: 'Informations et version de l’application',
        path: '/app/settings/about',
        permission: 'settings.read',
        icon: 'info',
        figure: `Version ${CLIENT_VERSION}`,
      },
    ]
    return catalog.filter((card) => permissions.value.includes(card.permission))
  })

  /** Reads the application state if not read yet, then counts the posts when the post may manage them. */
  async function load(): Promise<void> {
    postCount.value = null
    if (!app.state) await app.refresh()
    if (mayManagePosts.value) postCount.value = (await postsApi.list()).length
  }

  return { cards, load }
})
