import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { isEmbeddedCopy } from '../../boot/desktopHost'
import type { AppState, SyncStateName } from '../../core/types'
import { useAppStore } from '../../stores/app'
import ApplicationAboutPage from './ApplicationAboutPage.vue'

vi.mock('../../boot/desktopHost', async (original) => ({
  ...(await original<typeof import('../../boot/desktopHost')>()),
  isEmbeddedCopy: vi.fn(() => false),
}))

type Answer = { status: number; body: unknown } | 'no network'

function appState(online: boolean, state: SyncStateName): AppState {
  return {
    workstation: {
      schools: [{ id: 's1', name: 'Complexe scolaire Les Palmiers' }],
      activeSchoolId: 's1',
      postAccountLabel: 'Direction',
    },
    sync: { online, state },
    workContext: null,
    context: { school: { name: 'Complexe scolaire Les Palmiers' } },
  } as unknown as AppState
}

async function mountPage(answer: Answer, state = appState(true, 'synced')) {
  const fetcher = vi.fn(async () => {
    if (answer === 'no network') throw new TypeError('Failed to fetch')
    return new Response(JSON.stringify(answer.body), { status: answer.status })
  })
  vi.stubGlobal('fetch', fetcher)
  const pinia = createPinia()
  setActivePinia(pinia)
  useAppStore().state = state
  const wrapper = mount(ApplicationAboutPage, { global: { plugins: [pinia] } })
  await flushPromises()
  return { wrapper, fetcher }
}

const buildId = (wrapper: Awaited<ReturnType<typeof mountPage>>['wrapper']) => wrapper.get('[data-testid=build-id]').text()

async function check(wrapper: Awaited<ReturnType<typeof mountPage>>['wrapper']) {
  await wrapper.get('button').trigger('click')
  await flushPromises()
  const notice = wrapper.get('[role=status]')
  return `${notice.classes().includes('about-outcome--warning') ? 'warning' : 'current'}: ${notice.get('p').text()}`
}

describe('ApplicationAboutPage', () => {
  beforeEach(() => {
    vi.mocked(isEmbeddedCopy).mockReturnValue(false)
  })
  afterEach(() => vi.unstubAllGlobals())

  it.each<{ answer: Answer; onEntry: string; outcome: string }>([
    {
      answer: { status: 200, body: { version: '0.3.2', buildId: '20260910140011568' } },
      onEntry: '20260910140011568',
      outcome: 'current: La version 0.3.2 est à jour.',
    },
    {
      answer: { status: 200, body: { version: '0.3.3', buildId: '20261001080000000' } },
      onEntry: '20261001080000000',
      outcome: 'warning: La version 0.3.3 est disponible. Fermez puis rouvrez Vantrel pour la charger.',
    },
    {
      answer: { status: 200, body: { version: '0.3.2' } },
      onEntry: 'Non renseigné',
      outcome: 'current: La version 0.3.2 est à jour.',
    },
    {
      answer: { status: 200, body: { buildId: '20260910140011568' } },
      onEntry: '20260910140011568',
      outcome: 'warning: La version publiée n’a pas pu être identifiée.',
    },
    {
      answer: { status: 503, body: { error: 'indisponible' } },
      onEntry: 'Disponible après connexion',
      outcome: 'warning: Version indisponible (503).',
    },
    { answer: 'no network', onEntry: 'Disponible après connexion', outcome: 'warning: Version indisponible (0).' },
  ])('manifest $answer → $onEntry, then "$outcome"', async ({ answer, onEntry, outcome }) => {
    const { wrapper } = await mountPage(answer)
    expect(buildId(wrapper)).toBe(onEntry)
    expect(await check(wrapper)).toBe(outcome)
    expect(buildId(wrapper)).toBe(onEntry)
    expect(wrapper.get('button').text()).toBe('Vérifier la version')
  })

  it('reads the manifest past every cache, with the time as diagnostic', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_789_000_000_123)
    const { fetcher } = await mountPage({ status: 200, body: { version: '0.3.2' } })
    expect(fetcher).toHaveBeenCalledWith('/version.json?diagnostic=1789000000123', { cache: 'no-store' })
  })

  it('in the copy embedded in the program, says how to load the current interface', async () => {
    const { wrapper, fetcher } = await mountPage({ status: 200, body: { version: '0.3.3' } })
    vi.mocked(isEmbeddedCopy).mockReturnValue(true)
    expect(await check(wrapper)).toBe(
      'warning: Cette installation est utilisée hors connexion. Reconnectez-vous puis relancez Vantrel pour charger l’interface à jour.',
    )
    expect(fetcher).toHaveBeenCalledOnce()
  })

  it.each<[boolean, SyncStateName, string, string]>([
    [true, 'synced', 'Disponible', 'À jour'],
    [true, 'syncing', 'Disponible', 'Synchronisation en cours'],
    [false, 'pending', 'Hors connexion', 'En attente'],
    [true, 'error', 'Disponible', 'À vérifier'],
  ])('online=%s, sync %s → %s, %s', async (online, state, connection, sync) => {
    const { wrapper } = await mountPage({ status: 200, body: {} }, appState(online, state))
    const fields = wrapper.findAll('dl div').map((row) => `${row.get('dt').text()}: ${row.get('dd').text()}`)
    expect(fields.slice(1)).toEqual([
      'Établissement: Complexe scolaire Les Palmiers',
      'Poste: Direction',
      `Connexion: ${connection}`,
      `Synchronisation: ${sync}`,
    ])
  })
})
