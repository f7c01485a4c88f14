import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { schoolsApi } from '../api/schools'
import { CoreError } from '../core/client'
import type { AppState } from '../core/types'
import { feedback, resetFeedbackForTest } from '../feedback/feedback'
import UpdateBanner from './UpdateBanner.vue'
import { createUpdateNotice, type UpdateNotice } from './updateNotice'

const page = vi.hoisted(() => ({ notice: null as UpdateNotice | null }))
vi.mock('./updateNotice', async (original) => ({
  ...(await original<typeof import('./updateNotice')>()),
  get updateNotice() {
    return page.notice
  },
}))
vi.mock('../api/schools', () => ({ schoolsApi: { refresh: vi.fn() } }))

async function mountAt(path: string, pending: number) {
  page.notice = createUpdateNotice(() => pending)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push(path)
  const wrapper = mount(UpdateBanner, { global: { plugins: [createPinia(), router] } })
  return { wrapper, router, notice: page.notice }
}

const waitingWorker = () => ({ postMessage: vi.fn() })
const toasts = () => feedback.toasts.map((toast) => `${toast.tone}: ${toast.title} — ${toast.message}`)

describe('UpdateBanner', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it('shows nothing until a build waits, then installs it', async () => {
    const { wrapper, notice } = await mountAt('/welcome', 0)
    expect(wrapper.find('section').exists()).toBe(false)

    const worker = waitingWorker()
    notice.offer(worker)
    await flushPromises()
    expect(wrapper.get('section').text()).toContain('Mise à jour disponible')
    expect(wrapper.get('section').text()).toContain('Une nouvelle version de Vantrel est prête.')
    const button = wrapper.get('button')
    expect(button.text()).toBe('Mettre à jour')

    await button.trigger('click')
    expect(worker.postMessage).toHaveBeenCalledWith({ type: 'SKIP_WAITING' })
    expect(button.text()).toBe('Installation…')
    expect(button.attributes('disabled')).toBeDefined()
    expect(wrapper.get('section').text()).toContain('Installation de la mise à jour…')
  })

  it('inside the workspace, leads to the status screen while changes wait', async () => {
    const { wrapper, router, notice } = await mountAt('/app/settings/posts', 2)
    notice.offer(waitingWorker())
    await flushPromises()
    expect(wrapper.get('section').text()).toContain('2 modifications doivent être synchronisées avant la mise à jour.')
    await wrapper.get('button').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/app/status')
    expect(schoolsApi.refresh).not.toHaveBeenCalled()
  })

  it.each([
    {
      name: 'the school list is read again',
      refresh: () => Promise.resolve({} as AppState),
      toast: 'success: Mise à jour disponible — Accès actualisés. Ouvrez l’établissement, puis synchronisez les modifications en attente.',
    },
    {
      name: 'the school list cannot be read',
      refresh: () => Promise.reject(new CoreError({ message: 'Session expirée.', code: 'auth', status: 401, details: null })),
      toast: 'error: Mise à jour disponible — Connectez-vous pour actualiser vos accès, puis ouvrez l’établissement et synchronisez.',
    },
  ])('outside the workspace, while changes wait: $name', async ({ refresh, toast }) => {
    vi.mocked(schoolsApi.refresh).mockImplementation(refresh)
    const { wrapper, router, notice } = await mountAt('/welcome', 1)
    notice.offer(waitingWorker())
    await flushPromises()
    expect(wrapper.get('button').text()).toBe('Résoudre')
    await wrapper.get('button').trigger('click')
    await flushPromises()
    expect(schoolsApi.refresh).toHaveBeenCalledOnce()
    expect(toasts()).toEqual([toast])
    expect(router.currentRoute.value.path).toBe('/welcome')
  })
})
