import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { routesApi } from '../../api/routes'
import type { AppState } from '../../core/types'
import { useAppStore } from '../../stores/app'
import HelpLauncher from './HelpLauncher.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/routes', () => ({ routesApi: { table: vi.fn(), guard: vi.fn(), canOpen: vi.fn() } }))

const LAUNCHER = 'button[aria-label="Ouvrir le centre d’aide Oru"]'

async function mountLauncher(path: string) {
  const pinia = createPinia()
  useAppStore(pinia).state = { workstation: {}, sync: {}, workContext: null } as unknown as AppState
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push(path)
  const wrapper = mount(HelpLauncher, { global: { plugins: [pinia, router] }, attachTo: document.body })
  await flushPromises()
  return { wrapper, router }
}

const pressEscape = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))

describe('HelpLauncher', () => {
  let unmount: (() => void) | null = null

  beforeEach(() => {
    vi.clearAllMocks()
    vi.mocked(routesApi.canOpen).mockResolvedValue(true)
    vi.mocked(routesApi.guard).mockResolvedValue({ redirect: null })
  })
  afterEach(() => unmount?.())

  it('opens the help panel on the search field; Escape closes it and gives the focus back', async () => {
    const { wrapper } = await mountLauncher('/app/departments')
    unmount = () => wrapper.unmount()
    await wrapper.get(LAUNCHER).trigger('click')
    await flushPromises()
    const opened = {
      title: wrapper.get('[role="dialog"] h2').text(),
      expanded: wrapper.get(LAUNCHER).attributes('aria-expanded'),
      focused: document.activeElement === wrapper.get('input[type="search"]').element,
    }
    pressEscape()
    await flushPromises()
    expect({
      opened,
      closed: !wrapper.find('[role="dialog"]').exists(),
      focused: document.activeElement === wrapper.get(LAUNCHER).element,
    }).toEqual({ opened: { title: 'Centre d’aide', expanded: 'true', focused: true }, closed: true, focused: true })
  })

  it('closes once a topic’s link is followed', async () => {
    const { wrapper, router } = await mountLauncher('/app/departments')
    unmount = () => wrapper.unmount()
    await wrapper.get(LAUNCHER).trigger('click')
    await flushPromises()
    await wrapper.get('input[type="search"]').setValue('garder ma version')
    await wrapper.get('.topic-entry').trigger('click')
    await wrapper.get('.topic__links a').trigger('click')
    await flushPromises()
    expect({ path: router.currentRoute.value.path, open: wrapper.find('[role="dialog"]').exists() }).toEqual({
      path: '/app/status',
      open: false,
    })
  })

  it('stays out of the help page, which shows the centre already', async () => {
    const { wrapper } = await mountLauncher('/app/help')
    unmount = () => wrapper.unmount()
    expect(wrapper.find(LAUNCHER).exists()).toBe(false)
  })
})
