import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { postsApi } from '../../api/posts'
import { CoreError } from '../../core/client'
import type { AppState, PostChoice } from '../../core/types'
import PostSelectPage from './PostSelectPage.vue'

vi.mock('../../api/posts', () => ({ postsApi: { choices: vi.fn(), select: vi.fn(), clear: vi.fn() } }))
const api = vi.mocked(postsApi)

const direction = {
  id: 'post-1',
  label: 'Direction initiale',
  role_key: 'direction',
  has_pin: 0,
  description: 'Accès complet à l’établissement',
  scopeText: 'Toutes les sections de l’établissement',
} as PostChoice
const secretariat = {
  id: 'post-2',
  label: 'Secrétariat',
  role_key: 'administration',
  has_pin: 1,
  description: 'Élèves, classes, enseignants et dossiers scolaires',
  scopeText: 'Accès limité à : Primaire · Collège',
} as PostChoice

async function mountPage(choices: PostChoice[], preselectedId: string | null = null) {
  api.choices.mockResolvedValue({ posts: choices, preselectedId })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/poste', component: PostSelectPage },
      { path: '/:other(.*)*', component: defineComponent({ template: '<div />' }) },
    ],
  })
  await router.push('/poste')
  const wrapper = mount(PostSelectPage, { global: { plugins: [createPinia(), router] } })
  await flushPromises()
  return { wrapper, router }
}

/** The screen as a person reads it: cards (✓ for the chosen one), the code field, messages, buttons. */
function screen(wrapper: VueWrapper): string[] {
  const cards = wrapper
    .findAll('label.post')
    .map((card) => `${(card.get('input').element as HTMLInputElement).checked ? '✓' : '·'} ${card.get('.post__label').text()} | ${card.get('.post__description').text()} | ${card.get('.post__scope').text()}`)
  const pin = wrapper.find('input[aria-describedby="post-pin-hint"]').exists() ? ['Code d’accès'] : []
  const messages = wrapper.findAll('[role="alert"], [role="status"]').map((item) => `! ${item.text()}`)
  const buttons = wrapper.findAll('button').map((item) => `[${item.text()}]`)
  return [...cards, ...pin, ...messages, ...buttons]
}

describe('PostSelectPage', () => {
  beforeEach(() => vi.clearAllMocks())

  it('preselects only the post the core names (the one locked here), never the first by default', async () => {
    const { wrapper } = await mountPage([direction, secretariat], 'post-2')
    const locked = screen(wrapper)
    const { wrapper: fresh } = await mountPage([direction, secretariat])
    expect([locked, screen(fresh), fresh.get('button[type="submit"]').attributes('disabled')]).toEqual([
      [
        '· Direction initiale | Accès complet à l’établissement | Toutes les sections de l’établissement',
        '✓ Secrétariat | Élèves, classes, enseignants et dossiers scolaires | Accès limité à : Primaire · Collège',
        'Code d’accès',
        '[Changer d’école]',
        '[Ouvrir Vantrel]',
      ],
      [
        '· Direction initiale | Accès complet à l’établissement | Toutes les sections de l’établissement',
        '· Secrétariat | Élèves, classes, enseignants et dossiers scolaires | Accès limité à : Primaire · Collège',
        '! Choisissez un poste de travail.',
        '[Changer d’école]',
        '[Ouvrir Vantrel]',
      ],
      '',
    ])
  })

  it('shows the code field for a chosen post with a code', async () => {
    const { wrapper } = await mountPage([direction, secretariat])
    await wrapper.findAll('label.post input')[0]!.setValue(true)
    const first = screen(wrapper)
    await wrapper.findAll('label.post input')[1]!.setValue(true)
    expect([first, screen(wrapper)]).toEqual([
      [
        '✓ Direction initiale | Accès complet à l’établissement | Toutes les sections de l’établissement',
        '· Secrétariat | Élèves, classes, enseignants et dossiers scolaires | Accès limité à : Primaire · Collège',
        '[Changer d’école]',
        '[Ouvrir Vantrel]',
      ],
      [
        '· Direction initiale | Accès complet à l’établissement | Toutes les sections de l’établissement',
        '✓ Secrétariat | Élèves, classes, enseignants et dossiers scolaires | Accès limité à : Primaire · Collège',
        'Code d’accès',
        '[Changer d’école]',
        '[Ouvrir Vantrel]',
      ],
    ])
  })

  it('says so when no post is active', async () => {
    const { wrapper } = await mountPage([])
    expect(screen(wrapper)).toEqual([
      '! Aucun poste actif n’est disponible. La Direction doit réactiver ou créer un poste.',
      '[Changer d’école]',
      '[Ouvrir Vantrel]',
    ])
    expect(wrapper.get('button[type="submit"]').attributes('disabled')).toBeDefined()
  })

  it('shows the core’s refusal of the code, then opens the launcher with the right code', async () => {
    api.select
      .mockRejectedValueOnce(new CoreError({ message: 'Code d’accès incorrect.', code: 'wrong_pin', status: 403, details: null }))
      .mockResolvedValueOnce({ workstation: {}, sync: {} } as AppState)
    const { wrapper, router } = await mountPage([secretariat], 'post-2')

    await wrapper.get('input[type="password"]').setValue('1111')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.get('button[type="submit"]').text()).toBe('Ouverture…')
    await flushPromises()
    const refused = { path: router.currentRoute.value.fullPath, alert: wrapper.get('[role="alert"]').text() }

    await wrapper.get('input[type="password"]').setValue('4821')
    await wrapper.get('form').trigger('submit')
    await flushPromises()

    expect({ refused, calls: api.select.mock.calls, path: router.currentRoute.value.fullPath }).toEqual({
      refused: { path: '/poste', alert: 'Code d’accès incorrect.' },
      calls: [
        ['administration', 'post-2', '1111'],
        ['administration', 'post-2', '4821'],
      ],
      path: '/app/departments',
    })
  })
})
