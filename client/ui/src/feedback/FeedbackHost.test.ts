import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { CoreError } from '../core/client'
import FeedbackHost from './FeedbackHost.vue'
import { installErrorReporting } from './errors'
import { TOAST_DURATION_MS, confirm, notify, resetFeedbackForTest } from './feedback'

function toastTexts(wrapper: ReturnType<typeof mount>): string[] {
  return wrapper.findAll('.toast').map((toast) => toast.text())
}

describe('FeedbackHost', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    resetFeedbackForTest()
  })

  afterEach(() => {
    resetFeedbackForTest()
    vi.useRealTimers()
  })

  it('shows a toast with its title, message and tone until 4 200 ms have passed', async () => {
    const wrapper = mount(FeedbackHost)
    notify({ title: 'Données actualisées', message: 'Les informations affichées sont à jour.', tone: 'success' })
    await flushPromises()

    const toast = wrapper.get('.toast')
    expect({ text: toastTexts(wrapper), tone: toast.classes('toast--success'), role: toast.attributes('role') }).toEqual({
      text: ['Données actualiséesLes informations affichées sont à jour.'],
      tone: true,
      role: 'status',
    })

    vi.advanceTimersByTime(TOAST_DURATION_MS - 1)
    await flushPromises()
    expect(toastTexts(wrapper)).toEqual(['Données actualiséesLes informations affichées sont à jour.'])

    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(toastTexts(wrapper)).toEqual([])
    expect(TOAST_DURATION_MS).toBe(4_200)
  })

  it('stacks toasts, each closing on its own time or when clicked', async () => {
    const wrapper = mount(FeedbackHost)
    notify({ title: 'Actualisation impossible', message: 'Hors connexion.', tone: 'error' })
    vi.advanceTimersByTime(1_000)
    notify({ title: 'Année active modifiée', tone: 'success' })
    await flushPromises()
    expect(toastTexts(wrapper)).toEqual(['Actualisation impossibleHors connexion.', 'Année active modifiée'])
    expect(wrapper.get('.toast--error').attributes('role')).toBe('alert')

    await wrapper.findAll('.toast')[1]!.trigger('click')
    expect(toastTexts(wrapper)).toEqual(['Actualisation impossibleHors connexion.'])

    vi.advanceTimersByTime(TOAST_DURATION_MS - 1_000)
    await flushPromises()
    expect(toastTexts(wrapper)).toEqual([])
  })

  it('shows one confirmation dialog at a time and answers each through its promise', async () => {
    const wrapper = mount(FeedbackHost, { attachTo: document.body })
    const first = confirm({
      title: 'Se déconnecter\u00a0?',
      message: 'Vous devrez saisir à nouveau vos identifiants Tembra pour retrouver vos établissements.',
      confirmLabel: 'Se déconnecter',
      danger: true,
    })
    const second = confirm({
      title: 'Libérer cet appareil\u00a0?',
      message: 'La prochaine ouverture demandera une nouvelle affectation.',
      confirmLabel: 'Libérer',
    })
    await flushPromises()

    const dialogs = () =>
      wrapper.findAll('[role="alertdialog"]').map((dialog) => [dialog.get('h2').text(), ...dialog.findAll('button').map((b) => b.text())])
    expect(dialogs()).toEqual([['Se déconnecter\u00a0?', 'Annuler', 'Se déconnecter']])
    expect(document.activeElement?.textContent?.trim()).toBe('Se déconnecter')

    await wrapper.get('.button--danger').trigger('click')
    await expect(first).resolves.toBe(true)
    await flushPromises()
    expect(dialogs()).toEqual([['Libérer cet appareil\u00a0?', 'Annuler', 'Libérer']])

    await wrapper.get('.button--ghost').trigger('click')
    await expect(second).resolves.toBe(false)
    await flushPromises()
    expect(dialogs()).toEqual([])
    wrapper.unmount()
  })

  it('cancels the dialog with Escape', async () => {
    const wrapper = mount(FeedbackHost, { attachTo: document.body })
    const answer = confirm({ title: 'Supprimer\u00a0?', message: 'Action irréversible.', confirmLabel: 'Supprimer' })
    await flushPromises()
    await wrapper.get('.dialog-backdrop').trigger('keydown', { key: 'Escape' })
    await expect(answer).resolves.toBe(false)
    wrapper.unmount()
  })
})

describe('the global error path', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    resetFeedbackForTest()
  })

  afterEach(() => {
    resetFeedbackForTest()
    vi.useRealTimers()
  })

  const cases: Array<{ name: string; failure: unknown; expected: string }> = [
    {
      name: 'a refusal of the core shows its own message',
      failure: new CoreError({
        message: 'Cette action nécessite l’autorisation de la Direction.',
        code: 'forbidden',
        status: 0,
        details: null,
      }),
      expected: 'Action non terminéeCette action nécessite l’autorisation de la Direction.',
    },
    {
      name: 'a program error shows the generic message, not its text',
      failure: new TypeError("Cannot read properties of undefined (reading 'id')"),
      expected: 'Action non terminéeUne erreur inattendue est survenue.',
    },
  ]

  it.each(cases)('$name as an error toast', async ({ failure, expected }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const Failing = defineComponent({
      setup() {
        const act = async () => {
          throw failure
        }
        return () => h('button', { type: 'button', onClick: act }, 'Agir')
      },
    })
    const Root = defineComponent(() => () => [h(Failing), h(FeedbackHost)])
    const wrapper = mount(Root, {
      global: { plugins: [{ install: (app) => installErrorReporting(app, window) }] },
    })

    await wrapper.get('button').trigger('click')
    await flushPromises()
    expect(wrapper.findAll('.toast--error').map((toast) => toast.text())).toEqual([expected])
  })
})
