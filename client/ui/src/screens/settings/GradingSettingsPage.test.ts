import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { gradingApi, type GradingProfile, type GradingSection, type GradingSectionsAnswer } from '../../api/grading'
import { CoreError } from '../../core/client'
import { DATA_CHANGED_EVENT } from '../../core/events'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import GradingSettingsPage from './GradingSettingsPage.vue'

vi.mock('../../api/grading', () => ({
  gradingApi: { sections: vi.fn(), saveRules: vi.fn(), evaluationTypes: vi.fn(), saveEvaluationType: vi.fn() },
}))

const profile = (fields: Partial<GradingProfile>): GradingProfile => ({
  id: 's1',
  schoolId: 'school',
  key: 'primary',
  name: 'Primaire',
  defaultScale: 20,
  passingGrade: 10,
  rankingMode: 'competition',
  absentPolicy: 'zero',
  roundingMode: 'nearest',
  decimalPlaces: 2,
  assessmentMode: 'numeric',
  periodMode: 'trimester',
  documentKind: 'bulletin',
  position: 1,
  version: 3,
  ...fields,
})

const primary: GradingSection = {
  ...profile({}),
  caption: 'Notes sur 20',
  explanation: 'Ces règles concernent uniquement les classes du primaire. Elles n’affectent ni la maternelle ni le secondaire.',
  assessmentLabel: 'Notes chiffrées',
  cadenceLabel: 'Par trimestre · 2026 – 2027',
  periods: [
    { id: 'p1', position: 1, name: 'Premier trimestre', dates: '01/09/2026 → 20/12/2026', status: 'open', statusLabel: 'En cours' },
    { id: 'p2', position: 2, name: 'Deuxième trimestre', dates: 'Sans date → Sans date', status: 'draft', statusLabel: 'À venir' },
  ],
}
const nursery: GradingSection = {
  ...profile({ id: 's2', key: 'preschool', name: 'Maternelle', defaultScale: 3, passingGrade: 1.5, assessmentMode: 'observation', absentPolicy: 'exclude', position: 2 }),
  caption: 'Observations',
  explanation: 'Ces règles concernent uniquement les groupes de maternelle. Les profils Primaire et Secondaire restent indépendants.',
  assessmentLabel: 'Suivi par observations',
  cadenceLabel: 'Par trimestre · 2026 – 2027',
  periods: [],
}
const twoSections: GradingSectionsAnswer = { sections: [primary, nursery], yearName: '2026 – 2027' }

const refusal = (message: string) => new CoreError({ message, code: 'invalid_grading_rules', status: 422, details: null })

async function mountPage(answer: GradingSectionsAnswer = twoSections) {
  vi.mocked(gradingApi.sections).mockResolvedValue(answer)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/settings/grading')
  const wrapper = mount(GradingSettingsPage, { global: { plugins: [createPinia(), router] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

/** The text pieces of a node, one space between them, as a reader sees them. */
const pieces = (node: Node): string => {
  const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT)
  const found: string[] = []
  while (walker.nextNode()) found.push(walker.currentNode.textContent!.replace(/\s+/g, ' ').trim())
  return found.filter((piece) => piece !== '').join(' ')
}
const text = (wrapper: VueWrapper, selector: string) => wrapper.findAll(selector).map((node) => pieces(node.element))

/** What the screen shows of the selected section. */
const shown = (wrapper: VueWrapper) => ({
  tabs: text(wrapper, '[role="tab"]'),
  selected: text(wrapper, '[role="tab"][aria-selected="true"] .tab__name'),
  rules: text(wrapper, '.rules__header'),
  form: {
    scale: (wrapper.get('input[name="defaultScale"]').element as HTMLInputElement).value,
    pass: (wrapper.get('input[name="passingGrade"]').element as HTMLInputElement).value,
    absence: (wrapper.get('input[name="absentPolicy"]:checked').element as HTMLInputElement).value,
  },
  periods: text(wrapper, '.periods li, .periods__empty'),
  link: wrapper.get('a.button').attributes('href'),
})

describe('GradingSettingsPage', () => {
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

  it('shows each section as the core words it, the first one on entry', async () => {
    wrapper = await mountPage()
    const first = shown(wrapper)
    const choices = text(wrapper, '.choice, select[name="roundingMode"] option, select[name="decimalPlaces"] option')
    await wrapper.findAll('[role="tab"]')[1]!.trigger('click')
    expect({ first, choices, second: shown(wrapper) }).toEqual({
      choices: [
        'Laisser le rang suivant libre · 1, 2, 2, 4',
        'Enchaîner les rangs · 1, 2, 2, 3',
        'Compter l’absence comme zéro',
        'Ne pas compter cette évaluation',
        'Au plus proche',
        'Toujours inférieur',
        'Toujours supérieur',
        'Aucune',
        '1 décimale',
        '2 décimales',
        '3 décimales',
      ],
      first: {
        tabs: ['Primaire Notes sur 20', 'Maternelle Observations'],
        selected: ['Primaire'],
        rules: [
          'Calcul des résultats Règles de Primaire Ces règles concernent uniquement les classes du primaire. Elles n’affectent ni la maternelle ni le secondaire. Notes chiffrées Par trimestre · 2026 – 2027',
        ],
        form: { scale: '20', pass: '10', absence: 'zero' },
        periods: ['1 Premier trimestre En cours 01/09/2026 → 20/12/2026', '2 Deuxième trimestre À venir Sans date → Sans date'],
        link: '/app/settings/evaluations?profile=s1',
      },
      second: {
        tabs: ['Primaire Notes sur 20', 'Maternelle Observations'],
        selected: ['Maternelle'],
        rules: [
          'Calcul des résultats Règles de Maternelle Ces règles concernent uniquement les groupes de maternelle. Les profils Primaire et Secondaire restent indépendants. Suivi par observations Par trimestre · 2026 – 2027',
        ],
        form: { scale: '3', pass: '1.5', absence: 'exclude' },
        periods: ['Aucune période n’est encore configurée pour cette section.'],
        link: '/app/settings/evaluations?profile=s2',
      },
    })
  })

  it('moves between the tabs with the arrow keys', async () => {
    wrapper = await mountPage()
    const tablist = wrapper.get('[role="tablist"]')
    const visited: string[] = []
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'End', 'Home']) {
      await tablist.trigger('keydown', { key })
      visited.push(document.activeElement?.querySelector('.tab__name')?.textContent ?? '')
    }
    expect(visited).toEqual(['Maternelle', 'Primaire', 'Maternelle', 'Maternelle', 'Primaire'])
  })

  it.each([
    {
      name: 'sends the rules as typed, then confirms and reloads',
      fill: async (page: VueWrapper) => {
        await page.get('input[name="defaultScale"]').setValue('10')
        await page.get('input[name="passingGrade"]').setValue('0')
        await page.get('input[name="rankingMode"][value="dense"]').setValue(true)
        await page.get('select[name="roundingMode"]').setValue('floor')
        await page.get('select[name="decimalPlaces"]').setValue('0')
      },
      answer: () => vi.mocked(gradingApi.saveRules).mockResolvedValue('s1'),
      rules: { defaultScale: 10, passingGrade: 0, rankingMode: 'dense', absentPolicy: 'zero', roundingMode: 'floor', decimalPlaces: 0 },
      outcome: { toast: 'Réglages à jour — Règles de calcul enregistrées et appliquées aux prochains résultats.', error: null, pass: '10', loads: 2 },
    },
    {
      name: 'shows the core’s refusal and keeps the form as typed',
      fill: (page: VueWrapper) => page.get('input[name="passingGrade"]').setValue('25'),
      answer: () => vi.mocked(gradingApi.saveRules).mockRejectedValue(refusal('La moyenne minimale doit être comprise dans le barème.')),
      rules: { defaultScale: 20, passingGrade: 25, rankingMode: 'competition', absentPolicy: 'zero', roundingMode: 'nearest', decimalPlaces: 2 },
      outcome: { toast: null, error: 'Enregistrement impossible La moyenne minimale doit être comprise dans le barème.', pass: '25', loads: 1 },
    },
    {
      name: 'sends an emptied field as null for the core to refuse',
      fill: (page: VueWrapper) => page.get('input[name="defaultScale"]').setValue(''),
      answer: () => vi.mocked(gradingApi.saveRules).mockRejectedValue(refusal('Paramètre « defaultScale » invalide.')),
      rules: { defaultScale: null, passingGrade: 10, rankingMode: 'competition', absentPolicy: 'zero', roundingMode: 'nearest', decimalPlaces: 2 },
      outcome: { toast: null, error: 'Enregistrement impossible Paramètre « defaultScale » invalide.', pass: '10', loads: 1 },
    },
  ])('$name', async ({ fill, answer, rules, outcome }) => {
    wrapper = await mountPage()
    await fill(wrapper)
    answer()
    // Once the save is through, the reload brings back the record the core now holds.
    vi.mocked(gradingApi.sections).mockResolvedValue({ ...twoSections, sections: [{ ...primary, version: 4 }, nursery] })
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const alert = wrapper.find('[role="alert"]')
    const toast = feedback.toasts[0]
    expect({
      sent: vi.mocked(gradingApi.saveRules).mock.calls,
      outcome: {
        toast: toast ? `${toast.title} — ${toast.message}` : null,
        error: alert.exists() ? pieces(alert.element) : null,
        pass: (wrapper.get('input[name="passingGrade"]').element as HTMLInputElement).value,
        loads: vi.mocked(gradingApi.sections).mock.calls.length,
      },
    }).toEqual({ sent: [['s1', rules]], outcome })
  })

  it('reloads on a change announced by the core, keeping the tab and what is typed', async () => {
    wrapper = await mountPage()
    await wrapper.findAll('[role="tab"]')[1]!.trigger('click')
    await wrapper.get('input[name="passingGrade"]').setValue('2')
    const renamed = { ...nursery, caption: 'Observations', periods: [{ ...primary.periods[0]!, id: 'n1', name: 'Période 1' }] }
    vi.mocked(gradingApi.sections).mockResolvedValue({ ...twoSections, sections: [primary, renamed] })
    window.dispatchEvent(new CustomEvent(DATA_CHANGED_EVENT, { detail: { scope: 'records' } }))
    await flushPromises()
    const after = shown(wrapper)
    expect({ selected: after.selected, pass: after.form.pass, periods: after.periods }).toEqual({
      selected: ['Maternelle'],
      pass: '2',
      periods: ['1 Période 1 En cours 01/09/2026 → 20/12/2026'],
    })
  })

  it('keeps the newest answer when two reloads cross', async () => {
    wrapper = await mountPage()
    let answerFirst: (answer: GradingSectionsAnswer) => void = () => {}
    vi.mocked(gradingApi.sections)
      .mockImplementationOnce(() => new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce({ ...twoSections, sections: [{ ...primary, name: 'Primaire (nouveau)' }] })
    window.dispatchEvent(new CustomEvent(DATA_CHANGED_EVENT))
    window.dispatchEvent(new CustomEvent(DATA_CHANGED_EVENT))
    await flushPromises()
    answerFirst(twoSections)
    await flushPromises()
    expect(text(wrapper, '[role="tab"] .tab__name')).toEqual(['Primaire (nouveau)'])
  })

  it.each([
    {
      name: 'edits the school’s rules when there is no section',
      answer: { sections: [], yearName: '2026 – 2027', defaultProfile: profile({ id: '', name: '', version: 0 }) },
      shown: ['Calcul des résultats Règles de l’établissement Aucune section n’est encore configurée : ces règles s’appliquent à toutes les classes de l’établissement.'],
      sent: [['', { defaultScale: 20, passingGrade: 10, rankingMode: 'competition', absentPolicy: 'zero', roundingMode: 'nearest', decimalPlaces: 2 }]],
    },
    {
      name: 'says so when the core sends neither a section nor the school’s rules',
      answer: { sections: [], yearName: '2026 – 2027' },
      shown: ['Aucune section n’est encore configurée pour cet établissement.'],
      sent: [],
    },
  ])('$name', async ({ answer, shown: expected, sent }) => {
    vi.mocked(gradingApi.saveRules).mockResolvedValue('new')
    wrapper = await mountPage(answer)
    const form = wrapper.find('form')
    if (form.exists()) await form.trigger('submit')
    await flushPromises()
    expect({
      tabs: wrapper.find('[role="tablist"]').exists(),
      shown: text(wrapper, '.rules__header, p.notice'),
      sent: vi.mocked(gradingApi.saveRules).mock.calls,
      link: wrapper.get('a.button').attributes('href'),
    }).toEqual({ tabs: false, shown: expected, sent, link: '/app/settings/evaluations' })
  })
})
