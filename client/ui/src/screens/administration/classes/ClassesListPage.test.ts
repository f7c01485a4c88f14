import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { classesApi, type ClassFormOptions, type ClassRow } from '../../../api/classes'
import { type ListPage, listsApi } from '../../../api/lists'
import { screensApi } from '../../../api/screens'
import type { ActionDefinition, ResourceListSpecification } from '../../../components/generic/types'
import { resetFeedbackForTest } from '../../../feedback/feedback'
import ClassesListPage from './ClassesListPage.vue'

vi.mock('../../../api/screens', () => ({ screensApi: { specification: vi.fn(), actions: vi.fn(), abilities: vi.fn() } }))
vi.mock('../../../api/lists', () => ({ listsApi: { page: vi.fn(), exportOptions: vi.fn(), exportFile: vi.fn() } }))
vi.mock('../../../api/classes', () => ({
  classesApi: { formOptions: vi.fn(), archive: vi.fn() },
  programsApi: { list: vi.fn() },
}))

// CLA-001 as the core declares it.
const declaration: ResourceListSpecification = {
  screenId: 'CLA-001',
  route: '/app/administration/classes',
  shell: 'workspace',
  pattern: 'resource-list',
  variant: 'standard-table',
  dataPort: 'classes.list',
  states: ['loading', 'ready', 'empty', 'error', 'offline', 'access-denied'],
  header: { eyebrow: 'Administration scolaire', title: 'Classes', description: 'Niveaux, effectifs et capacités des classes.' },
  search: { placeholder: 'Rechercher une classe…' },
  filters: [
    {
      key: 'cycle',
      label: 'Cycle',
      kind: 'select',
      options: ['', 'Primaire', 'Secondaire', 'Premier cycle', 'Second cycle'].map((value) => ({ label: value || 'Tous les cycles', value })),
    },
  ],
  table: {
    selectable: false,
    personRows: false,
    columns: [
      { key: 'name', label: 'Classe', cell: 'text', align: 'left' },
      { key: 'cycle', label: 'Cycle', cell: 'text', align: 'left' },
      { key: 'teacher_name', label: 'Professeur principal', cell: 'text', align: 'left' },
      { key: 'student_count', label: 'Élèves', cell: 'number', align: 'right' },
      { key: 'tuition_amount', label: 'Scolarité', cell: 'money', align: 'right' },
      { key: 'occupancy', label: 'Occupation', cell: 'progress', align: 'left' },
    ],
  },
  pagination: { pageSize: 20 },
  actions: { primary: 'class.create', row: { view: 'class.open', edit: 'class.edit', more: 'class.archive' } },
}

const queued = { effect: 'modal', offline: 'queued', audit: 'required', sync: 'outbox' } as const
const catalog: ActionDefinition[] = [
  { actionId: 'class.create', label: 'Nouvelle classe', ariaLabel: 'Créer une classe', icon: 'plus', tone: 'primary', permissions: ['classes.write'], ...queued },
  { actionId: 'class.open', label: 'Voir la classe', ariaLabel: 'Voir le détail', icon: 'eye', tone: 'secondary', permissions: ['classes.read'], ...queued, effect: 'navigation' },
  { actionId: 'class.edit', label: 'Modifier la classe', ariaLabel: 'Modifier la classe', icon: 'pen', tone: 'secondary', permissions: ['classes.write'], ...queued },
  { actionId: 'class.archive', label: 'Archiver la classe', ariaLabel: 'Archiver la classe', icon: 'archive', tone: 'secondary', permissions: ['classes.write', 'archives.execute'], ...queued, effect: 'confirmation' },
]

const section = (id: string, key: string, groupKind: ClassFormOptions['profiles'][number]['groupKind'] = 'class') => ({
  id,
  label: key,
  key,
  typeKeys: [key],
  groupKind,
  periodMode: 'term',
})
const optionsWith = (profiles: ClassFormOptions['profiles']): ClassFormOptions => ({
  teachers: [],
  rooms: [],
  profiles,
  programs: [],
  cycleChoices: [],
  description: 'Niveaux, effectifs et capacités des classes.',
})

const schoolClass = (fields: Partial<ClassRow>): ClassRow => ({
  id: 'c1',
  name: 'CM2 B',
  cycle: 'Primaire',
  level: 'CM2',
  capacity: 40,
  status: 'active',
  teacher_name: null,
  room_name: null,
  student_count: 30,
  tuition_amount: 125000,
  grading_profile_id: 'p1',
  program_id: null,
  program_name: null,
  group_kind: 'class',
  starts_on: null,
  ends_on: null,
  is_secondary: false,
  occupancy: 75,
  ...fields,
})
const primary = schoolClass({})
const secondaryWithout = schoolClass({ id: 'c2', name: '6e A', cycle: 'Secondaire', level: '6e', is_secondary: true, capacity: null, occupancy: null })
const secondaryWith = schoolClass({ id: 'c3', name: 'Tle D', cycle: 'Second cycle', level: 'Tle', is_secondary: true, teacher_name: 'AHOUNOU Marc' })

const pageOf = (rows: ClassRow[], fields: Partial<ListPage<ClassRow>> = {}): ListPage<ClassRow> => ({
  rows,
  total: rows.length,
  page: 1,
  pageCount: 1,
  pageSize: 20,
  rangeText: `Affichage de 1 à ${rows.length} sur ${rows.length}`,
  ...fields,
})

async function mountPage(rows: ClassRow[], options = optionsWith([section('p1', 'primary')]), allowed = true) {
  vi.mocked(screensApi.specification).mockResolvedValue(declaration)
  vi.mocked(screensApi.actions).mockResolvedValue(catalog.map((action) => ({ ...action, allowed })))
  vi.mocked(classesApi.formOptions).mockResolvedValue(options)
  vi.mocked(screensApi.abilities).mockResolvedValue({ changeYears: false, changeSchoolSettings: false, archivePosts: false, manageHolidaySessions: false, exportLists: false, readFinance: false, assignOptionalFees: false, correctEnrollmentTypes: false, deleteStudents: false })
  vi.mocked(listsApi.page).mockResolvedValue(pageOf(rows))
  vi.mocked(listsApi.exportOptions).mockResolvedValue({ allowed: false, detailed: false })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/administration/classes')
  const wrapper = mount(ClassesListPage, { global: { plugins: [createPinia(), router] }, attachTo: document.body })
  await flushPromises()
  return { wrapper, router }
}

const headers = (wrapper: VueWrapper) => wrapper.findAll('thead th').map((cell) => cell.text()).filter((text) => text !== 'Actions')
const cells = (wrapper: VueWrapper) =>
  wrapper.findAll('tbody tr').map((row) => row.findAll('td').slice(0, -1).map((cell) => cell.text()))

describe('ClassesListPage', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    mounted?.unmount()
    mounted = null
    vi.useRealTimers()
  })

  it('draws each class with its cycle, students, tuition and occupancy, and counts the classes', async () => {
    const { wrapper } = await mountPage([primary, secondaryWithout, secondaryWith], optionsWith([section('p1', 'primary')]))
    mounted = wrapper
    expect({ headers: headers(wrapper), cells: cells(wrapper), count: wrapper.get('.list-count').text() }).toEqual({
      headers: ['Classe', 'Cycle', 'Professeur principal', 'Élèves', 'Scolarité', 'Occupation'],
      cells: [
        ['CM2 B', 'PrimaireCM2', '—', '30', '125\u202f000 F', '75\u00a0%'],
        ['6e A', 'Secondaire6e', 'Non affecté', '30', '125\u202f000 F', '—'],
        ['Tle D', 'Second cycleTle', 'AHOUNOU Marc', '30', '125\u202f000 F', '75\u00a0%'],
      ],
      count: '3 classes',
    })
  })

  it.each([
    { school: 'with a secondary section, whatever the page', sections: [section('p1', 'primary'), section('p2', 'secondary')], rows: [primary], column: true, teacher: '—' },
    { school: 'whose page holds a secondary class', sections: [section('p1', 'primary')], rows: [secondaryWithout], column: true, teacher: 'Non affecté' },
    { school: 'of primary classes only', sections: [section('p1', 'primary')], rows: [primary], column: false, teacher: undefined },
  ])('shows the main teacher’s column in a school $school', async ({ sections, rows, column, teacher }) => {
    const { wrapper } = await mountPage(rows, optionsWith(sections))
    mounted = wrapper
    expect([headers(wrapper).includes('Professeur principal'), cells(wrapper)[0][2]]).toEqual([column, column ? teacher : '30'])
  })

  it('asks the core once typing pauses for 250 ms, from the first page, and at once for a cycle', async () => {
    vi.useFakeTimers()
    const { wrapper } = await mountPage([primary])
    mounted = wrapper
    vi.mocked(listsApi.page).mockResolvedValueOnce(pageOf([primary], { page: 2, pageCount: 2, total: 21 }))
    await wrapper.get('button[aria-label="Page suivante"]').trigger('click')
    await flushPromises()
    vi.mocked(listsApi.page).mockClear()

    const search = wrapper.get('input[type="search"]')
    await search.setValue('6')
    vi.advanceTimersByTime(100)
    await search.setValue('6e')
    vi.advanceTimersByTime(249)
    expect(listsApi.page).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(vi.mocked(listsApi.page).mock.calls).toEqual([['classes.list', { search: '6e', filters: { cycle: '' }, page: 1 }]])

    await wrapper.get('select').setValue('Secondaire')
    await flushPromises()
    expect(vi.mocked(listsApi.page).mock.lastCall).toEqual(['classes.list', { search: '6e', filters: { cycle: 'Secondaire' }, page: 1 }])
  })

  it.each([
    { case: 'the year has no class', search: '', text: 'Aucune classe pour cette année. Créez la première classe.' },
    { case: 'nothing matches', search: 'zz', text: 'Aucune classe ne correspond aux filtres.' },
  ])('tells when $case', async ({ search, text }) => {
    vi.useFakeTimers()
    const { wrapper } = await mountPage([])
    mounted = wrapper
    if (search) {
      await wrapper.get('input[type="search"]').setValue(search)
      vi.advanceTimersByTime(250)
      await flushPromises()
    }
    expect([wrapper.get('.state__title').text(), wrapper.get('.list-count').text()]).toEqual([text, '0 classe'])
  })

  it.each([
    { post: 'that may write classes', allowed: true, bar: true, button: true },
    { post: 'reading only', allowed: false, bar: true, button: false },
  ])('shows the programs bar of a school with waves to a post $post', async ({ allowed, bar, button }) => {
    const { wrapper } = await mountPage([primary], optionsWith([section('p1', 'primary'), section('p3', 'training', 'cohort')]), allowed)
    mounted = wrapper
    const buttons = wrapper.findAll('button').filter((candidate) => candidate.text() === 'Gérer les programmes')
    expect([wrapper.find('#programs-bar-title').exists(), buttons.length === 1]).toEqual([bar, button])
  })

  it('archives a class after asking, with the reason given, and reads the list again', async () => {
    const { wrapper } = await mountPage([primary, secondaryWithout], optionsWith([section('p1', 'primary')]))
    mounted = wrapper
    expect(wrapper.find('#programs-bar-title').exists()).toBe(false)
    vi.mocked(classesApi.archive).mockResolvedValue()
    await wrapper.findAll('button[aria-label="Archiver la classe"]')[1].trigger('click')
    const dialog = wrapper.get('form[role="dialog"]')
    expect(dialog.get('h2').text()).toBe('Archiver 6e A\u00a0?')
    await dialog.get('textarea').setValue('Fusion avec la 6e B')
    await dialog.trigger('submit')
    await flushPromises()
    expect({
      sent: vi.mocked(classesApi.archive).mock.calls,
      dialog: wrapper.find('form[role="dialog"]').exists(),
      reads: vi.mocked(listsApi.page).mock.calls.length,
    }).toEqual({ sent: [['c2', 'Fusion avec la 6e B']], dialog: false, reads: 2 })
  })
})
