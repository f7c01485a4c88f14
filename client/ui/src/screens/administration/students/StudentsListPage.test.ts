import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { listsApi } from '../../../api/lists'
import { screensApi } from '../../../api/screens'
import { type StudentRow, studentsApi } from '../../../api/students'
import type { ActionDefinition, ResourceListSpecification } from '../../../components/generic/types'
import { resetFeedbackForTest } from '../../../feedback/feedback'
import StudentsListPage from './StudentsListPage.vue'

vi.mock('../../../api/screens', () => ({ screensApi: { specification: vi.fn(), actions: vi.fn(), abilities: vi.fn() } }))
vi.mock('../../../api/lists', () => ({ listsApi: { page: vi.fn(), exportOptions: vi.fn(), exportFile: vi.fn() } }))
vi.mock('../../../api/students', () => ({
  studentsApi: { classChoices: vi.fn(), confirmations: vi.fn(), delete: vi.fn(), archive: vi.fn() },
}))

// STU-001 as the core declares it.
const declaration: ResourceListSpecification = {
  screenId: 'STU-001',
  route: '/app/administration/students',
  shell: 'workspace',
  pattern: 'resource-list',
  variant: 'standard-table',
  dataPort: 'students.list',
  states: ['loading', 'ready', 'empty', 'error'],
  header: { eyebrow: 'Administration scolaire', title: 'Élèves', description: '' },
  search: { placeholder: 'Rechercher un élève, un matricule…' },
  filters: [{ key: 'classId', label: 'Classe', kind: 'select', options: [{ label: 'Toutes les classes', value: '' }] }],
  table: {
    selectable: true,
    personRows: true,
    columns: [
      { key: 'full_name', label: 'Élève', cell: 'person', align: 'left' },
      { key: 'status', label: 'Statut', cell: 'status', align: 'left' },
    ],
  },
  pagination: { pageSize: 20 },
  actions: { primary: 'student.create', secondary: 'student.import', bulk: ['student.archive'], row: { view: 'student.open' } },
}

const queued = { effect: 'modal', offline: 'queued', audit: 'required', sync: 'outbox', tone: 'secondary', icon: 'eye' } as const
const catalog: ActionDefinition[] = [
  { actionId: 'student.create', label: 'Nouvel élève', ariaLabel: 'Créer un élève', permissions: [], ...queued },
  { actionId: 'student.import', label: 'Importer des élèves', ariaLabel: 'Importer des élèves', permissions: [], ...queued },
  { actionId: 'student.open', label: 'Voir l’élève', ariaLabel: 'Voir le dossier', permissions: [], ...queued },
  { actionId: 'student.archive', label: 'Archiver les élèves', ariaLabel: 'Archiver les élèves sélectionnés', permissions: [], ...queued },
]

const pupil = (id: string, name: string): StudentRow =>
  ({ id, full_name: name, status: 'active', status_label: 'Actif', matricule_label: 'Sans matricule', photo_storage_key: null }) as StudentRow

async function mountPage(roleKey: string, allowed: (actionId: string) => boolean) {
  setActivePinia(createPinia())
  vi.mocked(screensApi.specification).mockResolvedValue(declaration)
  vi.mocked(screensApi.actions).mockResolvedValue(catalog.map((action) => ({ ...action, allowed: allowed(action.actionId) })))
  vi.mocked(screensApi.abilities).mockResolvedValue({ changeYears: false, changeSchoolSettings: false, archivePosts: false, manageHolidaySessions: false, exportLists: false, readFinance: false, assignOptionalFees: false, correctEnrollmentTypes: false, deleteStudents: roleKey === 'direction' })
  vi.mocked(listsApi.exportOptions).mockResolvedValue({ allowed: false, detailed: false })
  vi.mocked(studentsApi.classChoices).mockResolvedValue([])
  const rows = [pupil('a', 'AGOSSOU Koffi'), pupil('b', 'BOCOVO Sènan')]
  vi.mocked(listsApi.page).mockResolvedValue({ rows, total: 2, page: 1, pageCount: 1, pageSize: 20, rangeText: '' })
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }] })
  await router.push('/app/administration/students')
  const wrapper = mount(StudentsListPage, { global: { plugins: [router] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const buttonsNamed = (wrapper: VueWrapper, name: string) => wrapper.findAll('button').filter((button) => button.text() === name)

describe('StudentsListPage', () => {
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
    { post: 'the Direction', roleKey: 'direction', archives: true, imports: true, buttons: ['Archiver', 'Supprimer définitivement'] },
    { post: 'a secretariat that may archive', roleKey: 'secretariat', archives: true, imports: true, buttons: ['Archiver'] },
    { post: 'a post that may neither archive nor import', roleKey: 'secretariat', archives: false, imports: false, buttons: [] },
  ])('with a selection, offers $post the buttons $buttons; the import when allowed', async ({ roleKey, archives, imports, buttons }) => {
    const wrapper = await mountPage(roleKey, (id) => (id === 'student.archive' ? archives : id === 'student.import' ? imports : true))
    mounted = wrapper
    expect(buttonsNamed(wrapper, 'Importer des élèves')).toHaveLength(imports ? 1 : 0)
    expect(wrapper.find('[aria-label="Élèves sélectionnés"]').exists()).toBe(false)
    await wrapper.get('input[aria-label="Sélectionner AGOSSOU Koffi"]').setValue(true)
    const bar = wrapper.get('[aria-label="Élèves sélectionnés"]')
    expect(bar.text()).toContain('1 élève sélectionné')
    expect(bar.findAll('button').map((button) => button.text())).toEqual(buttons)
  })

  it('keeps the deletion open on its refusals, tries again only the refused pupils, then closes', async () => {
    const wrapper = await mountPage('direction', () => true)
    mounted = wrapper
    vi.mocked(studentsApi.confirmations).mockResolvedValue({
      archive: { title: '', message: '', confirm: '' },
      delete: { title: 'Supprimer définitivement ?', message: '2 dossiers sélectionnés.' },
    })
    vi.mocked(studentsApi.delete)
      .mockResolvedValueOnce({ deleted: ['a'], refused: 1, messages: ['x'], message: '1 supprimé(s) · 1 refusé(s) : x' })
      .mockResolvedValueOnce({ deleted: ['b'], refused: 0, messages: [], message: '' })
    await wrapper.get('input[aria-label="Sélectionner tous les élèves affichés"]').setValue(true)
    await buttonsNamed(wrapper, 'Supprimer définitivement')[0]!.trigger('click')
    await flushPromises()
    const dialog = () => wrapper.find('[role="dialog"]')
    expect(dialog().text()).toContain('2 dossiers sélectionnés.')
    await dialog().trigger('submit')
    await flushPromises()
    expect(dialog().get('[role="alert"]').text()).toContain('1 supprimé(s) · 1 refusé(s) : x')
    await dialog().trigger('submit')
    await flushPromises()
    expect(vi.mocked(studentsApi.delete).mock.calls).toEqual([[['a', 'b']], [['b']]])
    expect(dialog().exists()).toBe(false)
  })
})
