import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { screensApi } from '../../api/screens'
import { shellApi } from '../../api/shell'
import { yearsApi } from '../../api/years'
import { CoreError } from '../../core/client'
import type { AppState, WorkContext, WorkContextView } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import { useAppStore } from '../../stores/app'
import ContextSwitcher from './ContextSwitcher.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/shell', () => ({ shellApi: { workContext: vi.fn(), selectWorkContext: vi.fn() } }))
vi.mock('../../api/years', () => ({ yearsApi: { setStatus: vi.fn() } }))
vi.mock('../../api/routes', () => ({ routesApi: { canOpen: vi.fn() } }))
vi.mock('../../api/screens', () => ({ screensApi: { abilities: vi.fn() } }))

const option = (id: string, label: string, kind: WorkContext['kind'] = 'school_year'): WorkContext => ({
  kind,
  id,
  label,
  status: 'active',
  writable: true,
  description: '',
})
const years = [option('y2', '2026 – 2027'), option('y1', '2025 – 2026')]
const session = option('h1', 'Vacances 2026', 'holiday_session')

function appState(context: WorkContext): AppState {
  return {
    workstation: {},
    sync: {},
    workContext: context,
    context: { year: { id: 'y2', name: '2026 – 2027' } },
  } as unknown as AppState
}

const view = (activeYearId: string | null): WorkContextView => ({
  current: years[0],
  options: [...years, session],
  contextYearId: 'y2',
  activeYearId,
})

let mounted: VueWrapper | null = null

async function openSwitcher(options: { context?: WorkContext; changeYears?: boolean; activeYearId?: string | null } = {}) {
  const state = appState(options.context ?? years[0])
  vi.mocked(screensApi.abilities).mockResolvedValue({
    changeYears: options.changeYears ?? true,
    changeSchoolSettings: false,
    archivePosts: false,
    manageHolidaySessions: false,
    exportLists: false,
    readFinance: false,
    assignOptionalFees: false,
    correctEnrollmentTypes: false,
    deleteStudents: false,
  })
  vi.mocked(appApi.state).mockResolvedValue(state)
  vi.mocked(shellApi.workContext).mockResolvedValue(view(options.activeYearId === undefined ? 'y1' : options.activeYearId))
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/administration')
  const pinia = createPinia()
  useAppStore(pinia).state = state
  const wrapper = mount(ContextSwitcher, { props: { department: 'administration' }, global: { plugins: [pinia, router] } })
  mounted = wrapper
  await wrapper.get('.context-button').trigger('click')
  await flushPromises()
  return wrapper
}

const activation = (wrapper: VueWrapper) => wrapper.find('.context-activate')
const toasts = () => feedback.toasts.map((toast) => `${toast.title}${toast.message ? ` | ${toast.message}` : ''}`)

describe('ContextSwitcher: making the year shown the active one', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    mounted?.unmount()
    mounted = null
    resetFeedbackForTest()
  })

  it.each([
    { case: 'another year is active', options: {}, offered: 'Rendre 2026 – 2027 active' },
    { case: 'no year is active', options: { activeYearId: null }, offered: 'Rendre 2026 – 2027 active' },
    { case: 'the year shown is the active one', options: { activeYearId: 'y2' }, offered: null },
    { case: 'the post may not change years', options: { changeYears: false }, offered: null },
    { case: 'a holiday session is the context', options: { context: session }, offered: null },
  ])('when $case: $offered', async ({ options, offered }) => {
    const wrapper = await openSwitcher(options)
    expect(activation(wrapper).exists() ? activation(wrapper).text() : null).toBe(offered)
  })

  it('activates the year, re-reads the state and the options, and says so', async () => {
    const wrapper = await openSwitcher()
    let answer: () => void = () => {}
    vi.mocked(yearsApi.setStatus).mockReturnValue(new Promise<void>((resolve) => (answer = resolve)))
    await activation(wrapper).trigger('click')
    expect([activation(wrapper).text(), activation(wrapper).attributes('disabled')]).toEqual(['Activation…', ''])

    vi.mocked(shellApi.workContext).mockResolvedValue(view('y2'))
    answer()
    await flushPromises()
    expect({
      sent: vi.mocked(yearsApi.setStatus).mock.calls,
      appRead: vi.mocked(appApi.state).mock.calls.length,
      toasts: toasts(),
      offered: activation(wrapper).exists(),
    }).toEqual({ sent: [['y2', 'active']], appRead: 1, toasts: ['Année active modifiée'], offered: false })
  })

  it('shows the core’s refusal and keeps the button', async () => {
    const wrapper = await openSwitcher()
    vi.mocked(yearsApi.setStatus).mockRejectedValue(
      new CoreError({ message: 'Accès refusé pour ce poste.', code: 'forbidden', status: 403, details: null }),
    )
    await activation(wrapper).trigger('click')
    await flushPromises()
    expect({ toasts: toasts(), button: activation(wrapper).text() }).toEqual({
      toasts: ['Action non terminée | Accès refusé pour ce poste.'],
      button: 'Rendre 2026 – 2027 active',
    })
  })
})
