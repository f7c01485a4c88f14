import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { version } from '../../../package.json'
import { appApi } from '../../api/app'
import { postsApi } from '../../api/posts'
import { type SettingsCardEntry, screensApi } from '../../api/screens'
import { CoreError } from '../../core/client'
import type { AppState, PostSummary } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import SettingsOverviewPage from './SettingsOverviewPage.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/posts', () => ({ postsApi: { list: vi.fn() } }))
vi.mock('../../api/screens', () => ({ screensApi: { settingsCards: vi.fn() } }))

const CARDS: [SettingsCardEntry['key'], string, string, string][] = [
  ['account', 'Mon compte', '/app/settings/account', 'user'],
  ['sync', 'Synchronisation', '/app/status', 'cloud'],
  ['school', 'Établissement', '/app/settings/school', 'building'],
  ['posts', 'Postes & accès', '/app/settings/posts', 'users'],
  ['grading', 'Notes & périodes', '/app/settings/grading', 'graduation-cap'],
  ['about', 'À propos', '/app/settings/about', 'info'],
]

/** Every card as the core lists it, those of `allowed` allowed. */
const cardEntries = (allowed: string[]): SettingsCardEntry[] =>
  CARDS.map(([key, title, route, icon]) => ({ key, title, description: '', route, icon, allowed: allowed.includes(key) }))

function appState(options: { online: boolean; school: string | null }): AppState {
  return {
    workstation: {
      currentUserName: 'ADJOVI Koffi',
      schools: options.school ? [{ id: 's1', name: options.school }] : [],
      activeSchoolId: options.school ? 's1' : '',
    },
    sync: { online: options.online },
    workContext: null,
    context: { period: options.school ? { name: 'Premier trimestre' } : null },
  } as unknown as AppState
}

async function mountPage(state: AppState, allowed: string[]) {
  vi.mocked(appApi.state).mockResolvedValue(state)
  vi.mocked(screensApi.settingsCards).mockResolvedValue(cardEntries(allowed))
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/settings')
  const wrapper = mount(SettingsOverviewPage, { global: { plugins: [createPinia(), router] } })
  await flushPromises()
  return wrapper
}

/** Each card as "title → target · figure". */
const cardsOf = (wrapper: Awaited<ReturnType<typeof mountPage>>) =>
  wrapper.findAll('.settings-card').map((card) => {
    const figure = card.find('.settings-card__figure')
    return `${card.get('.settings-card__title').text()} → ${card.attributes('href')} · ${figure.exists() ? figure.text() : ''}`
  })

const posts = (count: number) => Array.from({ length: count }, (_, index) => ({ id: `p${index}` }) as PostSummary)

describe('SettingsOverviewPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it.each([
    {
      name: 'every card but the posts',
      allowed: ['account', 'sync', 'school', 'grading', 'about'],
      online: true,
      school: 'Les Palmiers',
      postCount: 3,
      cards: [
        'Mon compte → /app/settings/account · ADJOVI Koffi',
        'Synchronisation → /app/status · En ligne',
        'Établissement → /app/settings/school · Les Palmiers',
        'Notes & périodes → /app/settings/grading · Premier trimestre',
        `À propos → /app/settings/about · Version ${version}`,
      ],
      listed: false,
    },
    {
      name: 'every card, offline without a school',
      allowed: ['account', 'sync', 'school', 'posts', 'grading', 'about'],
      online: false,
      school: null,
      postCount: 3,
      cards: [
        'Mon compte → /app/settings/account · ADJOVI Koffi',
        'Synchronisation → /app/status · Hors connexion',
        'Établissement → /app/settings/school · Tembra School Vantrel',
        'Postes & accès → /app/settings/posts · 3 postes',
        'Notes & périodes → /app/settings/grading · Période',
        `À propos → /app/settings/about · Version ${version}`,
      ],
      listed: true,
    },
    {
      name: 'the posts and the synchronisation, one post',
      allowed: ['sync', 'posts'],
      online: true,
      school: 'Les Palmiers',
      postCount: 1,
      cards: ['Synchronisation → /app/status · En ligne', 'Postes & accès → /app/settings/posts · 1 poste'],
      listed: true,
    },
    { name: 'nothing allowed', allowed: [], online: true, school: null, postCount: 0, cards: [], listed: false },
  ])('$name', async ({ allowed, online, school, postCount, cards, listed }) => {
    vi.mocked(postsApi.list).mockResolvedValue(posts(postCount))
    const wrapper = await mountPage(appState({ online, school }), allowed)
    expect({ cards: cardsOf(wrapper), listed: vi.mocked(postsApi.list).mock.calls.length > 0 }).toEqual({ cards, listed })
  })

  it('keeps the posts card without a figure when the posts cannot be read', async () => {
    vi.mocked(postsApi.list).mockRejectedValue(new CoreError({ message: 'Établissement introuvable.', code: 'x', status: 0, details: null }))
    const wrapper = await mountPage(appState({ online: true, school: 'Les Palmiers' }), ['posts'])
    expect({ cards: cardsOf(wrapper), toasts: feedback.toasts.map((toast) => toast.message) }).toEqual({
      cards: ['Postes & accès → /app/settings/posts · '],
      toasts: ['Établissement introuvable.'],
    })
  })
})
