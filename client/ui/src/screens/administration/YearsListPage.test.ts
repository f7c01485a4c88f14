import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { type ListPage, listsApi } from '../../api/lists'
import { screensApi } from '../../api/screens'
import { yearsApi, type YearForm, type YearRow, type YearWording } from '../../api/years'
import type { ActionDefinition, ResourceListSpecification } from '../../components/generic/types'
import { CoreError } from '../../core/client'
import type { AppState } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import { useAppStore } from '../../stores/app'
import { SEARCH_DELAY_MS } from '../../stores/remoteList'
import YearsListPage from './YearsListPage.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/screens', () => ({ screensApi: { specification: vi.fn(), actions: vi.fn(), abilities: vi.fn() } }))
vi.mock('../../api/lists', () => ({ listsApi: { page: vi.fn(), exportOptions: vi.fn(), exportFile: vi.fn() } }))
vi.mock('../../api/years', () => ({
  yearsApi: {
    statusChanges: vi.fn(),
    newForm: vi.fn(),
    addFormPeriod: vi.fn(),
    removeFormPeriod: vi.fn(),
    create: vi.fn(),
    setStatus: vi.fn(),
  },
}))

// YEAR-001 as the core declares it.
const declaration: ResourceListSpecification = {
  screenId: 'YEAR-001',
  route: '/app/administration/years',
  shell: 'workspace',
  pattern: 'resource-list',
  variant: 'card-list',
  dataPort: 'years.list',
  states: ['loading', 'ready', 'empty', 'error', 'offline', 'access-denied'],
  header: {
    eyebrow: 'Administration scolaire',
    title: 'Années scolaires',
    description: 'Historique et préparation des années de l’établissement.',
  },
  search: { placeholder: 'Rechercher une année…' },
  filters: [],
  table: {
    selectable: false,
    personRows: false,
    columns: [
      { key: 'name', label: 'Année', cell: 'text', align: 'left' },
      { key: 'starts_on', label: 'Début', cell: 'date', align: 'left' },
      { key: 'ends_on', label: 'Fin', cell: 'date', align: 'left' },
      { key: 'student_count', label: 'Élèves', cell: 'number', align: 'right' },
      { key: 'class_count', label: 'Classes', cell: 'number', align: 'right' },
      { key: 'course_count', label: 'Cours', cell: 'number', align: 'right' },
      { key: 'period_count', label: 'Périodes', cell: 'number', align: 'right' },
      { key: 'status', label: 'Statut', cell: 'status', align: 'left' },
    ],
  },
  pagination: { pageSize: 20 },
  actions: { primary: 'year.create', row: { view: 'year.open' } },
}
const catalog: ActionDefinition[] = [
  { actionId: 'year.create', label: 'Nouvelle année', ariaLabel: 'Créer une année scolaire', icon: 'plus', tone: 'primary', effect: 'modal', permissions: ['years.write'], offline: 'queued', audit: 'required', sync: 'outbox' },
  { actionId: 'year.open', label: 'Voir le détail', ariaLabel: 'Voir le détail de l’année', icon: 'eye', tone: 'secondary', effect: 'navigation', permissions: ['years.read'], offline: 'local', audit: 'none', sync: 'none' },
]

const year = (fields: Partial<YearRow>): YearRow => ({
  id: 'y1',
  name: '2025 – 2026',
  starts_on: '2025-09-01',
  ends_on: '2026-06-30',
  status: 'active',
  version: 3,
  student_count: 1234,
  class_count: 18,
  course_count: 1,
  period_count: 3,
  status_label: 'En cours',
  band: 'ANNÉE ACTIVE',
  can_activate: false,
  ...fields,
})
const years = [
  year({ id: 'y2', name: '2026 – 2027', starts_on: '2026-09-01', ends_on: '2027-06-30', status: 'draft', student_count: 0, class_count: 1, course_count: 0, period_count: 3, status_label: 'Brouillon', band: 'PRÉPARATION', can_activate: true }),
  year({}),
  year({ id: 'y0', name: '2024 – 2025', starts_on: '2024-09-01', ends_on: '2025-06-30', status: 'closed', status_label: 'Terminée', band: 'HISTORIQUE', can_activate: true }),
]

const newForm: YearForm = {
  name: '2027 – 2028',
  startsOn: '2027-09-01',
  endsOn: '2028-06-30',
  periods: [
    { name: 'Premier trimestre', position: 1, startsOn: '2027-09-01', endsOn: '2027-12-20', status: 'draft' },
    { name: 'Deuxième trimestre', position: 2, startsOn: '2028-01-05', endsOn: '2028-03-31', status: 'draft' },
  ],
}

const wording: YearWording = {
  changes: [
    {
      status: 'active',
      button: 'Activer',
      title: 'Activer cette année\u00a0?',
      message: 'Aucune autre année ne doit être active.',
      confirmLabel: 'Activer',
      busyLabel: 'Activation…',
      done: 'Année active modifiée',
      danger: false,
    },
  ],
  periodStatuses: [],
}

/** One page as the core answers it: the rows given, and the range it words. */
const pageOf = (rows: YearRow[], fields: Partial<ListPage<YearRow>> = {}): ListPage<YearRow> => ({
  rows,
  total: rows.length,
  page: 1,
  pageCount: 1,
  pageSize: 20,
  rangeText: `Affichage de 1 à ${rows.length} sur ${rows.length}`,
  ...fields,
})

const refusal = (message: string, code = 'invalid_year') => new CoreError({ message, code, status: 422, details: null })
const toasts = () => feedback.toasts.map((toast) => `${toast.title}${toast.message ? ` | ${toast.message}` : ''}`)

/** The page for a post the core lets change the years (`changeYears`) or not. */
async function mountPage(changeYears = true, rows: YearRow[] = years) {
  const state = { workstation: {}, sync: {}, workContext: null } as unknown as AppState
  vi.mocked(appApi.state).mockResolvedValue(state)
  vi.mocked(screensApi.specification).mockResolvedValue(declaration)
  vi.mocked(screensApi.actions).mockResolvedValue(
    catalog.map((action) => ({ ...action, allowed: action.actionId !== 'year.create' || changeYears })),
  )
  vi.mocked(screensApi.abilities).mockResolvedValue({
    changeYears,
    changeSchoolSettings: false,
    archivePosts: false,
    manageHolidaySessions: false,
    exportLists: false,
    readFinance: false,
    assignOptionalFees: false,
    correctEnrollmentTypes: false,
    deleteStudents: false,
  })
  vi.mocked(yearsApi.statusChanges).mockResolvedValue(wording)
  vi.mocked(listsApi.page).mockResolvedValue(pageOf(rows))
  vi.mocked(listsApi.exportOptions).mockResolvedValue({ allowed: false, detailed: false })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/administration/years')
  const pinia = createPinia()
  useAppStore(pinia).state = state
  const wrapper = mount(YearsListPage, { global: { plugins: [pinia, router] }, attachTo: document.body })
  await flushPromises()
  return { wrapper, router }
}

const buttonNamed = (wrapper: VueWrapper, name: string) =>
  wrapper.findAll('button').filter((button) => button.text() === name || button.attributes('aria-label') === name)

describe('YearsListPage', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    mounted?.unmount()
    mounted = null
    resetFeedbackForTest()
    vi.useRealTimers()
  })

  it('shows one card per year as the core words it', async () => {
    const { wrapper } = await mountPage()
    mounted = wrapper
    const cards = wrapper.findAll('li.resource-card').map((card) =>
      ['.band', 'h2', '.dates', '.counts', 'footer'].map((part) => card.get(part).text()),
    )
    expect(cards.slice(0, 2)).toEqual([
      ['PRÉPARATIONBrouillon', '2026 – 2027', 'Du 1er septembre 2026 au 30 juin 2027', '0 élève1 classe0 cours3 périodes', 'Voir le détail Rendre active'],
      ['ANNÉE ACTIVEEn cours', '2025 – 2026', 'Du 1er septembre 2025 au 30 juin 2026', '1\u202f234 élèves18 classes1 cours3 périodes', 'Voir le détail'],
    ])
  })

  it.each([
    { post: 'that may change the years', changeYears: true, create: 1, activate: ['2026 – 2027', '2024 – 2025'] },
    { post: 'reading only', changeYears: false, create: 0, activate: [] },
  ])('offers creation and "Rendre active" to a post $post', async ({ changeYears, create, activate }) => {
    const { wrapper } = await mountPage(changeYears)
    mounted = wrapper
    expect({
      create: buttonNamed(wrapper, 'Créer une année scolaire').length,
      activate: wrapper
        .findAll('li.resource-card')
        .filter((card) => card.findAll('button').some((button) => button.text() === 'Rendre active'))
        .map((card) => card.get('h2').text()),
    }).toEqual({ create, activate })
  })

  it('opens a year’s page from its card', async () => {
    const { wrapper, router } = await mountPage()
    mounted = wrapper
    await buttonNamed(wrapper, 'Voir le détail de l’année')[2].trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe('/app/administration/years/y0')
  })

  it('asks the core for the first page of a search once typing pauses, and draws its answer', async () => {
    const { wrapper } = await mountPage(false, years)
    mounted = wrapper
    expect(vi.mocked(listsApi.page).mock.calls).toEqual([['years.list', { search: '', filters: {}, page: 1 }]])
    vi.mocked(listsApi.page).mockResolvedValue(pageOf([year({ id: 'y9', name: 'Année pilote' })]))
    vi.useFakeTimers()
    await wrapper.get('input[type="search"]').setValue('ANNEE')
    vi.advanceTimersByTime(SEARCH_DELAY_MS)
    vi.useRealTimers()
    await flushPromises()
    expect({
      asked: vi.mocked(listsApi.page).mock.calls[1],
      cards: wrapper.findAll('li.resource-card h2').map((title) => title.text()),
      range: wrapper.get('.range').text(),
    }).toEqual({ asked: ['years.list', { search: 'ANNEE', filters: {}, page: 1 }], cards: ['Année pilote'], range: 'Affichage de 1 à 1 sur 1' })
  })

  it('moves between the pages the core counts, and keeps only the answer to the last question', async () => {
    vi.mocked(listsApi.page).mockResolvedValue(pageOf(years))
    const { wrapper } = await mountPage(false, years)
    mounted = wrapper
    vi.mocked(listsApi.page).mockResolvedValueOnce(pageOf(years.slice(0, 1), { pageCount: 2, total: 21, rangeText: 'Affichage de 1 à 20 sur 21' }))
    window.dispatchEvent(new CustomEvent('vantrel:data-changed'))
    await flushPromises()
    expect(wrapper.get('.pager__page').text()).toBe('Page 1 sur 2')

    vi.mocked(listsApi.page).mockResolvedValueOnce(pageOf(years.slice(2), { page: 2, pageCount: 2, total: 21, rangeText: 'Affichage de 21 à 21 sur 21' }))
    await wrapper.get('button[aria-label="Page suivante"]').trigger('click')
    await flushPromises()
    expect([vi.mocked(listsApi.page).mock.lastCall, wrapper.get('.range').text(), wrapper.get('.pager__page').text()]).toEqual([
      ['years.list', { search: '', filters: {}, page: 2 }],
      'Affichage de 21 à 21 sur 21',
      'Page 2 sur 2',
    ])

    // A slow answer to "2024" arrives after the answer to "2025": the list keeps the latter.
    let late: (page: ListPage<YearRow>) => void = () => {}
    vi.mocked(listsApi.page).mockReturnValueOnce(new Promise((resolve) => (late = resolve)))
    vi.mocked(listsApi.page).mockResolvedValueOnce(pageOf(years.slice(1, 2)))
    vi.useFakeTimers()
    for (const text of ['2024', '2025']) {
      await wrapper.get('input[type="search"]').setValue(text)
      vi.advanceTimersByTime(SEARCH_DELAY_MS)
    }
    vi.useRealTimers()
    await flushPromises()
    late(pageOf(years.slice(2)))
    await flushPromises()
    expect(wrapper.findAll('li.resource-card h2').map((title) => title.text())).toEqual(['2025 – 2026'])
  })

  it.each([
    { case: 'no year yet', setup: () => vi.mocked(listsApi.page).mockResolvedValue(pageOf([])), text: 'Aucune année scolaire. Créez un premier brouillon.Les nouveaux éléments apparaîtront ici.' },
    { case: 'the years cannot be read', setup: () => vi.mocked(listsApi.page).mockRejectedValue(refusal('Aucun établissement n’est ouvert.', 'no_school')), text: 'Chargement impossibleAucun établissement n’est ouvert.' },
  ])('tells when $case', async ({ setup, text }) => {
    const { wrapper } = await mountPage()
    mounted = wrapper
    setup()
    window.dispatchEvent(new CustomEvent('vantrel:data-changed'))
    await flushPromises()
    expect(wrapper.get('.state').text()).toBe(text)
  })

  it.each([
    { outcome: 'made', refusal: null, toasts: ['Année active modifiée'], reads: 2 },
    {
      outcome: 'refused',
      refusal: refusal('Année scolaire introuvable.', 'not_found'),
      toasts: ['Action non terminée | Année scolaire introuvable.'],
      reads: 1,
    },
  ])('"Rendre active": the change $outcome', async ({ refusal: refused, toasts: expected, reads }) => {
    const { wrapper } = await mountPage()
    mounted = wrapper
    let answer: () => void = () => {}
    vi.mocked(yearsApi.setStatus).mockReturnValue(
      new Promise<void>((resolve, reject) => {
        answer = () => (refused ? reject(refused) : resolve())
      }),
    )
    const button = buttonNamed(wrapper, 'Rendre active')[0]
    await button.trigger('click')
    expect([button.text(), buttonNamed(wrapper, 'Rendre active')[0].attributes('disabled')]).toEqual(['Activation…', ''])
    answer()
    await flushPromises()
    expect({
      sent: vi.mocked(yearsApi.setStatus).mock.calls,
      appRead: vi.mocked(appApi.state).mock.calls.length,
      listRead: vi.mocked(listsApi.page).mock.calls.length,
      toasts: toasts(),
      label: button.text(),
    }).toEqual({ sent: [['y2', 'active']], appRead: reads - 1, listRead: reads, toasts: expected, label: 'Rendre active' })
  })

  it('prepares a new year with the core: periods added and removed, then the draft created and opened', async () => {
    const { wrapper, router } = await mountPage()
    mounted = wrapper
    vi.mocked(yearsApi.newForm).mockResolvedValue(structuredClone(newForm))
    await buttonNamed(wrapper, 'Créer une année scolaire')[0].trigger('click')
    await flushPromises()
    const dialog = () => wrapper.get('form[role="dialog"]')
    expect(dialog().get('h2').text()).toBe('Nouvelle année')
    // The periods' dates are shown as JJ/MM/AAAA, whatever the browser's language.
    const periodFields = (label: string) =>
      dialog()
        .findAll('fieldset label.field')
        .filter((field) => field.get('.field__label').text() === label)
        .map((field) => (field.get('input').element as HTMLInputElement).value)
    expect([periodFields('Nom de la période'), periodFields('Début de la période'), periodFields('Fin de la période')]).toEqual([
      ['Premier trimestre', 'Deuxième trimestre'],
      ['01/09/2027', '05/01/2028'],
      ['20/12/2027', '31/03/2028'],
    ])

    // The user's edits travel with each request on the form.
    await dialog().get('input[type="text"]').setValue('2027 – 2028 (pilote)')
    const added: YearForm = { ...newForm, periods: [...newForm.periods, { name: 'Période 3', position: 3, startsOn: '2027-09-01', endsOn: '2028-06-30', status: 'draft' }] }
    vi.mocked(yearsApi.addFormPeriod).mockResolvedValue(structuredClone(added))
    await buttonNamed(wrapper, 'Ajouter une période')[0].trigger('click')
    await flushPromises()
    expect(vi.mocked(yearsApi.addFormPeriod).mock.calls[0][0].name).toBe('2027 – 2028 (pilote)')
    vi.mocked(yearsApi.removeFormPeriod).mockResolvedValue(structuredClone(newForm))
    await buttonNamed(wrapper, 'Retirer la période')[2].trigger('click')
    await flushPromises()
    expect(vi.mocked(yearsApi.removeFormPeriod).mock.calls[0]).toEqual([added, 2])

    // A refusal stays in the form; a success refreshes the context and opens the year.
    vi.mocked(yearsApi.create).mockRejectedValueOnce(refusal('Les périodes scolaires ne doivent pas se chevaucher.'))
    await dialog().trigger('submit')
    await flushPromises()
    expect(dialog().get('[role="alert"]').text()).toBe('Action non terminéeLes périodes scolaires ne doivent pas se chevaucher.')
    vi.mocked(yearsApi.create).mockResolvedValueOnce('y3')
    await dialog().trigger('submit')
    await flushPromises()
    expect({
      sent: vi.mocked(yearsApi.create).mock.calls[1][0],
      appRead: vi.mocked(appApi.state).mock.calls.length,
      dialog: wrapper.find('form[role="dialog"]').exists(),
      path: router.currentRoute.value.fullPath,
    }).toEqual({ sent: newForm, appRead: 1, dialog: false, path: '/app/administration/years/y3' })
  })
})
