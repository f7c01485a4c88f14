import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { appApi } from '../api/app'
import { postsApi } from '../api/posts'
import { schoolsApi } from '../api/schools'
import { CoreError } from '../core/client'
import type { AppState, PostChoice } from '../core/types'
import { useAppStore } from './app'

vi.mock('../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../api/schools', () => ({ schoolsApi: { refresh: vi.fn(), open: vi.fn() } }))
vi.mock('../api/posts', () => ({ postsApi: { choices: vi.fn(), select: vi.fn(), clear: vi.fn() } }))

function appState(fields: Partial<AppState['workstation']>, online = true): AppState {
  return {
    workstation: {
      webAuthenticated: true,
      schools: [],
      activeSchoolId: '',
      isDeviceSchoolLocked: false,
      ...fields,
    } as AppState['workstation'],
    sync: { online } as AppState['sync'],
    workContext: null,
    context: {} as AppState['context'],
  }
}

const palmiers = { id: 'school-1', name: 'Les Palmiers', city: 'Cotonou', country: 'Bénin', state: 'ready', yearCount: 1, studentCount: 0, active: false }

describe('the application store', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.clearAllMocks()
  })

  it('keeps the state each action returns and derives the open school from it', async () => {
    vi.mocked(schoolsApi.open).mockResolvedValue(appState({ schools: [palmiers], activeSchoolId: 'school-1' }))
    vi.mocked(postsApi.select).mockResolvedValue(
      appState({ schools: [palmiers], activeSchoolId: 'school-1', postRoleLabel: 'Secrétariat' }, false),
    )
    const store = useAppStore()
    const seen = () => `${store.signedIn} ${store.activeSchool?.name ?? '-'} ${store.workstation?.postRoleLabel ?? '-'} ${store.online}`

    const before = seen()
    await store.openSchool('school-1')
    const opened = seen()
    await store.selectPost({ id: 'post-2', role_key: 'administration' } as PostChoice, '4821')

    expect([before, opened, seen()]).toEqual(['false - - false', 'true Les Palmiers - true', 'true Les Palmiers Secrétariat false'])
    expect(vi.mocked(postsApi.select).mock.calls).toEqual([['administration', 'post-2', '4821']])
  })

  it('keeps the previous state when an action fails', async () => {
    vi.mocked(schoolsApi.refresh).mockResolvedValue(appState({ schools: [palmiers] }))
    vi.mocked(schoolsApi.open).mockRejectedValue(
      new CoreError({ message: 'Cet appareil est verrouillé sur son école. La Direction doit d’abord le libérer.', code: 'locked', status: 0, details: null }),
    )
    const store = useAppStore()
    await store.refreshSchools()
    await expect(store.openSchool('school-1')).rejects.toThrow('Cet appareil est verrouillé sur son école.')
    expect(store.schools.map((school) => school.name)).toEqual(['Les Palmiers'])
  })

  it('re-reads the state when the core announces a sync state or a data change', async () => {
    const target = new EventTarget()
    const reported: unknown[] = []
    vi.mocked(appApi.state)
      .mockResolvedValueOnce(appState({ postRoleLabel: 'Direction' }, true))
      .mockResolvedValueOnce(appState({ postRoleLabel: 'Direction' }, false))
    const store = useAppStore()
    const stop = store.listenToCoreEvents(target, (error) => reported.push(error))

    target.dispatchEvent(new CustomEvent('vantrel-sync-state', { detail: { pending: 1 } }))
    await vi.waitFor(() => expect(store.online).toBe(true))
    target.dispatchEvent(new CustomEvent('vantrel:data-changed', { detail: { scope: 'manual' } }))
    await vi.waitFor(() => expect(store.online).toBe(false))

    stop()
    target.dispatchEvent(new CustomEvent('vantrel:data-changed', { detail: { scope: 'manual' } }))
    await Promise.resolve()
    expect({ reads: vi.mocked(appApi.state).mock.calls, reported }).toEqual({ reads: [[], []], reported: [] })
  })

  it('reads again after a read that was out when a change was announced, and reports a failed read', async () => {
    const target = new EventTarget()
    const reported: string[] = []
    let answer: (state: AppState) => void = () => {}
    vi.mocked(appApi.state)
      .mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
      .mockResolvedValueOnce(appState({ postRoleLabel: 'Comptabilité' }))
    const store = useAppStore()
    store.listenToCoreEvents(target, (error) => reported.push((error as Error).message))

    // The first read is out; two more announcements arrive before its answer, which may
    // describe the state before them: one more read follows, shared by both.
    target.dispatchEvent(new CustomEvent('vantrel-sync-state'))
    target.dispatchEvent(new CustomEvent('vantrel:data-changed'))
    target.dispatchEvent(new CustomEvent('vantrel-sync-state'))
    answer(appState({ postRoleLabel: 'Direction' }))
    await vi.waitFor(() => expect(store.workstation?.postRoleLabel).toBe('Comptabilité'))
    expect(vi.mocked(appApi.state).mock.calls).toEqual([[], []])

    vi.mocked(appApi.state).mockRejectedValueOnce(
      new CoreError({ message: 'Vantrel ne répond pas.', code: 'unreachable', status: 0, details: null }),
    )
    target.dispatchEvent(new CustomEvent('vantrel:data-changed'))
    await vi.waitFor(() => expect(reported).toEqual(['Vantrel ne répond pas.']))
    expect(vi.mocked(appApi.state).mock.calls).toEqual([[], [], []])
  })
})
