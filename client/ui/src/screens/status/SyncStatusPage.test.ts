import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { CoreError } from '../../core/client'
import type { AppState, SyncStatusConflict, SyncStatusView } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import SyncStatusPage from './SyncStatusPage.vue'
import { syncApi } from '../../api/sync'
import { formatDateTime } from './syncTexts'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/sync', () => ({
  syncApi: {
    status: vi.fn(),
    synchronize: vi.fn(),
    retryFailures: vi.fn(),
    discardFailure: vi.fn(),
    resolveConflict: vi.fn(),
    cleanUpStaleConflicts: vi.fn(),
  },
}))
const api = vi.mocked(syncApi)

const conflict = (id: string, hasLocalMutation: boolean): SyncStatusConflict => ({
  id,
  entityLabel: 'Classe',
  entityId: `cl-${id}`,
  localName: 'CM1 A',
  serverName: 'CM1 B',
  serverVersion: 'Version 4',
  detectedAt: '2025-03-01T10:00:00Z',
  hasLocalMutation,
})

const statusView = (fields: Partial<SyncStatusView> = {}): SyncStatusView => ({
  online: true,
  network: 'En ligne',
  state: 'À jour',
  counters: { pending: 0, failures: 0, conflicts: 0 },
  lastSyncedAt: null,
  lastSyncError: 'Aucune',
  notices: [],
  latestFailure: null,
  canCleanUp: false,
  conflicts: [],
  ...fields,
})

const latestFailure = { mutationId: 'm-1', line: 'Élève : Awa DOSSOU', error: 'Votre accès ne permet pas d’envoyer cette modification.' }

async function mountPage(view: SyncStatusView) {
  vi.mocked(appApi.state).mockResolvedValue({ workstation: { currentUserName: 'ADJOVI Koffi' } } as unknown as AppState)
  api.status.mockResolvedValue(view)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/status')
  const wrapper = mount(SyncStatusPage, { global: { plugins: [createPinia(), router] } })
  await flushPromises()
  return wrapper
}

const click = async (wrapper: VueWrapper, name: string, index = 0) => {
  await wrapper.findAll('button').filter((button) => button.text() === name)[index]!.trigger('click')
  await flushPromises()
}
const toasts = () => feedback.toasts.map((toast) => `${toast.title} | ${toast.message ?? ''}`)

describe('formatDateTime', () => {
  it.each([
    { value: null, text: 'Jamais' },
    { value: '', text: 'Jamais' },
    { value: 'pas une date', text: 'pas une date' },
  ])('$value reads $text', ({ value, text }) => expect(formatDateTime(value)).toBe(text))

  it('formats an ISO time in French', () => expect(formatDateTime('2025-03-01T10:00:00Z')).toMatch(/mars 2025/))
})

describe('SyncStatusPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it('shows the core’s words: counters, notices, the latest failure and the conflicts', async () => {
    const wrapper = await mountPage(
      statusView({
        state: 'Conflits à résoudre',
        counters: { pending: 1200, failures: 1, conflicts: 1 },
        notices: [{ title: 'Données à synchroniser', text: '2 modifications en attente.', to: '/app/status' }],
        latestFailure,
        lastSyncError: 'Modification refusée : x',
        conflicts: [conflict('c1', true)],
      }),
    )
    expect({
      counters: wrapper.findAll('.counter').map((counter) => counter.text()),
      notices: wrapper.findAll('.notices li').map((notice) => notice.text()),
      failure: [wrapper.get('.failure__line').text(), wrapper.get('.failure__error').text()],
      facts: wrapper.findAll('.facts div').map((fact) => fact.text()),
      headers: wrapper.findAll('th').map((header) => header.text()),
      row: wrapper.findAll('tbody td').slice(0, 3).map((cell) => cell.text()),
      cleanUp: wrapper.text().includes('Nettoyer et resynchroniser'),
    }).toEqual({
      counters: ['ÉtatConflits à résoudre', 'En attente1\u202f200', 'Erreurs1', 'Conflits1'],
      notices: ['Données à synchroniser2 modifications en attente.'],
      failure: ['Élève : Awa DOSSOU', 'Votre accès ne permet pas d’envoyer cette modification.'],
      facts: [
        'CompteADJOVI Koffi',
        'ÉtablissementSynchronisée',
        'RéseauEn ligne',
        'Mises à jour reçuesJamais',
        'Dernier envoiJamais',
        'Dernière réceptionJamais',
        'Dernière erreurModification refusée : x',
      ],
      headers: ['Donnée', 'Sur cet ordinateur', 'Version partagée', 'Détecté le', 'Décision'],
      row: ['Classecl-c1', 'CM1 A', 'CM1 B Version 4'],
      cleanUp: false,
    })
  })

  it.each([
    { name: 'no failure, no conflict', view: statusView(), failure: false, table: false, cleanUp: false },
    { name: 'a failure', view: statusView({ latestFailure }), failure: true, table: false, cleanUp: false },
    { name: 'a stale conflict', view: statusView({ conflicts: [conflict('c1', false)], canCleanUp: true }), failure: false, table: true, cleanUp: true },
  ])('shows only what exists: $name', async ({ view, failure, table, cleanUp }) => {
    const wrapper = await mountPage(view)
    expect({
      failure: wrapper.find('.failure__line').exists(),
      table: wrapper.find('table').exists(),
      cleanUp: wrapper.text().includes('Nettoyer et resynchroniser'),
    }).toEqual({ failure, table, cleanUp })
  })

  it('cannot synchronise offline', async () => {
    const wrapper = await mountPage(statusView({ online: false, network: 'Hors connexion' }))
    const button = wrapper.findAll('button').find((candidate) => candidate.text() === 'Synchroniser maintenant')!
    expect(button.attributes('disabled')).toBeDefined()
  })

  const actions: Array<{
    name: string
    button: string
    index?: number
    prepare: () => void
    calls: () => unknown
    expectedCalls: unknown
    toasts: string[]
    notice: string | null
  }> = [
    {
      name: 'retry the failures',
      button: 'Réessayer les envois',
      prepare: () => api.retryFailures.mockResolvedValue('2 tentative(s) seront envoyées dès le retour de la connexion.'),
      calls: () => api.retryFailures.mock.calls,
      expectedCalls: [[]],
      toasts: ['État mis à jour | 2 tentative(s) seront envoyées dès le retour de la connexion.'],
      notice: null,
    },
    {
      name: 'discard the latest failure',
      button: 'Retirer cette tentative',
      prepare: () => api.discardFailure.mockResolvedValue('Cette tentative a été retirée.'),
      calls: () => api.discardFailure.mock.calls,
      expectedCalls: [['m-1']],
      toasts: ['État mis à jour | Cette tentative a été retirée.'],
      notice: null,
    },
    {
      name: 'keep the local version',
      button: 'Garder ma version',
      prepare: () => api.resolveConflict.mockResolvedValue('La version locale a été renvoyée.'),
      calls: () => api.resolveConflict.mock.calls,
      expectedCalls: [['c1', 'keep_local']],
      toasts: ['État mis à jour | La version locale a été renvoyée.'],
      notice: null,
    },
    {
      name: 'keep the server version of the second conflict',
      button: 'Garder la version partagée',
      index: 1,
      prepare: () => api.resolveConflict.mockResolvedValue('La version serveur a remplacé.'),
      calls: () => api.resolveConflict.mock.calls,
      expectedCalls: [['c2', 'keep_server']],
      toasts: ['État mis à jour | La version serveur a remplacé.'],
      notice: null,
    },
    {
      name: 'clean up stale conflicts',
      button: 'Nettoyer et resynchroniser',
      prepare: () => api.cleanUpStaleConflicts.mockResolvedValue('1 conflit(s) obsolète(s) nettoyé(s).'),
      calls: () => api.cleanUpStaleConflicts.mock.calls,
      expectedCalls: [[]],
      toasts: ['État mis à jour | 1 conflit(s) obsolète(s) nettoyé(s).'],
      notice: null,
    },
    {
      name: 'a refused synchronisation',
      button: 'Synchroniser maintenant',
      prepare: () => api.synchronize.mockRejectedValue(new CoreError({ message: 'Service injoignable.', code: 'x', status: 0, details: null })),
      calls: () => api.synchronize.mock.calls,
      expectedCalls: [[]],
      toasts: [],
      notice: 'Synchronisation interrompueService injoignable.',
    },
  ]

  it.each(actions)('$name', async ({ button, index, prepare, calls, expectedCalls, toasts: expected, notice }) => {
    const wrapper = await mountPage(
      statusView({ latestFailure, conflicts: [conflict('c1', true), conflict('c2', false)], canCleanUp: true }),
    )
    prepare()
    await click(wrapper, button, index)
    const alert = wrapper.find('[role="alert"]')
    expect({
      calls: calls(),
      reloaded: api.status.mock.calls.length > 1,
      toasts: toasts(),
      notice: alert.exists() ? alert.text() : null,
    }).toEqual({ calls: expectedCalls, reloaded: notice === null, toasts: expected, notice })
  })
})
