import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { type ClassTariffConfiguration, type TariffLine, feePlansApi, tariffsApi } from '../../api/finance'
import { routesApi } from '../../api/routes'
import { CoreError } from '../../core/client'
import { answerDialog, feedback, resetFeedbackForTest } from '../../feedback/feedback'
import ClassTariffConfigurationPage from './ClassTariffConfigurationPage.vue'

vi.mock('../../api/finance', () => ({
  TARIFFS_LIST_PORT: 'tariffs.list',
  feePlansApi: { classes: vi.fn() },
  tariffsApi: { classConfiguration: vi.fn(), summary: vi.fn(), split: vi.fn(), save: vi.fn() },
}))
vi.mock('../../api/routes', () => ({ routesApi: { canOpen: vi.fn() } }))

const line = (kind: TariffLine['kind'], label: string, amount: number, assignmentCount = 0): TariffLine => ({
  id: amount ? `plan-${kind}` : null,
  kind,
  label,
  amount,
  automatic: true,
  installments: [],
  assignmentCount,
})
const configuration = (): ClassTariffConfiguration => ({
  schoolId: 's1',
  yearId: 'y1',
  classId: 'c1',
  className: 'CM1 A',
  registration: line('registration', 'Inscription', 15000),
  reRegistration: line('re_registration', 'Réinscription', 0),
  tuition: line('tuition', 'Scolarité', 90000, 1),
  extras: [],
})
const summary = {
  newStudentTotal: 105000,
  returningStudentTotal: 90000,
  tuition: 90000,
  extrasTotal: 0,
  automaticExtrasTotal: 0,
  installmentCount: 0,
  protectedAssignmentCount: 1,
  protectedText: '1 affectation(s) protégée(s)',
}
const question = {
  assignedStudentCount: 1,
  title: 'Appliquer la nouvelle scolarité ?',
  message: 'La scolarité actuelle est déjà affectée à 1 élève(s).',
  confirmLabel: 'Appliquer à tous les élèves',
}

async function mountPage(mayWrite: boolean): Promise<VueWrapper> {
  vi.mocked(routesApi.canOpen).mockResolvedValue(mayWrite)
  vi.mocked(feePlansApi.classes).mockResolvedValue([{ id: 'c1', name: 'CM1 A', level: 'CM1' }])
  vi.mocked(tariffsApi.classConfiguration).mockImplementation(async () => ({ configuration: configuration(), summary }))
  vi.mocked(tariffsApi.summary).mockResolvedValue(summary)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/app/finance/fees/class/:classId', component: ClassTariffConfigurationPage },
      { path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) },
    ],
  })
  await router.push('/app/finance/fees/class/c1')
  const wrapper = mount(defineComponent({ template: '<RouterView />' }), {
    global: { plugins: [createPinia(), router] },
    attachTo: document.body,
  })
  await flushPromises()
  return wrapper
}

const buttonNamed = (wrapper: VueWrapper, text: string) => wrapper.findAll('button').filter((button) => button.text() === text)
const tuitionInput = (wrapper: VueWrapper) =>
  wrapper.findAll('label.field').find((label) => label.text().startsWith('Scolarité annuelle'))!.get('input')

describe('ClassTariffConfigurationPage', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => {
    vi.resetAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it('offers no save and keeps every input read-only to a post that may not write fees', async () => {
    mounted = await mountPage(false)
    expect([buttonNamed(mounted, 'Enregistrer').length, buttonNamed(mounted, 'Enregistrer les tarifs').length]).toEqual([0, 0])
    expect(mounted.get('fieldset').attributes('disabled')).toBeDefined()
    expect(mounted.text()).toContain('1 affectation(s) protégée(s)')
  })

  it.each([
    { agreed: true, sends: [false, true], toast: 'Les tarifs de la classe ont été enregistrés.' },
    { agreed: false, sends: [false], toast: undefined },
  ])('asks before a tuition pupils are charged changes; agreed: $agreed', async ({ agreed, sends, toast }) => {
    mounted = await mountPage(true)
    vi.mocked(tariffsApi.save)
      .mockResolvedValue({ saved: true, confirmation: null, message: 'Les tarifs de la classe ont été enregistrés.' })
      .mockResolvedValueOnce({ saved: false, confirmation: question, message: null })
    await tuitionInput(mounted).setValue('120000')
    await buttonNamed(mounted, 'Enregistrer les tarifs')[0]!.trigger('click')
    await flushPromises()
    expect(feedback.dialog).toMatchObject({ title: question.title, confirmLabel: question.confirmLabel })
    answerDialog(agreed)
    await flushPromises()
    const calls = vi.mocked(tariffsApi.save).mock.calls
    expect(calls.map((call) => call[1])).toEqual(sends)
    expect(calls.every((call) => Number(call[0].tuition.amount) === 120000)).toBe(true)
    expect(feedback.toasts.at(-1)?.title).toBe(toast)
  })

  it('shows the core’s refusal under "Configuration impossible" and keeps what was typed', async () => {
    mounted = await mountPage(true)
    vi.mocked(tariffsApi.save).mockRejectedValueOnce(
      new CoreError({ message: 'Chaque frais doit avoir un libellé explicite.', code: 'invalid_tariff', status: 0, details: null }),
    )
    await tuitionInput(mounted).setValue('120000')
    await buttonNamed(mounted, 'Enregistrer')[0]!.trigger('click')
    await flushPromises()
    expect(mounted.get('[role="alert"]').text()).toBe('Configuration impossible Chaque frais doit avoir un libellé explicite.')
    expect((tuitionInput(mounted).element as HTMLInputElement).value).toBe('120000')
  })
})
