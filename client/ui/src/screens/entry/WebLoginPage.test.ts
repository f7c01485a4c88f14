import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { onboardingApi } from '../../api/onboarding'
import { sessionApi } from '../../api/session'
import { CoreError } from '../../core/client'
import type { AppState, SchoolEntry } from '../../core/types'
import WebLoginPage from './WebLoginPage.vue'

vi.mock('../../api/onboarding', () => ({ onboardingApi: { clearDraft: vi.fn() } }))
vi.mock('../../api/session', () => ({
  sessionApi: {
    restore: vi.fn(),
    login: vi.fn(),
    register: vi.fn(),
    requestPasswordReset: vi.fn(),
    resetPassword: vi.fn(),
    logout: vi.fn(),
  },
}))

const api = vi.mocked(sessionApi)

function stateWith(schools: Partial<SchoolEntry>[]): AppState {
  return {
    workstation: { webAuthenticated: true, schools } as AppState['workstation'],
    sync: {} as AppState['sync'],
    workContext: null,
    context: {} as AppState['context'],
  }
}

const Blank = defineComponent({ template: '<div />' })

async function mountLogin(): Promise<{ wrapper: VueWrapper; router: Router }> {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/login', component: WebLoginPage },
      { path: '/:other(.*)*', component: Blank },
    ],
  })
  await router.push('/login')
  const wrapper = mount(WebLoginPage, { global: { plugins: [createPinia(), router] } })
  return { wrapper, router }
}

/** The input whose visible label is exactly `label`. */
function field(wrapper: VueWrapper, label: string) {
  const found = wrapper.findAll('label.field').find((item) => item.get('.field__label').text() === label)
  if (!found) throw new Error(`no field labelled ${label}`)
  return found.get('input')
}

function button(wrapper: VueWrapper, name: string) {
  const found = wrapper.findAll('button').find((item) => item.text() === name)
  if (!found) throw new Error(`no button ${name}`)
  return found
}

async function fill(wrapper: VueWrapper, values: Record<string, string>): Promise<void> {
  for (const [label, value] of Object.entries(values)) await field(wrapper, label).setValue(value)
}

const alertText = (wrapper: VueWrapper) => wrapper.find('[role="alert"]').text()

describe('WebLoginPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
  })

  it.each([
    { schools: [{ id: 'school-1', name: 'Complexe scolaire Les Palmiers' }], expected: '/welcome' },
    { schools: [], expected: '/start' },
  ])('signs in with the e-mail as typed (the core lower-cases it), then goes to $expected', async ({ schools, expected }) => {
    let answer: (state: AppState) => void = () => {}
    api.login.mockReturnValue(new Promise((resolve) => (answer = resolve)))
    const { wrapper, router } = await mountLogin()
    await fill(wrapper, { Email: '  Direction@Ecole.BJ ', 'Mot de passe': 'motdepasse-sûr' })
    await wrapper.get('form').trigger('submit')

    const submit = wrapper.get('button[type="submit"]')
    expect({ label: submit.text(), disabled: submit.attributes('disabled') !== undefined }).toEqual({
      label: 'Connexion…',
      disabled: true,
    })
    expect(api.login.mock.calls).toEqual([['Direction@Ecole.BJ', 'motdepasse-sûr']])

    answer(stateWith(schools))
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe(expected)
  })

  it('shows the core’s refusal under the form and stays', async () => {
    api.login.mockRejectedValue(
      new CoreError({ message: 'Email ou mot de passe incorrect.', code: 'invalid_credentials', status: 401, details: null }),
    )
    const { wrapper, router } = await mountLogin()
    await fill(wrapper, { Email: 'direction@ecole.bj', 'Mot de passe': 'mauvais-mdp' })
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect({ alert: alertText(wrapper), path: router.currentRoute.value.fullPath, button: wrapper.get('button[type="submit"]').text() }).toEqual({
      alert: 'Email ou mot de passe incorrect.',
      path: '/login',
      button: 'Se connecter',
    })
  })

  it('creates the account, clears the school draft, then opens the school creation', async () => {
    api.register.mockResolvedValue(stateWith([]))
    const { wrapper, router } = await mountLogin()
    const clearedFrom: string[] = []
    vi.mocked(onboardingApi.clearDraft).mockImplementation(async () => {
      clearedFrom.push(router.currentRoute.value.fullPath)
      return { draft: { schoolName: '', schoolTypes: [], year: '', city: '', country: 'Bénin' }, hasContent: false }
    })
    await button(wrapper, 'Créer un compte').trigger('click')
    expect(wrapper.get('h1').text()).toBe('Créez votre compte')
    await fill(wrapper, {
      Nom: ' HOUNKPÈ ',
      Prénom: 'Aïcha',
      Email: 'Direction@ecole.bj',
      'Mot de passe': 'motdepasse',
      'Confirmer le mot de passe': 'motdepasse',
    })
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect(api.register.mock.calls).toEqual([
      [{ firstName: 'Aïcha', lastName: ' HOUNKPÈ ', email: 'Direction@ecole.bj', password: 'motdepasse', confirmation: 'motdepasse' }],
    ])
    expect({ clearedFrom, path: router.currentRoute.value.fullPath }).toEqual({ clearedFrom: ['/login'], path: '/onboarding/school' })
  })

  it('resets a forgotten password in two steps, then returns to the sign-in', async () => {
    api.requestPasswordReset.mockResolvedValue({})
    api.resetPassword
      .mockRejectedValueOnce(
        new CoreError({
          message: 'Le mot de passe doit contenir au moins 8 caractères.',
          code: 'invalid_form',
          status: 422,
          details: null,
        }),
      )
      .mockResolvedValue({})
    const { wrapper } = await mountLogin()

    await button(wrapper, 'Mot de passe oublié\u00a0?').trigger('click')
    expect({ title: wrapper.get('h1').text(), tabs: wrapper.find('[role="tab"]').exists() }).toEqual({
      title: 'Mot de passe oublié\u00a0?',
      tabs: false,
    })

    await fill(wrapper, { Email: 'direction@ecole.bj' })
    expect(button(wrapper, 'Recevoir le code').attributes('type')).toBe('submit')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect(wrapper.get('[role="status"]').text()).toBe('Si un compte correspond à cet email, un code vient d’être envoyé.')

    await fill(wrapper, { 'Code reçu par email': '482913', 'Nouveau mot de passe': 'court', Confirmation: 'court' })
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect(alertText(wrapper)).toBe('Le mot de passe doit contenir au moins 8 caractères.')

    await fill(wrapper, { 'Nouveau mot de passe': 'nouveau-mdp', Confirmation: 'nouveau-mdp' })
    await wrapper.get('form').trigger('submit')
    await flushPromises()

    expect({
      requested: api.requestPasswordReset.mock.calls,
      reset: api.resetPassword.mock.calls,
      title: wrapper.get('h1').text(),
      notice: wrapper.get('[role="status"]').text(),
    }).toEqual({
      requested: [['direction@ecole.bj']],
      reset: [
        ['direction@ecole.bj', '482913', 'court', 'court'],
        ['direction@ecole.bj', '482913', 'nouveau-mdp', 'nouveau-mdp'],
      ],
      title: 'Heureux de vous revoir',
      notice: 'Mot de passe réinitialisé. Vous pouvez maintenant vous connecter.',
    })
  })
})
