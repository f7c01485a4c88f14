import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { gradingApi, type EvaluationType, type GradingSection } from '../../api/grading'
import { CoreError } from '../../core/client'
import { DATA_CHANGED_EVENT } from '../../core/events'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import EvaluationSettingsPage from './EvaluationSettingsPage.vue'

vi.mock('../../api/grading', () => ({
  gradingApi: { sections: vi.fn(), saveRules: vi.fn(), evaluationTypes: vi.fn(), saveEvaluationType: vi.fn() },
}))

const section = (id: string, name: string) => ({ id, name, periods: [] }) as unknown as GradingSection
const type = (fields: Partial<EvaluationType>): EvaluationType => ({
  id: 't1',
  grading_profile_id: 's2',
  name: 'Interrogation',
  code: 'INTERRO',
  default_weight: 2,
  position: 1,
  status: 'active',
  version: 1,
  usage_count: 1200,
  ...fields,
})
const secondaryTypes = [
  type({}),
  type({ id: 't2', grading_profile_id: null, name: 'Devoir surveillé', code: 'DEVOIR', default_weight: 1, position: 4, status: 'archived', usage_count: 0 }),
]

async function mountPage(path: string, sections = [section('s1', 'Primaire'), section('s2', 'Secondaire général')]) {
  vi.mocked(gradingApi.sections).mockResolvedValue({ sections, yearName: '2026 – 2027' })
  vi.mocked(gradingApi.evaluationTypes).mockImplementation(async (profileId) => (profileId === 's2' ? secondaryTypes : []))
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push(path)
  const wrapper = mount(EvaluationSettingsPage, { global: { plugins: [createPinia(), router] } })
  await flushPromises()
  return wrapper
}

const rows = (wrapper: VueWrapper) =>
  wrapper.findAll('tbody tr').map((row) => row.findAll('td').map((cell) => cell.text()).slice(0, 5))

const button = (wrapper: VueWrapper, name: string) =>
  wrapper.findAll('button').find((candidate) => candidate.text() === name || candidate.attributes('aria-label') === name)!

describe('EvaluationSettingsPage', () => {
  let wrapper: VueWrapper | null = null
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    wrapper?.unmount()
    wrapper = null
    resetFeedbackForTest()
  })

  it.each([
    { path: '/app/settings/evaluations?profile=s2', sections: undefined, asked: ['s2'], selector: 's2' },
    { path: '/app/settings/evaluations', sections: undefined, asked: ['s1'], selector: 's1' },
    { path: '/app/settings/evaluations?profile=gone', sections: undefined, asked: ['s1'], selector: 's1' },
    { path: '/app/settings/evaluations?profile=s2', sections: [section('s2', 'Secondaire général')], asked: ['s2'], selector: null },
    { path: '/app/settings/evaluations', sections: [], asked: [''], selector: null },
  ])('opens $path on the section the core knows ($asked)', async ({ path, sections, asked, selector }) => {
    wrapper = await mountPage(path, sections)
    const select = wrapper.find('select')
    expect({
      asked: vi.mocked(gradingApi.evaluationTypes).mock.calls.map(([profileId]) => profileId),
      selector: select.exists() ? (select.element as HTMLSelectElement).value : null,
    }).toEqual({ asked, selector })
  })

  it('lists the types of the chosen section with their use', async () => {
    wrapper = await mountPage('/app/settings/evaluations?profile=s2')
    const secondary = { title: wrapper.get('#types-title').text(), rows: rows(wrapper) }
    await wrapper.get('select').setValue('s1')
    await flushPromises()
    expect({ secondary, primary: { title: wrapper.get('#types-title').text(), empty: wrapper.get('.empty').text() } }).toEqual({
      secondary: {
        title: 'Types de Secondaire général',
        rows: [
          ['Interrogation', 'INTERRO', '1', '1\u202f200 évaluation(s)', 'Actif'],
          ['Devoir surveillé', 'DEVOIR', '4', '0 évaluation(s)', 'Archivé'],
        ],
      },
      primary: {
        title: 'Types de Primaire',
        empty: 'Aucun type d’évaluation n’est encore défini. «\u00a0Nouveau type\u00a0» crée le premier.',
      },
    })
  })

  it.each([
    {
      name: 'a new type belongs to the section shown, weighs 1 and comes last',
      open: 'Nouveau type',
      fill: async (page: VueWrapper) => {
        await page.get('input[name="name"]').setValue('Devoir de maison')
        await page.get('input[name="code"]').setValue(' dm ')
      },
      answer: () => vi.mocked(gradingApi.saveEvaluationType).mockResolvedValue('t3'),
      title: 'Nouveau type d’évaluation',
      sent: { id: '', gradingProfileId: 's2', name: 'Devoir de maison', code: ' dm ', weight: 1, position: 5, status: 'active' },
      outcome: { open: false, error: null, toast: 'Type d’évaluation enregistré', loads: 2 },
    },
    {
      name: 'editing keeps the type’s own section and may archive it',
      open: 'Modifier Interrogation',
      fill: async (page: VueWrapper) => {
        await page.get('input[name="position"]').setValue('2')
        await page.get('select[name="status"]').setValue('archived')
      },
      answer: () => vi.mocked(gradingApi.saveEvaluationType).mockResolvedValue('t1'),
      title: 'Modifier le type',
      sent: { id: 't1', gradingProfileId: 's2', name: 'Interrogation', code: 'INTERRO', weight: 1, position: 2, status: 'archived' },
      outcome: { open: false, error: null, toast: 'Type d’évaluation enregistré', loads: 2 },
    },
    {
      name: 'a school-wide type stays school-wide; a refusal keeps the dialog open',
      open: 'Modifier Devoir surveillé',
      fill: (page: VueWrapper) => page.get('input[name="position"]').setValue(''),
      answer: () =>
        vi.mocked(gradingApi.saveEvaluationType).mockRejectedValue(
          new CoreError({ message: 'Cette action nécessite l’autorisation de la Direction.', code: 'forbidden', status: 403, details: null }),
        ),
      title: 'Modifier le type',
      sent: { id: 't2', gradingProfileId: '', name: 'Devoir surveillé', code: 'DEVOIR', weight: 1, position: null, status: 'archived' },
      outcome: { open: true, error: 'Opération impossibleCette action nécessite l’autorisation de la Direction.', toast: null, loads: 1 },
    },
    {
      name: 'a code too long goes whole to the core, whose refusal shows',
      open: 'Nouveau type',
      fill: async (page: VueWrapper) => {
        await page.get('input[name="name"]').setValue('Devoir écrit')
        await page.get('input[name="code"]').setValue('DEVOIR_ECRIT_1')
      },
      answer: () =>
        vi.mocked(gradingApi.saveEvaluationType).mockRejectedValue(
          new CoreError({
            message: 'Le code d’un type d’évaluation ne doit pas dépasser 12 caractères.',
            code: 'invalid_evaluation_type',
            status: 422,
            details: null,
          }),
        ),
      title: 'Nouveau type d’évaluation',
      sent: { id: '', gradingProfileId: 's2', name: 'Devoir écrit', code: 'DEVOIR_ECRIT_1', weight: 1, position: 5, status: 'active' },
      outcome: {
        open: true,
        error: 'Opération impossibleLe code d’un type d’évaluation ne doit pas dépasser 12 caractères.',
        toast: null,
        loads: 1,
      },
    },
  ])('$name', async ({ open, fill, answer, title, sent, outcome }) => {
    wrapper = await mountPage('/app/settings/evaluations?profile=s2')
    await button(wrapper, open).trigger('click')
    const shownTitle = wrapper.get('#type-dialog-title').text()
    await fill(wrapper)
    answer()
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const alert = wrapper.find('[role="alert"]')
    expect({
      title: shownTitle,
      sent: vi.mocked(gradingApi.saveEvaluationType).mock.calls.map(([form]) => form),
      outcome: {
        open: wrapper.find('[role="dialog"]').exists(),
        error: alert.exists() ? alert.text() : null,
        toast: feedback.toasts[0]?.title ?? null,
        loads: vi.mocked(gradingApi.evaluationTypes).mock.calls.length,
      },
    }).toEqual({ title, sent: [sent], outcome })
  })

  it('closes the dialog with Escape without sending anything', async () => {
    wrapper = await mountPage('/app/settings/evaluations?profile=s2')
    await button(wrapper, 'Nouveau type').trigger('click')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await flushPromises()
    expect({ open: wrapper.find('[role="dialog"]').exists(), sent: vi.mocked(gradingApi.saveEvaluationType).mock.calls }).toEqual({
      open: false,
      sent: [],
    })
  })

  it('reloads on a change announced by the core and stays on the chosen section', async () => {
    wrapper = await mountPage('/app/settings/evaluations')
    await wrapper.get('select').setValue('s2')
    await flushPromises()
    window.dispatchEvent(new CustomEvent(DATA_CHANGED_EVENT, { detail: { scope: 'records' } }))
    await flushPromises()
    expect({
      asked: vi.mocked(gradingApi.evaluationTypes).mock.calls.map(([profileId]) => profileId),
      sections: vi.mocked(gradingApi.sections).mock.calls.length,
      rows: rows(wrapper).length,
    }).toEqual({ asked: ['s1', 's2', 's2'], sections: 2, rows: 2 })
  })
})
