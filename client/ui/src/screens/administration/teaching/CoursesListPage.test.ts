import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { classesApi } from '../../../api/classes'
import { type ListPage, listsApi } from '../../../api/lists'
import { screensApi } from '../../../api/screens'
import { type CourseRow, teachingApi } from '../../../api/teaching'
import type { ActionDefinition, ResourceListSpecification } from '../../../components/generic/types'
import { CoreError } from '../../../core/client'
import { resetFeedbackForTest } from '../../../feedback/feedback'
import { downloadFile } from '../../../output/download'
import CoursesListPage from './CoursesListPage.vue'

vi.mock('../../../api/screens', () => ({ screensApi: { specification: vi.fn(), actions: vi.fn(), abilities: vi.fn() } }))
vi.mock('../../../api/lists', () => ({ listsApi: { page: vi.fn(), exportOptions: vi.fn(), exportFile: vi.fn() } }))
vi.mock('../../../output/download', () => ({ downloadFile: vi.fn().mockResolvedValue(undefined) }))
vi.mock('../../../api/classes', () => ({ classesApi: { choices: vi.fn() } }))
vi.mock('../../../api/teaching', () => ({
  teachingApi: { courseOptions: vi.fn(), bulkCreateCourses: vi.fn(), courseForm: vi.fn(), saveCourse: vi.fn(), archiveCourse: vi.fn() },
}))

const declaration: ResourceListSpecification = {
  screenId: 'CRS-001',
  route: '/app/administration/courses',
  shell: 'workspace',
  pattern: 'resource-list',
  variant: 'standard-table',
  dataPort: 'courses.list',
  states: ['loading', 'ready', 'empty', 'error', 'offline', 'access-denied'],
  header: { eyebrow: 'Administration scolaire', title: 'Cours & matières', description: 'Les affectations entre classes, matières et enseignants.' },
  search: { placeholder: 'Rechercher un cours…' },
  filters: [
    { key: 'classId', label: 'Classe', kind: 'select', options: [{ label: 'Toutes les classes', value: '' }] },
    { key: 'subjectId', label: 'Matière', kind: 'select', options: [{ label: 'Toutes les matières', value: '' }] },
  ],
  table: {
    selectable: false,
    personRows: false,
    columns: [
      { key: 'class_name', label: 'Classe', cell: 'text', align: 'left' },
      { key: 'subject_name', label: 'Matière', cell: 'text', align: 'left' },
      { key: 'teacher_name', label: 'Enseignant', cell: 'person', align: 'left' },
      { key: 'coefficient', label: 'Coefficient', cell: 'number', align: 'right' },
      { key: 'progress', label: 'Progression', cell: 'progress', align: 'left' },
    ],
  },
  pagination: { pageSize: 20 },
  actions: { primary: 'course.create', secondary: 'subject.catalog.open', bulk: ['course.bulk.create'], row: { view: 'course.open', edit: 'course.edit', more: 'course.archive' } },
}
const action = (actionId: string, label: string, ariaLabel = label): ActionDefinition => ({
  actionId, label, ariaLabel, icon: 'plus', tone: 'secondary', effect: 'modal', permissions: [], offline: 'queued', audit: 'required', sync: 'outbox',
})
const catalog = [
  action('course.create', 'Nouveau cours', 'Créer un cours'),
  action('course.bulk.create', 'Créer pour plusieurs classes', 'Créer des cours pour plusieurs classes'),
  action('subject.catalog.open', 'Voir les matières'),
]

const course = (fields: Partial<CourseRow>): CourseRow => ({
  id: 'c1', class_id: 'k1', class_name: '6e A', subject_id: 's1', subject_name: 'Mathématiques', teacher_id: 't1',
  teacher_name: 'AHOUANDJINOU Marc', teacher_matricule: 'ENS-004', coefficient: 1.5, weekly_minutes: 240, progress: 25, status: 'active',
  ...fields,
})
const pageOf = (rows: CourseRow[], fields: Partial<ListPage<CourseRow>> = {}): ListPage<CourseRow> => ({
  rows, total: rows.length, page: 1, pageCount: 1, pageSize: 20, rangeText: `Affichage de 1 à ${rows.length} sur ${rows.length}`, ...fields,
})

async function mountPage(exportOptions = { allowed: false, detailed: false }) {
  vi.mocked(listsApi.exportOptions).mockResolvedValue(exportOptions)
  vi.mocked(screensApi.specification).mockResolvedValue(declaration)
  vi.mocked(screensApi.actions).mockResolvedValue(catalog.map((entry) => ({ ...entry, allowed: true })))
  vi.mocked(screensApi.abilities).mockResolvedValue({ changeYears: false, changeSchoolSettings: false, archivePosts: false, manageHolidaySessions: false, exportLists: false, readFinance: false, assignOptionalFees: false, correctEnrollmentTypes: false, deleteStudents: false })
  vi.mocked(classesApi.choices).mockResolvedValue([{ id: 'k1', label: '6e A' }, { id: 'k2', label: '6e B' }, { id: 'k3', label: '5e A' }])
  vi.mocked(teachingApi.courseOptions).mockResolvedValue({
    subjects: [{ id: 's1', label: 'Mathématiques' }, { id: 's2', label: 'Français' }],
    teachers: [{ id: 't1', label: 'AHOUANDJINOU Marc' }],
  })
  vi.mocked(listsApi.page).mockResolvedValue(
    pageOf([course({}), course({ id: 'c2', class_name: '6e B', teacher_id: null, teacher_name: null, teacher_matricule: null, coefficient: 2, progress: null })], {
      total: 2,
    }),
  )
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }] })
  await router.push('/app/administration/courses')
  const wrapper = mount(CoursesListPage, { global: { plugins: [createPinia(), router] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const button = (wrapper: VueWrapper, name: string) =>
  wrapper.findAll('button').find((entry) => entry.text() === name || entry.attributes('aria-label') === name)!

describe('CoursesListPage', () => {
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

  it('draws each course with its teacher or "Non affecté", its coefficient and progress, and counts them', async () => {
    mounted = await mountPage()
    const cells = mounted.findAll('tbody tr').map((row) => row.findAll('td').slice(0, 5).map((cell) => cell.text()))
    expect({ cells, count: mounted.get('.list-count').text(), filters: mounted.findAll('select').map((select) => select.findAll('option').map((option) => option.text())) }).toEqual({
      cells: [
        ['6e A', 'Mathématiques', 'AMAHOUANDJINOU MarcENS-004', '1,5', '25\u00a0%'],
        ['6e B', 'Mathématiques', '–Non affecté', '2', 'Non renseignée'],
      ],
      count: '2 cours',
      filters: [['Toutes les classes', '6e A', '6e B', '5e A'], ['Toutes les matières', 'Mathématiques', 'Français']],
    })
  })

  it('asks for the first page of a search once typing pauses for 250 ms, and of a filter at once', async () => {
    mounted = await mountPage()
    vi.useFakeTimers()
    vi.mocked(listsApi.page).mockResolvedValue(pageOf([course({})], { page: 3, pageCount: 3, total: 41 }))
    await button(mounted, 'Page suivante').trigger('click')
    await flushPromises()
    vi.mocked(listsApi.page).mockClear()

    const search = mounted.get('input[type="search"]')
    await search.setValue('mat')
    vi.advanceTimersByTime(200)
    await search.setValue('math')
    vi.advanceTimersByTime(249)
    expect(listsApi.page).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    await flushPromises()
    await mounted.findAll('select')[1].setValue('s2')
    await flushPromises()
    expect(vi.mocked(listsApi.page).mock.calls).toEqual([
      ['courses.list', { search: 'math', filters: { classId: '', subjectId: '' }, page: 1 }],
      ['courses.list', { search: 'math', filters: { classId: '', subjectId: 's2' }, page: 1 }],
    ])
  })

  it('creates courses for several classes: defaults, every class chosen and unchosen, the refusal kept in the dialog, a partial failure on the list', async () => {
    mounted = await mountPage()
    await button(mounted, 'Créer des cours pour plusieurs classes').trigger('click')
    await flushPromises()
    const dialog = () => mounted!.get('form[role="dialog"]')
    const value = (label: string) =>
      (dialog().findAll('label.field').find((field) => field.get('.field__label').text() === label)!.find('select, input').element as HTMLInputElement).value
    const checked = () => dialog().findAll('input[type="checkbox"]').map((box) => (box.element as HTMLInputElement).checked)
    expect([value('Matière'), value('Enseignant'), value('Coefficient'), value('Minutes par semaine'), checked()]).toEqual(['s1', '', '1', '60', [false, false, false]])

    await button(mounted, 'Tout sélectionner').trigger('click')
    expect([checked(), button(mounted, 'Tout désélectionner').exists()]).toEqual([[true, true, true], true])
    await button(mounted, 'Tout désélectionner').trigger('click')
    expect(checked()).toEqual([false, false, false])

    // No class: the core refuses and the dialog says why, keeping what was chosen.
    vi.mocked(teachingApi.bulkCreateCourses).mockRejectedValueOnce(
      new CoreError({ message: 'Sélectionnez au moins une classe.', code: 'invalid_form', status: 422, details: null }),
    )
    await dialog().trigger('submit')
    await flushPromises()
    expect(dialog().get('[role="alert"]').text()).toBe('Action non terminéeSélectionnez au moins une classe.')

    const boxes = dialog().findAll('input[type="checkbox"]')
    await boxes[0].setValue(true)
    await boxes[2].setValue(true)
    const message = '1 cours créé, 1 échec. 5e A\u00a0: Le coefficient doit être strictement positif.'
    vi.mocked(teachingApi.bulkCreateCourses).mockResolvedValueOnce({ created: 1, failed: 1, message })
    const reads = vi.mocked(listsApi.page).mock.calls.length
    await dialog().trigger('submit')
    await flushPromises()
    expect({
      sent: vi.mocked(teachingApi.bulkCreateCourses).mock.lastCall,
      dialog: mounted.find('form[role="dialog"]').exists(),
      notice: mounted.get('.list-notice').text(),
      reread: vi.mocked(listsApi.page).mock.calls.length - reads,
    }).toEqual({
      sent: [{ subjectId: 's1', teacherId: '', coefficient: 1, weeklyMinutes: 60, classIds: ['k1', 'k3'] }],
      dialog: false,
      notice: message,
      reread: 1,
    })
  })

  it.each([
    { post: 'that may not export', options: { allowed: false, detailed: false }, menu: false },
    { post: 'that may export', options: { allowed: true, detailed: true }, menu: true },
  ])('offers the export menu to a post $post, as the core answers once for the list', async ({ options, menu }) => {
    mounted = await mountPage(options)
    await mounted.findAll('select')[0].setValue('k2')
    await flushPromises()
    expect([vi.mocked(listsApi.exportOptions).mock.calls, mounted.findAll('button').some((entry) => entry.text() === 'Exporter')]).toEqual([
      [['courses.list']],
      menu,
    ])
  })

  it('exports every row of the search and filters shown, as the file the core builds', async () => {
    mounted = await mountPage({ allowed: true, detailed: true })
    vi.useFakeTimers()
    await mounted.get('input[type="search"]').setValue('math')
    vi.advanceTimersByTime(250)
    vi.useRealTimers()
    await mounted.findAll('select')[1].setValue('s1')
    await flushPromises()
    vi.mocked(listsApi.exportFile).mockResolvedValue({
      id: 'f1', name: 'cours-2027-03-31.xlsx', contentType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', url: '/local/files/f1',
    })
    await button(mounted, 'Exporter').trigger('click')
    const items = () => mounted!.findAll('[role^="menuitem"]')
    await items().find((item) => item.text() === 'Données complètes')!.trigger('click')
    await items().find((item) => item.text().startsWith('Excel'))!.trigger('click')
    await flushPromises()
    expect([vi.mocked(listsApi.exportFile).mock.calls, vi.mocked(downloadFile).mock.calls]).toEqual([
      [['courses.list', { search: 'math', filters: { classId: '', subjectId: 's1' }, detailed: true, format: 'xlsx' }]],
      [['/local/files/f1', 'cours-2027-03-31.xlsx']],
    ])
  })
})
