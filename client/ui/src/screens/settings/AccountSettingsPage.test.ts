import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { accountApi } from '../../api/account'
import { appApi } from '../../api/app'
import type { AppState } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import AccountSettingsPage from './AccountSettingsPage.vue'
import { accountFormError, namesOf } from './accountValidation'

vi.mock('../../api/account', () => ({ accountApi: { get: vi.fn(), update: vi.fn() } }))
vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))

const valid = { firstName: 'Koffi', lastName: 'ADJOVI', email: 'k@a.bj', currentPassword: 'secret1', newPassword: '', confirmation: '' }

describe('accountFormError', () => {
  it.each([
    { change: { firstName: ' ' }, message: 'Le prénom, le nom et l’email sont obligatoires.' },
    { change: { email: '', currentPassword: '' }, message: 'Le prénom, le nom et l’email sont obligatoires.' },
    { change: { currentPassword: '', newPassword: '12' }, message: 'Renseignez votre mot de passe actuel pour confirmer.' },
    { change: { newPassword: '12345', confirmation: 'x' }, message: 'Le nouveau mot de passe doit contenir au moins 6 caractères.' },
    { change: { newPassword: '123456', confirmation: '123457' }, message: 'La confirmation du nouveau mot de passe ne correspond pas.' },
    { change: { newPassword: '123456', confirmation: '123456' }, message: null },
    { change: {}, message: null },
  ])('$change → $message', ({ change, message }) => {
    expect(accountFormError({ ...valid, ...change })).toBe(message)
  })

  it.each([
    { account: { firstName: 'Awa', lastName: 'DOSSOU', displayName: 'x' }, names: { firstName: 'Awa', lastName: 'DOSSOU' } },
    { account: { firstName: '', lastName: '', displayName: 'ADJOVI Koffi Marc' }, names: { firstName: 'Koffi Marc', lastName: 'ADJOVI' } },
  ])('names of $account.displayName', ({ account, names }) => expect(namesOf(account)).toEqual(names))
})

describe('AccountSettingsPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it('loads the account and sends the change, then confirms', async () => {
    vi.mocked(accountApi.get).mockResolvedValue({ firstName: '', lastName: '', email: 'k@a.bj', displayName: 'ADJOVI Koffi' })
    vi.mocked(accountApi.update).mockResolvedValue({ firstName: 'Koffi', lastName: 'ADJOVI', email: 'k@a.bj', displayName: 'ADJOVI Koffi' })
    vi.mocked(appApi.state).mockResolvedValue({} as AppState)
    const wrapper = mount(AccountSettingsPage, { global: { plugins: [createPinia()] } })
    await flushPromises()
    const inputs = wrapper.findAll('input')
    const loaded = inputs.map((input) => (input.element as HTMLInputElement).value)
    await wrapper.get('form').trigger('submit')
    const firstError = wrapper.get('[role="alert"]').text()
    await inputs[3]!.setValue('secret1')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect({ loaded, firstError, sent: vi.mocked(accountApi.update).mock.calls, toasts: feedback.toasts.map((toast) => toast.message) }).toEqual({
      loaded: ['Koffi', 'ADJOVI', 'k@a.bj', '', '', ''],
      firstError: 'Renseignez votre mot de passe actuel pour confirmer.',
      sent: [[{ firstName: 'Koffi', lastName: 'ADJOVI', email: 'k@a.bj', currentPassword: 'secret1', newPassword: '' }]],
      toasts: ['Les informations du compte ont été enregistrées.'],
    })
  })
})
