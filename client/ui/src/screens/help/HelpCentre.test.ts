import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { routesApi } from '../../api/routes'
import type { AppState, WorkContextKind } from '../../core/types'
import { useAppStore } from '../../stores/app'
import HelpCentre from './HelpCentre.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/routes', () => ({ routesApi: { table: vi.fn(), guard: vi.fn(), canOpen: vi.fn() } }))

const stateIn = (kind: WorkContextKind | null) =>
  ({
    workstation: { postPermissions: [] },
    sync: { online: true },
    workContext: kind === null ? null : { kind, id: 'c1', label: 'Contexte', writable: true },
  }) as unknown as AppState

async function mountCentre(kind: WorkContextKind | null = null) {
  const pinia = createPinia()
  const app = useAppStore(pinia)
  app.state = stateIn(kind)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/help')
  const wrapper = mount(HelpCentre, { global: { plugins: [pinia, router] } })
  await flushPromises()
  return { wrapper, app }
}

const plain = (text: string) => text.replace(/\u00a0/g, ' ').trim()
const texts = (wrapper: VueWrapper, selector: string) => wrapper.findAll(selector).map((node) => plain(node.text()))
const buttonNamed = (wrapper: VueWrapper, name: string) =>
  wrapper.findAll('button').find((button) => plain(button.text()).includes(name))!

async function search(wrapper: VueWrapper, query: string) {
  await wrapper.get('input[type="search"]').setValue(query)
}

describe('HelpCentre', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    vi.mocked(routesApi.canOpen).mockImplementation(async (path) => path !== '/app/settings/access')
    vi.mocked(routesApi.guard).mockImplementation(async (path) => ({
      redirect: path === '/app/status' ? '/app/departments' : null,
    }))
  })

  it('offers the categories and topics of the work context, and follows a change of context', async () => {
    const { wrapper, app } = await mountCentre('holiday_session')
    const holidayCategories = texts(wrapper, '.category__title')
    await buttonNamed(wrapper, 'Cours de vacances').trigger('click')
    const holidayTopics = texts(wrapper, '.topic-entry__title')

    app.state = stateIn(null)
    await flushPromises()
    const afterSwitch = texts(wrapper, '.category__title')
    await buttonNamed(wrapper, 'Premiers pas').trigger('click')

    expect({ holidayCategories, holidayTopics, afterSwitch, yearStart: texts(wrapper, '.topic-entry__title') }).toEqual({
      holidayCategories: ['Premiers pas', 'Cours de vacances', 'Synchronisation', 'Postes & accès', 'Mon compte'],
      holidayTopics: [
        'Travailler dans une session de vacances',
        'Inscrire un élève aux cours de vacances',
        'Encaisser les frais de vacances',
        'Notes et relevés de notes de la session',
      ],
      afterSwitch: ['Premiers pas', 'Synchronisation', 'Postes & accès', 'Mon compte'],
      yearStart: ['Ouvrir l’établissement', 'Choisir son poste', 'Verrouiller la session', 'Se repérer dans les départements'],
    })
  })

  it.each([
    { query: 'rôle personnalisé', links: ['/app/settings/posts'] },
    { query: 'résoudre un conflit', links: [] },
    { query: 'choisir son poste', links: ['/poste'] },
  ])('links "$query" only to the screens the post can reach', async ({ query, links }) => {
    const { wrapper } = await mountCentre()
    await search(wrapper, query)
    await wrapper.get('.topic-entry').trigger('click')
    expect(wrapper.findAll('.topic__links a').map((link) => link.attributes('href'))).toEqual(links)
  })

  it('searches whatever the case and accents, and says when nothing matches', async () => {
    const { wrapper } = await mountCentre()
    await search(wrapper, 'ECHEC')
    const found = texts(wrapper, '.topic-entry__title')
    await search(wrapper, 'xylophone')
    const empty = plain(wrapper.get('.empty').text())
    await search(wrapper, '')
    expect({ found, empty, cleared: wrapper.find('.category').exists() }).toEqual({
      found: ['Échecs d’envoi et « Réessayer les envois »'],
      empty: 'Aucun résultatEssayez un autre mot.',
      cleared: true,
    })
  })
})
