import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { classesApi, type ClassRecord, type ClassWorkspace } from '../../../api/classes'
import { screensApi } from '../../../api/screens'
import type { ActionDefinition, RecordTabsSpecification } from '../../../components/generic/types'
import { studentsApi } from '../../../api/students'
import { answerDialog, feedback, resetFeedbackForTest } from '../../../feedback/feedback'
import ClassRecordPage from './ClassRecordPage.vue'

vi.mock('../../../api/screens', () => ({ screensApi: { specification: vi.fn(), actions: vi.fn() } }))
vi.mock('../../../api/classes', () => ({
  classesApi: { workspace: vi.fn(), exportTab: vi.fn() },
  programsApi: {},
}))
vi.mock('../../../api/students', () => ({ studentsApi: { withdrawEnrollment: vi.fn() } }))

// CLA-010 as the core declares it.
const tab = (screenId: string, key: string, path: string, label: string, actions: string[]) => ({
  screenId,
  key,
  path,
  label,
  icon: 'eye',
  description: '',
  actions,
})
const declaration: RecordTabsSpecification = {
  screenId: 'CLA-010',
  route: '/app/administration/classes/:id',
  shell: 'record',
  pattern: 'record-tabs',
  variant: 'class-record',
  dataPort: 'classes.workspace',
  states: ['loading', 'ready', 'empty', 'error', 'offline', 'access-denied'],
  header: { eyebrow: 'Administration scolaire', title: 'Fiche classe', description: '' },
  entityLabel: 'classe',
  navigationLabel: 'Sections de la fiche classe',
  backLabel: 'Retour aux classes',
  tabs: [
    tab('CLA-010', 'overview', '', 'Vue d’ensemble', ['class.edit']),
    tab('CLA-011', 'students', 'students', 'Élèves', ['class.student.assign', 'class.students.export']),
    tab('CLA-012', 'courses', 'courses', 'Enseignement', ['class.course.create']),
    tab('CLA-014', 'results', 'results', 'Résultats', ['class.results.open-bulletins', 'class.results.export']),
  ],
}
const local = { offline: 'local', audit: 'none', sync: 'none', tone: 'secondary', effect: 'navigation' } as const
const catalog: ActionDefinition[] = [
  { actionId: 'class.edit', label: 'Modifier la classe', ariaLabel: 'Modifier la classe', icon: 'pen', permissions: [], ...local, effect: 'modal' },
  { actionId: 'class.student.assign', label: 'Ajouter un élève', ariaLabel: 'Ajouter un élève', icon: 'plus', permissions: [], ...local, effect: 'modal' },
  { actionId: 'class.students.export', label: 'Exporter', busyLabel: 'Export…', ariaLabel: 'Exporter les élèves', icon: 'upload', permissions: [], ...local, effect: 'export' },
  { actionId: 'class.results.open-bulletins', label: 'Ouvrir les bulletins', ariaLabel: 'Ouvrir les bulletins', icon: 'file-text', permissions: [], ...local },
]

const record = (fields: Partial<ClassRecord> = {}): ClassRecord => ({
  id: 'c1',
  name: '6e A',
  cycle: 'Secondaire',
  level: '6e',
  capacity: 40,
  status: 'active',
  teacher_name: null,
  room_name: null,
  student_count: 2,
  tuition_amount: 90000,
  grading_profile_id: 'p2',
  program_id: null,
  program_name: null,
  group_kind: 'class',
  starts_on: null,
  ends_on: null,
  is_secondary: true,
  occupancy: 5,
  school_id: 's1',
  school_year_id: 'y1',
  year_name: '2026 – 2027',
  teacher_id: null,
  room_id: null,
  girls: 1,
  boys: 1,
  course_count: 3,
  weekly_minutes: 390,
  expected_amount: 180000,
  paid_amount: 45000,
  adjustment_amount: 0,
  attendance_rate: null,
  class_average: null,
  bulletin_count: 0,
  ...fields,
})

const course = (id: string, subject: string, minutes: number, progress: number | null) => ({
  id,
  class_id: 'c1',
  class_name: '6e A',
  subject_id: `s-${id}`,
  subject_name: subject,
  teacher_id: null,
  teacher_name: null,
  teacher_matricule: null,
  coefficient: 2,
  weekly_minutes: minutes,
  progress,
  status: 'active',
})

const workspace = (fields: Partial<ClassRecord> = {}): ClassWorkspace => ({
  record: record(fields),
  students: [
    { id: 'st1', enrollment_id: 'e1', full_name: 'KOFFI Élodie', matricule: 'M-001', gender: 'F', guardian_phone: '+229 97 00 00 01', guardian_name: 'KOFFI Jean', status: 'active' },
    { id: 'st2', enrollment_id: 'e2', full_name: 'DOSSOU Ayao', matricule: null, gender: '', guardian_phone: null, guardian_name: null, status: 'active' },
  ],
  courses: [course('k1', 'Mathématiques', 240, 50), course('k2', 'Anglais', 90, null), course('k3', 'Dessin', 0, null)],
  results: [],
})

async function mountPage(tabPath: string, file: ClassWorkspace = workspace(), allowAll = true) {
  vi.mocked(screensApi.specification).mockResolvedValue(declaration)
  if (allowAll) vi.mocked(screensApi.actions).mockResolvedValue(catalog.map((action) => ({ ...action, allowed: true })))
  vi.mocked(classesApi.workspace).mockResolvedValue(file)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/app/administration/classes/:id/:tab?', component: defineComponent({ template: '<div />' }) },
      { path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) },
    ],
  })
  await router.push(`/app/administration/classes/c1${tabPath ? `/${tabPath}` : ''}`)
  const wrapper = mount(ClassRecordPage, { props: { tab: tabPath }, global: { plugins: [createPinia(), router] }, attachTo: document.body })
  await flushPromises()
  return { wrapper, router }
}

const tableCells = (wrapper: VueWrapper) =>
  wrapper.findAll('tbody tr').map((row) => row.findAll('td').map((cell) => cell.text()))
const buttonNamed = (wrapper: VueWrapper, name: string) =>
  wrapper.findAll('button').filter((button) => button.attributes('aria-label') === name || button.text() === name)

describe('ClassRecordPage', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it.each([
    {
      kind: 'secondary class without main teacher',
      fields: {},
      facts: ['Effectif2 élèves', 'Professeur principalNon affecté', 'Capacité40 places'],
    },
    {
      kind: 'primary class without capacity',
      fields: { cycle: 'Primaire', level: 'CM2', name: 'CM2 B', is_secondary: false, capacity: null, student_count: 1 },
      facts: ['Effectif1 élève', 'CapacitéNon définie'],
    },
  ])('heads the file of a $kind with its identity and facts', async ({ fields, facts }) => {
    const { wrapper } = await mountPage('', workspace(fields))
    mounted = wrapper
    const current = record(fields)
    expect({
      kicker: wrapper.get('.identity .eyebrow').text(),
      title: wrapper.get('h1').text(),
      meta: wrapper.get('.identity__text p.muted').text(),
      facts: wrapper.findAll('.fact').map((fact) => fact.text()),
    }).toEqual({
      kicker: 'Fiche classe',
      title: current.name,
      meta: `${current.cycle} · ${current.level} · Année 2026 – 2027`,
      facts,
    })
  })

  it('overview: recovery, attendance and weekly volume as read from the class', async () => {
    const { wrapper } = await mountPage('')
    mounted = wrapper
    expect(wrapper.findAll('section[aria-labelledby]').map((block) => block.text())).toEqual([
      'PrésenceNon disponibleTaux de présence de la classe.',
      'Recouvrement25\u00a0%45\u202f000 F encaissés sur 180\u202f000 F',
      'OrganisationNiveau6eCycleSecondaireCapacité40 places',
      'EncadrementProfesseur principalNon affectéMatièreNon renseignéeCours3Volume hebdomadaire6\u00a0h\u00a030',
    ])
  })

  it('tells when the class is not in the year', async () => {
    const { wrapper } = await mountPage('', { record: null, students: [], courses: [], results: [] })
    mounted = wrapper
    expect(wrapper.get('[role="alert"]').text()).toBe(
      'Fiche indisponibleCette classe n’existe pas dans l’année scolaire active. Retour aux classes',
    )
  })

  it('students: filters its table by the search, accents and case aside, and offers adding and removing pupils', async () => {
    const { wrapper } = await mountPage('students')
    mounted = wrapper
    expect(tableCells(wrapper)).toEqual([
      ['KOFFI ÉlodieM-001', 'Féminin', '+229 97 00 00 01', 'En cours', 'Retirer'],
      ['DOSSOU AyaoSans matricule', 'Non renseigné', 'Non renseigné', 'En cours', 'Retirer'],
    ])
    await wrapper.get('input[type="search"]').setValue('elodie')
    expect(tableCells(wrapper).map((row) => row[0])).toEqual(['KOFFI ÉlodieM-001'])
    await wrapper.get('input[type="search"]').setValue('zz')
    expect(wrapper.get('[role="status"]').text()).toBe('Aucune ligne ne correspond à la recherche.')
    expect([buttonNamed(wrapper, 'Ajouter un élève').length, buttonNamed(wrapper, 'Exporter les élèves').length]).toEqual([1, 1])
  })

  it.each([
    { answer: false, withdrawn: [] },
    { answer: true, withdrawn: [['e1', '', 'Retrait de la classe']] },
  ])('removing a pupil withdraws his enrollment only once confirmed ($answer)', async ({ answer, withdrawn }) => {
    vi.mocked(studentsApi.withdrawEnrollment).mockResolvedValue(undefined)
    const { wrapper } = await mountPage('students')
    mounted = wrapper
    await buttonNamed(wrapper, 'Retirer KOFFI Élodie de la classe')[0]!.trigger('click')
    expect(feedback.dialog?.title).toBe('Retirer KOFFI Élodie\u00a0?')
    answerDialog(answer)
    await flushPromises()
    expect(vi.mocked(studentsApi.withdrawEnrollment).mock.calls).toEqual(withdrawn)
  })

  it('offers no removal without the right to change enrollments', async () => {
    vi.mocked(screensApi.actions).mockResolvedValue(
      catalog.map((action) => ({ ...action, allowed: action.actionId !== 'class.student.assign' })),
    )
    const { wrapper } = await mountPage('students', workspace(), false)
    mounted = wrapper
    expect(tableCells(wrapper)[0]).toEqual(['KOFFI ÉlodieM-001', 'Féminin', '+229 97 00 00 01', 'En cours'])
    expect(buttonNamed(wrapper, 'Ajouter un élève')).toHaveLength(0)
  })

  it('courses: volumes in hours and minutes, progress when the course has chapters', async () => {
    const { wrapper } = await mountPage('courses')
    mounted = wrapper
    expect(tableCells(wrapper)).toEqual([
      ['Mathématiques', 'Non affecté', '2', '4\u00a0h', '50\u00a0%'],
      ['Anglais', 'Non affecté', '2', '1\u00a0h\u00a030', 'Non renseignée'],
      ['Dessin', 'Non affecté', '2', 'Non renseigné', 'Non renseignée'],
    ])
  })

  it('exports the students the search keeps to the file the core names', async () => {
    const { wrapper } = await mountPage('students')
    mounted = wrapper
    const saved: { name: string; href: string }[] = []
    const blobs: Blob[] = []
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      saved.push({ name: this.download, href: this.href })
    })
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob)
      return 'blob:export-1'
    })
    URL.revokeObjectURL = vi.fn()
    let answer: () => void = () => {}
    vi.mocked(classesApi.exportTab).mockReturnValue(
      new Promise((resolve) => {
        answer = () => resolve({ fileName: '6e A-students.csv', mimeType: 'text/csv;charset=utf-8', content: '\ufeff"Élève";"Matricule"\n' })
      }),
    )
    await wrapper.get('input[type="search"]').setValue('koffi')
    await buttonNamed(wrapper, 'Exporter les élèves')[0].trigger('click')
    expect(buttonNamed(wrapper, 'Exporter les élèves')[0].text()).toBe('Export…')
    answer()
    await flushPromises()
    expect({
      asked: vi.mocked(classesApi.exportTab).mock.calls,
      saved,
      type: blobs[0].type,
      // The file keeps the byte-order mark the core put first.
      bytes: [...new Uint8Array(await blobs[0].arrayBuffer())].slice(0, 4),
      button: buttonNamed(wrapper, 'Exporter les élèves')[0].text(),
    }).toEqual({
      asked: [['c1', 'students', 'koffi']],
      saved: [{ name: '6e A-students.csv', href: 'blob:export-1' }],
      type: 'text/csv;charset=utf-8',
      bytes: [0xef, 0xbb, 0xbf, 0x22],
      button: 'Exporter',
    })
  })

  it('results: says none are computed, without a search over nothing, and opens the class’s bulletins', async () => {
    const { wrapper, router } = await mountPage('results')
    mounted = wrapper
    expect([wrapper.get('[role="status"]').text(), wrapper.find('input[type="search"]').exists()]).toEqual([
      'Aucun résultat calculé pour cette classe.',
      false,
    ])
    await buttonNamed(wrapper, 'Ouvrir les bulletins')[0].trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe('/app/pedagogy/bulletins/classes/c1')
  })
})
