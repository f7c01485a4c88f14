import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { syncApi } from '../../api/sync'
import { CoreError } from '../../core/client'
import type { AppState, SyncConflict, SyncFailure, SyncSnapshot } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import SyncStatusPage from './SyncStatusPage.vue'
import { failureLine, payloadName, stateCounter } from './syncTexts'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/sync', () => ({
  syncApi: {
    synchronize: vi.fn(),
    retryFailures: vi.fn(),
    discardFailure: vi.fn(),
    resolveConflict: vi.fn(),
    cleanUpStaleConflicts: vi.fn(),
    conflicts: vi.fn(),
    failures: vi.fn(),
  },
}))
const api = vi.mocked(syncApi)

const snapshot = (fields: Partial<SyncSnapshot> = {}): SyncSnapshot => ({
  online: true,
  state: 'synced',
  label: 'Synchronisé',
  pending: 0,
  conflicts: 0,
  failures: 0,
  lastSyncedAt: null,
  lastSyncError: null,
  notices: [],
  ...fields,
})

const failure: SyncFailure = {
  mutationId: 'm-1',
  code: 'permission_denied',
  detectedAt: '2025-03-01T10:00:00Z',
  operation: { entityType: 'student', entityId: 'st-1', data: { name: 'Awa DOSSOU' } },
}
const conflict = (id: string, hasLocalMutation: boolean): SyncConflict => ({
  id,
  mutationId: `m-${id}`,
  entityType: 'class',
  entityId: `cl-${id}`,
  localPayload: { name: 'CM1 A' },
  serverPayload: { name: 'CM1 B' },
  serverVersion: 4,
  detectedAt: '2025-03-01T10:00:00Z',
  hasLocalMutation,
})

async function mountPage(sync: SyncSnapshot, failures: SyncFailure[] = [], conflicts: SyncConflict[] = []) {
  vi.mocked(appApi.state).mockResolvedValue({ workstation: { currentUserName: 'ADJOVI Koffi' }, sync } as unknown as AppState)
  api.failures.mockResolvedValue(failures)
  api.conflicts.mockResolvedValue(conflicts)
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

describe('the sync texts', () => {
  it.each([
    { sync: snapshot({ online: false, conflicts: 1 }), state: 'Hors connexion' },
    { sync: snapshot({ conflicts: 1, failures: 1 }), state: 'Conflits à résoudre' },
    { sync: snapshot({ failures: 2, pending: 3 }), state: 'Erreur' },
    { sync: snapshot({ pending: 3 }), state: 'En attente' },
    { sync: snapshot(), state: 'À jour' },
  ])('state counter $state', ({ sync, state }) => expect(stateCounter(sync)).toBe(state))

  it.each([
    { operation: failure.operation, line: 'Élève : Awa DOSSOU' },
    { operation: { entityType: 'expense', entityId: 'e-1', data: {} }, line: 'Donnée : e-1' },
    { operation: { kind: 'command', aggregateId: 'pay-9' }, line: 'Donnée : pay-9' },
  ])('failure line $line', ({ operation, line }) => expect(failureLine({ ...failure, operation })).toBe(line))

  it.each([
    { payload: { title: 'Devoir 1', id: 'x' }, name: 'Devoir 1' },
    { payload: { matricule: 'M-12' }, name: 'M-12' },
    { payload: { amount: 3 }, name: 'Données structurées' },
  ])('payload name $name', ({ payload, name }) => expect(payloadName(payload)).toBe(name))
})

describe('SyncStatusPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it('shows the counters, the notices, the latest failure and the conflicts', async () => {
    const wrapper = await mountPage(
      snapshot({ failures: 1, conflicts: 1, pending: 2, notices: [{ title: 'Données à synchroniser', text: '2 modifications en attente.' }] }),
      [failure],
      [conflict('c1', true)],
    )
    expect({
      counters: wrapper.findAll('.counter').map((counter) => counter.text()),
      notices: wrapper.findAll('.notices li').map((notice) => notice.text()),
      failure: [wrapper.get('.failure__line').text(), wrapper.get('.failure__error').text()],
      headers: wrapper.findAll('th').map((header) => header.text()),
      row: wrapper.findAll('tbody td').slice(0, 3).map((cell) => cell.text()),
      cleanUp: wrapper.text().includes('Nettoyer et resynchroniser'),
    }).toEqual({
      counters: ['ÉtatConflits à résoudre', 'En attente2', 'Erreurs1', 'Conflits1'],
      notices: ['Données à synchroniser2 modifications en attente.'],
      failure: ['Élève : Awa DOSSOU', 'Votre accès ne permet pas d’envoyer cette modification.'],
      headers: ['Donnée', 'Version locale', 'Version serveur', 'Détecté le', 'Décision'],
      row: ['Classecl-c1', 'CM1 A', 'CM1 B Version 4'],
      cleanUp: false,
    })
  })

  const actions: Array<{
    name: string
    sync: SyncSnapshot
    button: string
    index?: number
    prepare: () => void
    calls: () => unknown
    expectedCalls: unknown
    toasts: string[]
    notice: string | null
  }> = [
    {
      name: 'retry online: requeue then send',
      sync: snapshot({ failures: 1 }),
      button: 'Réessayer les envois',
      prepare: () => {
        api.retryFailures.mockResolvedValue(1)
        api.synchronize.mockResolvedValue('1 mutation(s) envoyée(s).')
      },
      calls: () => [api.retryFailures.mock.calls.length, api.synchronize.mock.calls.length],
      expectedCalls: [1, 1],
      toasts: ['État mis à jour | 1 mutation(s) envoyée(s).'],
      notice: null,
    },
    {
      name: 'retry offline',
      sync: snapshot({ failures: 1, online: false }),
      button: 'Réessayer les envois',
      prepare: () => api.retryFailures.mockResolvedValue(2),
      calls: () => [api.retryFailures.mock.calls.length, api.synchronize.mock.calls.length],
      expectedCalls: [1, 0],
      toasts: ['État mis à jour | 2 tentative(s) seront envoyées dès le retour de la connexion.'],
      notice: null,
    },
    {
      name: 'discard the latest failure',
      sync: snapshot({ failures: 1 }),
      button: 'Retirer cette tentative',
      prepare: () => api.discardFailure.mockResolvedValue({}),
      calls: () => api.discardFailure.mock.calls,
      expectedCalls: [['m-1']],
      toasts: ['État mis à jour | Cette tentative a été retirée. La donnée locale reste disponible pour correction.'],
      notice: null,
    },
    {
      name: 'keep the local version',
      sync: snapshot({ conflicts: 1 }),
      button: 'Garder local',
      prepare: () => api.resolveConflict.mockResolvedValue({}),
      calls: () => api.resolveConflict.mock.calls,
      expectedCalls: [['c1', 'keep_local']],
      toasts: ['État mis à jour | La version locale a été renvoyée avec la version serveur comme nouvelle base.'],
      notice: null,
    },
    {
      name: 'keep the server version of the second conflict',
      sync: snapshot({ conflicts: 2 }),
      button: 'Garder serveur',
      index: 1,
      prepare: () => api.resolveConflict.mockResolvedValue({}),
      calls: () => api.resolveConflict.mock.calls,
      expectedCalls: [['c2', 'keep_server']],
      toasts: ['État mis à jour | La version serveur a remplacé la modification locale en conflit.'],
      notice: null,
    },
    {
      name: 'clean up stale conflicts',
      sync: snapshot({ conflicts: 2 }),
      button: 'Nettoyer et resynchroniser',
      prepare: () => api.cleanUpStaleConflicts.mockResolvedValue('1 conflit(s) obsolète(s) nettoyé(s).'),
      calls: () => api.cleanUpStaleConflicts.mock.calls,
      expectedCalls: [[]],
      toasts: ['État mis à jour | 1 conflit(s) obsolète(s) nettoyé(s).'],
      notice: null,
    },
    {
      name: 'a refused synchronisation',
      sync: snapshot(),
      button: 'Synchroniser maintenant',
      prepare: () => api.synchronize.mockRejectedValue(new CoreError({ message: 'Service injoignable.', code: 'x', status: 0, details: null })),
      calls: () => api.synchronize.mock.calls,
      expectedCalls: [[]],
      toasts: [],
      notice: 'Synchronisation interrompueService injoignable.',
    },
  ]

  it.each(actions)('$name', async ({ sync, button, index, prepare, calls, expectedCalls, toasts: expected, notice }) => {
    const wrapper = await mountPage(sync, [failure], [conflict('c1', true), conflict('c2', false)])
    prepare()
    await click(wrapper, button, index)
    const alert = wrapper.find('[role="alert"]')
    expect({ calls: calls(), toasts: toasts(), notice: alert.exists() ? alert.text() : null }).toEqual({ calls: expectedCalls, toasts: expected, notice })
  })
})
