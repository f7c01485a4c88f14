import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { accountApi } from '../../api/account'
import { appApi } from '../../api/app'
import { CoreError } from '../../core/client'
import type { AppState } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import AccountSettingsPage from './AccountSettingsPage.vue'

vi.mock('../../api/account', () => ({ accountApi: { get: vi.fn(), update: vi.fn() } }))
vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))

describe('AccountSettingsPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it('loads the account, shows the core’s refusal, sends the change, then confirms', async () => {
    vi.mocked(accountApi.get).mockResolvedValue({ firstName: 'Koffi', lastName: 'ADJOVI', email: 'k@a.bj', displayName: 'ADJOVI Koffi' })
    const refusal = new CoreError({
      message: 'Renseignez votre mot de passe actuel pour confirmer.',
      code: 'invalid_form',
      status: 422,
      details: null,
    })
    vi.mocked(accountApi.update)
      .mockRejectedValueOnce(refusal)
      .mockResolvedValue({ firstName: 'Koffi', lastName: 'ADJOVI', email: 'k@a.bj', displayName: 'ADJOVI Koffi' })
    vi.mocked(appApi.state).mockResolvedValue({} as AppState)
    const wrapper = mount(AccountSettingsPage, { global: { plugins: [createPinia()] } })
    await flushPromises()
    const inputs = wrapper.findAll('input')
    const loaded = inputs.map((input) => (input.element as HTMLInputElement).value)
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const firstError = wrapper.get('[role="alert"]').text()
    await inputs[3]!.setValue('secret1')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect({ loaded, firstError, sent: vi.mocked(accountApi.update).mock.calls, toasts: feedback.toasts.map((toast) => toast.message) }).toEqual({
      loaded: ['Koffi', 'ADJOVI', 'k@a.bj', '', '', ''],
      firstError: 'Renseignez votre mot de passe actuel pour confirmer.',
      sent: [
        [{ firstName: 'Koffi', lastName: 'ADJOVI', email: 'k@a.bj', currentPassword: '', newPassword: '', confirmation: '' }],
        [{ firstName: 'Koffi', lastName: 'ADJOVI', email: 'k@a.bj', currentPassword: 'secret1', newPassword: '', confirmation: '' }],
      ],
      toasts: ['Les informations du compte ont été enregistrées.'],
    })
  })
})
