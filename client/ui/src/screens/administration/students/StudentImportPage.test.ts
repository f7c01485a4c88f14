import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { type ImportOptions, type ImportOutcome, type ImportPreview, type PreviewRow, studentImportApi } from '../../../api/studentImport'
import { CoreError } from '../../../core/client'
import { feedback, resetFeedbackForTest } from '../../../feedback/feedback'
import { downloadFile } from '../../../output/download'
import StudentImportPage from './StudentImportPage.vue'

vi.mock('../../../api/studentImport', () => ({
  studentImportApi: { options: vi.fn(), template: vi.fn(), read: vi.fn(), validate: vi.fn(), run: vi.fn() },
}))
vi.mock('../../../output/download', () => ({ downloadFile: vi.fn() }))

const options: ImportOptions = {
  canImport: true,
  classes: ['6ème A', '5ème B'],
  maxFileBytes: 1_000,
  fileTooLargeMessage: 'Le fichier dépasse 20\u00a0Mo\u00a0: allégez-le.',
}

const blank = { birthPlace: '', guardianRelationship: '', guardianLastName: '', guardianFirstName: '', guardianPhone: '' }
const row = (fields: Partial<PreviewRow> & { line: number }): PreviewRow => ({
  lastName: '',
  firstName: '',
  gender: '',
  birthDate: '',
  matricule: '',
  className: '',
  enrollmentType: 'registration',
  issues: [],
  ...blank,
  ...fields,
})

const ready = row({
  line: 2,
  lastName: 'AGOSSOU',
  firstName: 'Koffi',
  gender: 'male',
  birthDate: '2013-09-05',
  matricule: 'MAT-01',
  className: '6ème A',
  enrollmentType: 're_registration',
  guardianLastName: 'AGOSSOU',
  guardianFirstName: 'Rachida',
  guardianPhone: '97 00 00 01',
})
const other = row({ line: 3, lastName: 'BOCOVO', firstName: 'Sènan', gender: 'other', className: '5ème B', guardianPhone: '96 00 00 02' })
const toCorrect = row({
  line: 4,
  lastName: 'DOSSA',
  className: '3ème Z',
  issues: ['Prénom manquant.', 'Classe «\u00a03ème Z\u00a0» introuvable dans l’année en cours.'],
})
const threeRows: ImportPreview = { rows: [ready, other, toCorrect], detected: 3, ready: 2, toCorrect: 1 }

let mounted: VueWrapper | null = null
let router: Router

async function mountPage(answers: Partial<ImportOptions> = {}) {
  setActivePinia(createPinia())
  vi.mocked(studentImportApi.options).mockResolvedValue({ ...options, ...answers })
  router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }] })
  await router.push('/app/administration/students/import')
  mounted = mount(StudentImportPage, { global: { plugins: [router] }, attachTo: document.body })
  await flushPromises()
  return mounted
}

/** Chooses `file` in the page's file chooser. */
async function choose(wrapper: VueWrapper, file: File) {
  const input = wrapper.get('input[type="file"]')
  Object.defineProperty(input.element, 'files', { value: [file], configurable: true })
  await input.trigger('change')
  await flushPromises()
  // The file is read by a FileReader, on the event loop's next turns.
  await vi.waitFor(() => expect(wrapper.find('[role="status"]').exists()).toBe(false))
  await flushPromises()
}

const workbook = (size = 10) => new File([new Uint8Array(size).fill(65)], 'eleves.xlsx')
const importButton = (wrapper: VueWrapper) => wrapper.get('footer button')
const tableText = (wrapper: VueWrapper) =>
  wrapper.findAll('tbody tr').map((tr) => tr.findAll('td').map((td) => td.text().replace(/[ \t\n]+/g, ' ')).join(' | '))
const doneSteps = (wrapper: VueWrapper) => wrapper.findAll('.import-step').map((step) => step.classes('import-step--done'))

describe('StudentImportPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it('reads the chosen file as base64 and shows the checked preview with its counts, rows and statuses', async () => {
    const wrapper = await mountPage()
    expect(importButton(wrapper).text()).toBe('Importer les élèves')
    expect(importButton(wrapper).attributes('disabled')).toBeDefined()
    expect(doneSteps(wrapper)).toEqual([false, false, false])
    expect(wrapper.get('label').text()).toBe('Sélectionner le canevas rempli (.xlsx ou .csv)')

    vi.mocked(studentImportApi.read).mockResolvedValue(threeRows)
    await choose(wrapper, new File(['Nom;Prénom'], 'eleves.csv'))
    expect(vi.mocked(studentImportApi.read).mock.calls).toEqual([['eleves.csv', btoa(unescape(encodeURIComponent('Nom;Prénom')))]])

    expect(wrapper.get('label').text()).toBe('eleves.csv')
    expect(wrapper.get('[aria-label="Aperçu"]').findAll('li').map((li) => li.text())).toEqual([
      '3 ligne(s) détectée(s)',
      '2 prête(s)',
      '1 à corriger',
    ])
    expect(wrapper.findAll('th').map((th) => th.text())).toEqual([
      'Ligne', 'Élève', 'Sexe', 'Naissance', 'Matricule', 'Classe', 'Type', 'Responsable', 'Statut',
    ])
    expect(tableText(wrapper)).toEqual([
      '2 | AGOSSOU Koffi | M | 05/09/2013 | MAT-01 | 6ème A | Ancien | AGOSSOU Rachida · 97 00 00 01 | Prête',
      '3 | BOCOVO Sènan | Autre | — | — | 5ème B | Nouveau | 96 00 00 02 | Prête',
      '4 | DOSSA | — | — | — | 3ème Z | Nouveau | — | À corrigerPrénom manquant.Classe «\u00a03ème Z\u00a0» introuvable dans l’année en cours.',
    ])
    expect(doneSteps(wrapper)).toEqual([true, true, false])
    expect(importButton(wrapper).text()).toBe('Importer 2 élève(s)')
    expect(importButton(wrapper).attributes('disabled')).toBeUndefined()
  })

  it.each([
    { case: 'a post that may not create pupils', answers: { canImport: false }, preview: threeRows, label: 'Importer 2 élève(s)' },
    { case: 'no ready row', answers: {}, preview: { rows: [toCorrect], detected: 1, ready: 0, toCorrect: 1 }, label: 'Importer les élèves' },
  ])('keeps the import disabled for $case', async ({ answers, preview, label }) => {
    const wrapper = await mountPage(answers)
    vi.mocked(studentImportApi.read).mockResolvedValue(preview)
    await choose(wrapper, workbook())
    expect(importButton(wrapper).text()).toBe(label)
    expect(importButton(wrapper).attributes('disabled')).toBeDefined()
  })

  it('refuses a file larger than the reader takes without sending it, and shows the reader’s refusal in place of the preview', async () => {
    const wrapper = await mountPage()
    await choose(wrapper, workbook(1_001))
    expect(studentImportApi.read).not.toHaveBeenCalled()
    expect(wrapper.get('[role="alert"]').text()).toBe(`Import impossible${options.fileTooLargeMessage}`)

    vi.mocked(studentImportApi.read).mockResolvedValueOnce(threeRows)
    await choose(wrapper, workbook())
    expect(wrapper.find('[role="alert"]').exists()).toBe(false)
    expect(tableText(wrapper)).toHaveLength(3)

    const unreadable = new CoreError({ message: 'Le fichier est illisible.', code: 'invalid', status: 0, details: null })
    vi.mocked(studentImportApi.read).mockRejectedValueOnce(unreadable)
    await choose(wrapper, workbook())
    expect(wrapper.get('[role="alert"]').text()).toBe('Import impossibleLe fichier est illisible.')
    expect(wrapper.find('table').exists()).toBe(false)
  })

  it('shows the progress while importing, then the notice, the refusals and the rows left', async () => {
    const wrapper = await mountPage()
    vi.mocked(studentImportApi.read).mockResolvedValue(threeRows)
    await choose(wrapper, workbook())
    let answer: (outcome: ImportOutcome) => void = () => {}
    vi.mocked(studentImportApi.run).mockReturnValue(new Promise((resolve) => (answer = resolve)))

    await importButton(wrapper).trigger('click')
    expect(vi.mocked(studentImportApi.run).mock.calls).toEqual([[threeRows.rows]])
    expect(importButton(wrapper).text()).toBe('Importation…')
    expect(importButton(wrapper).attributes('disabled')).toBeDefined()
    expect(wrapper.get('.import-progress').text()).toBe('0 / 2')
    window.dispatchEvent(new CustomEvent('vantrel:student-import-progress', { detail: { done: 1, total: 2 } }))
    await flushPromises()
    expect(wrapper.get('.import-progress').text()).toBe('1 / 2')

    const refused = { ...other, issues: [] }
    answer({
      created: 1,
      notice: '1 élève importé.',
      failures: ['Ligne 3 · BOCOVO Sènan\u00a0: Le matricule est déjà utilisé.'],
      preview: { rows: [refused, toCorrect], detected: 2, ready: 1, toCorrect: 1 },
      done: false,
    })
    await flushPromises()
    expect(feedback.toasts.map((toast) => [toast.title, toast.tone])).toEqual([['1 élève importé.', 'success']])
    expect(wrapper.find('.import-progress').exists()).toBe(false)
    const refusals = wrapper.get('[aria-label="1 ligne(s) refusée(s) par le registre"]')
    expect(refusals.text()).toBe('1 ligne(s) refusée(s) par le registreLigne 3 · BOCOVO Sènan\u00a0: Le matricule est déjà utilisé.')
    expect(tableText(wrapper).map((text) => text.split(' | ')[0])).toEqual(['3', '4'])
    expect(router.currentRoute.value.path).toBe('/app/administration/students/import')
  })

  it('opens the register when every row was imported', async () => {
    const wrapper = await mountPage()
    vi.mocked(studentImportApi.read).mockResolvedValue({ rows: [ready], detected: 1, ready: 1, toCorrect: 0 })
    await choose(wrapper, workbook())
    expect(doneSteps(wrapper)).toEqual([true, true, true])
    vi.mocked(studentImportApi.run).mockResolvedValue({
      created: 1,
      notice: '1 élève importé.',
      failures: [],
      preview: { rows: [], detected: 0, ready: 0, toCorrect: 0 },
      done: true,
    })
    await importButton(wrapper).trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/app/administration/students')
    expect(feedback.toasts.map((toast) => toast.title)).toEqual(['1 élève importé.'])
  })

  it('downloads the template the core built, and shows a failure to build it under "Import impossible"', async () => {
    const wrapper = await mountPage()
    const button = wrapper.get('.page-header button')
    let built: (file: { id: string; name: string; contentType: string; url: string }) => void = () => {}
    vi.mocked(studentImportApi.template).mockReturnValueOnce(new Promise((resolve) => (built = resolve)))
    await button.trigger('click')
    expect(button.text()).toBe('Préparation…')
    built({ id: 'f1', name: 'Canevas_import_eleves.xlsx', contentType: 'application/vnd.ms-excel', url: '/local/files/f1' })
    await flushPromises()
    expect(vi.mocked(downloadFile).mock.calls).toEqual([['/local/files/f1', 'Canevas_import_eleves.xlsx']])
    expect(button.text()).toBe('Télécharger le canevas Excel')
    expect(doneSteps(wrapper)).toEqual([true, false, false])

    vi.mocked(studentImportApi.template).mockRejectedValueOnce(new CoreError({ message: 'Écriture impossible.', code: 'x', status: 0, details: null }))
    await button.trigger('click')
    await flushPromises()
    expect(wrapper.get('[role="alert"]').text()).toBe('Import impossibleÉcriture impossible.')
  })

  it('counts the active classes in the side panel and warns when there is none', async () => {
    const wrapper = await mountPage({ classes: [] })
    const panel = wrapper.get('[aria-labelledby]')
    expect(panel.text()).toContain('Classes actives0')
    expect(panel.get('[role="note"]').text()).toBe('Aucune classe active\u00a0: créez d’abord vos classes dans Administration.')
  })
})
