import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { postsApi } from '../../api/posts'
import { routesApi } from '../../api/routes'
import { sessionApi } from '../../api/session'
import { syncApi } from '../../api/sync'
import { CoreError } from '../../core/client'
import type { AppState } from '../../core/types'
import { answerDialog, feedback, resetFeedbackForTest } from '../../feedback/feedback'
import { useAppStore } from '../../stores/app'
import WorkspaceShell from './WorkspaceShell.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/routes', () => ({ routesApi: { table: vi.fn(), guard: vi.fn(), canOpen: vi.fn() } }))
vi.mock('../../api/posts', () => ({
  postsApi: { clear: vi.fn(), lock: vi.fn(), releaseCurrentDevice: vi.fn() },
}))
vi.mock('../../api/session', () => ({ sessionApi: { logout: vi.fn() } }))
vi.mock('../../api/sync', () => ({ syncApi: { synchronize: vi.fn() } }))

function appState(postRole: string, label: string, locked = false): AppState {
  return {
    workstation: {
      currentUserName: 'ADJOVI Koffi',
      schools: [{ id: 's1', name: 'Les Palmiers' }],
      activeSchoolId: 's1',
      postRole,
      postAccountLabel: 'Direction initiale',
      isDeviceSchoolLocked: locked,
    },
    sync: { label, state: 'synced', online: true, notices: [] },
  } as unknown as AppState
}

const failure = (message: string) => new CoreError({ message, code: 'x', status: 0, details: null })

async function mountShell(options: { postRole?: string; locked?: boolean } = {}) {
  vi.mocked(appApi.state).mockResolvedValue(appState(options.postRole ?? 'direction', 'Synchronisé', options.locked))
  vi.mocked(routesApi.table).mockResolvedValue([
    { path: '/app/status', meta: { public: false, department: 'configuration' } },
  ])
  vi.mocked(routesApi.canOpen).mockImplementation(async (path) => path !== '/app/settings/grading')
  vi.mocked(routesApi.guard).mockImplementation(async (path) => ({
    redirect: path === '/app/settings/about' ? '/app/settings' : null,
  }))
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/status')
  const pinia = createPinia()
  const wrapper = mount(WorkspaceShell, { global: { plugins: [pinia, router] }, attachTo: document.body })
  await flushPromises()
  return { wrapper, router, app: useAppStore(pinia) }
}

const buttonNamed = (wrapper: ReturnType<typeof mount>, name: string) =>
  wrapper.findAll('button').find((button) => button.text() === name || button.attributes('aria-label') === name)!

const toasts = () => feedback.toasts.map((toast) => `${toast.title} | ${toast.message ?? ''}`)

describe('WorkspaceShell', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it('shows the department of the route with the entries the core lets the post reach', async () => {
    const { wrapper } = await mountShell()
    expect({
      title: wrapper.get('.sidebar__title').text(),
      entries: wrapper.findAll('.sidebar__entry').map((entry) => `${entry.attributes('aria-current') ? '▸ ' : ''}${entry.text()}`),
      sync: wrapper.get('.sync-card').text(),
      breadcrumb: wrapper.get('.breadcrumb').text(),
    }).toEqual({
      title: 'Configuration',
      entries: ['Vue d’ensemble', 'Mon compte', '▸ Synchronisation', 'Établissement', 'Postes & accès'],
      sync: 'SynchronisationSynchronisé',
      breadcrumb: 'Les Palmiers›Configuration',
    })
  })

  it('keeps the sync label current when the core announces a new sync state', async () => {
    const { wrapper, app } = await mountShell()
    const stop = app.listenToCoreEvents(window, () => {})
    vi.mocked(appApi.state).mockResolvedValue(appState('direction', 'Hors connexion · 2 en attente'))
    window.dispatchEvent(new CustomEvent('vantrel-sync-state', { detail: {} }))
    await flushPromises()
    stop()
    expect(wrapper.get('.sync-card__label').text()).toBe('Hors connexion · 2 en attente')
  })

  it.each([
    { postRole: 'direction', locked: false, items: ['Changer de poste', 'Verrouiller la session', 'Réaffecter cet appareil', 'Changer d’école', 'Déconnecter le compte'] },
    { postRole: 'administration', locked: true, items: ['Changer de poste', 'Verrouiller la session', 'Déconnecter le compte'] },
  ])('offers the account menu of a $postRole post (device locked: $locked)', async ({ postRole, locked, items }) => {
    const { wrapper } = await mountShell({ postRole, locked })
    await buttonNamed(wrapper, 'Menu du compte').trigger('click')
    expect(wrapper.findAll('.menu__item').map((item) => item.text())).toEqual(items)
  })

  const actions: Array<{
    item: string
    prepare: () => void
    confirmAnswer?: boolean
    path: string
    toasts: string[]
  }> = [
    { item: 'Changer de poste', prepare: () => vi.mocked(postsApi.clear).mockResolvedValue(appState('', '')), confirmAnswer: true, path: '/poste', toasts: [] },
    { item: 'Changer de poste', prepare: () => vi.mocked(postsApi.clear).mockResolvedValue(appState('', '')), confirmAnswer: false, path: '/app/status', toasts: [] },
    { item: 'Verrouiller la session', prepare: () => vi.mocked(postsApi.lock).mockResolvedValue(appState('', '')), path: '/poste', toasts: [] },
    {
      item: 'Verrouiller la session',
      prepare: () => vi.mocked(postsApi.lock).mockRejectedValue(failure('Service injoignable.')),
      path: '/app/status',
      toasts: ['Session verrouillée sur cet appareil | Service injoignable.'],
    },
    {
      item: 'Réaffecter cet appareil',
      prepare: () => vi.mocked(postsApi.releaseCurrentDevice).mockRejectedValue(failure('Connexion requise.')),
      confirmAnswer: true,
      path: '/app/status',
      toasts: ['Réaffectation impossible | Connexion requise.'],
    },
    {
      item: 'Réaffecter cet appareil',
      prepare: () => vi.mocked(postsApi.releaseCurrentDevice).mockResolvedValue(appState('', '')),
      confirmAnswer: false,
      path: '/app/status',
      toasts: [],
    },
    { item: 'Changer d’école', prepare: () => {}, path: '/welcome', toasts: [] },
    { item: 'Déconnecter le compte', prepare: () => vi.mocked(sessionApi.logout).mockResolvedValue(appState('', '')), path: '/login', toasts: [] },
  ]

  it.each(actions)('"$item" (confirmed: $confirmAnswer) → $path $toasts', async ({ item, prepare, confirmAnswer, path, toasts: expected }) => {
    const { wrapper, router } = await mountShell()
    prepare()
    await buttonNamed(wrapper, 'Menu du compte').trigger('click')
    await buttonNamed(wrapper, item).trigger('click')
    await flushPromises()
    const dialog = feedback.dialog?.message ?? null
    if (confirmAnswer !== undefined) answerDialog(confirmAnswer)
    await flushPromises()
    const dialogs: Record<string, string> = {
      'Réaffecter cet appareil':
        'Libérer cet appareil de son poste actuel\u00a0? La prochaine ouverture demandera une nouvelle affectation.',
      'Changer de poste':
        'Le poste «\u00a0Direction initiale\u00a0» sera fermé sur cet appareil. Pour le rouvrir, il faudra le choisir à nouveau, avec son code d’accès s’il en a un.',
    }
    expect({ dialog, path: router.currentRoute.value.fullPath, toasts: toasts(), cleared: vi.mocked(postsApi.clear).mock.calls.length }).toEqual({
      dialog: confirmAnswer === undefined ? null : dialogs[item],
      path,
      toasts: expected,
      cleared: item === 'Changer de poste' && confirmAnswer ? 1 : 0,
    })
  })

  it.each([
    { answer: () => vi.mocked(syncApi.synchronize).mockResolvedValue('0 mutation(s) envoyée(s).'), toasts: ['Données actualisées | Les informations affichées sont à jour.'] },
    { answer: () => vi.mocked(syncApi.synchronize).mockRejectedValue(failure('Service injoignable.')), toasts: ['Actualisation impossible | Service injoignable.'] },
  ])('refreshes the data: $toasts', async ({ answer, toasts: expected }) => {
    const { wrapper } = await mountShell()
    answer()
    await buttonNamed(wrapper, 'Actualiser les données').trigger('click')
    await flushPromises()
    expect(toasts()).toEqual(expected)
  })
})
