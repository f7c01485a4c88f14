import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { version } from '../../../package.json'
import { appApi } from '../../api/app'
import { postsApi } from '../../api/posts'
import { CoreError } from '../../core/client'
import type { AppState, PostSummary } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import SettingsOverviewPage from './SettingsOverviewPage.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/posts', () => ({ postsApi: { list: vi.fn() } }))

function appState(permissions: string[], options: { online: boolean; school: string | null }): AppState {
  return {
    workstation: {
      currentUserName: 'ADJOVI Koffi',
      schools: options.school ? [{ id: 's1', name: options.school }] : [],
      activeSchoolId: options.school ? 's1' : '',
      postPermissions: permissions,
    },
    sync: { online: options.online },
    workContext: null,
    context: { period: options.school ? { name: 'Premier trimestre' } : null },
  } as unknown as AppState
}

async function mountPage(state: AppState) {
  vi.mocked(appApi.state).mockResolvedValue(state)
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
      name: 'settings.read: every card but the posts',
      permissions: ['settings.read'],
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
      name: 'settings.read and posts.manage, offline without a school',
      permissions: ['settings.read', 'posts.manage'],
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
      name: 'posts.manage alone, one post',
      permissions: ['posts.manage'],
      online: true,
      school: 'Les Palmiers',
      postCount: 1,
      cards: ['Postes & accès → /app/settings/posts · 1 poste'],
      listed: true,
    },
    { name: 'no permission', permissions: [], online: true, school: null, postCount: 0, cards: [], listed: false },
  ])('$name', async ({ permissions, online, school, postCount, cards, listed }) => {
    vi.mocked(postsApi.list).mockResolvedValue(posts(postCount))
    const wrapper = await mountPage(appState(permissions, { online, school }))
    expect({ cards: cardsOf(wrapper), listed: vi.mocked(postsApi.list).mock.calls.length > 0 }).toEqual({ cards, listed })
  })

  it('keeps the posts card without a figure when the posts cannot be read', async () => {
    vi.mocked(postsApi.list).mockRejectedValue(new CoreError({ message: 'Établissement introuvable.', code: 'x', status: 0, details: null }))
    const wrapper = await mountPage(appState(['posts.manage'], { online: true, school: 'Les Palmiers' }))
    expect({ cards: cardsOf(wrapper), toasts: feedback.toasts.map((toast) => toast.message) }).toEqual({
      cards: ['Postes & accès → /app/settings/posts · '],
      toasts: ['Établissement introuvable.'],
    })
  })
})
