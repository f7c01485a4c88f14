import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { postsApi } from '../../api/posts'
import { routesApi } from '../../api/routes'
import { schoolApi } from '../../api/school'
import type { AppState, SchoolContextWithStats } from '../../core/types'
import { answerDialog, feedback, resetFeedbackForTest } from '../../feedback/feedback'
import DepartmentsLauncher from './DepartmentsLauncher.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/routes', () => ({ routesApi: { table: vi.fn(), guard: vi.fn(), canOpen: vi.fn() } }))
vi.mock('../../api/posts', () => ({ postsApi: { clear: vi.fn() } }))
vi.mock('../../api/school', () => ({ schoolApi: { context: vi.fn() } }))

function appState(postRole: string): AppState {
  return {
    workstation: {
      schools: [{ id: 's1', name: 'Les Palmiers' }],
      activeSchoolId: 's1',
      postRole,
      postRoleLabel: 'Secrétariat',
      postAccountLabel: 'Secrétariat',
    },
    sync: { online: true, notices: [] },
  } as unknown as AppState
}

describe('DepartmentsLauncher', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it.each([
    { answer: false, cleared: 0, path: '/app/departments' },
    { answer: true, cleared: 1, path: '/poste' },
  ])('the rail’s post avatar closes the post only once confirmed ($answer)', async ({ answer, cleared, path }) => {
    vi.mocked(appApi.state).mockResolvedValue(appState('administration'))
    vi.mocked(routesApi.canOpen).mockResolvedValue(true)
    vi.mocked(schoolApi.context).mockResolvedValue({} as SchoolContextWithStats)
    vi.mocked(postsApi.clear).mockResolvedValue(appState(''))
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
    })
    await router.push('/app/departments')
    const wrapper = mount(DepartmentsLauncher, { global: { plugins: [createPinia(), router] }, attachTo: document.body })
    await flushPromises()

    await wrapper.get('button[aria-label="Poste\u00a0: Secrétariat"]').trigger('click')
    await flushPromises()
    const title = feedback.dialog?.title ?? null
    const clearedBefore = vi.mocked(postsApi.clear).mock.calls.length
    answerDialog(answer)
    await flushPromises()

    expect({ title, clearedBefore, cleared: vi.mocked(postsApi.clear).mock.calls.length, path: router.currentRoute.value.fullPath }).toEqual({
      title: 'Changer de poste\u00a0?',
      clearedBefore: 0,
      cleared,
      path,
    })
    wrapper.unmount()
  })
})
