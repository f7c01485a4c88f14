import { flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { type ImportOutcome, type ImportPreview, type PreviewRow, studentImportApi } from '../api/studentImport'
import { useStudentImportStore } from './studentImport'

vi.mock('../api/studentImport', () => ({
  studentImportApi: { options: vi.fn(), template: vi.fn(), read: vi.fn(), validate: vi.fn(), run: vi.fn() },
}))

const row = (line: number, issues: string[] = []): PreviewRow => ({
  line,
  lastName: `NOM${line}`,
  firstName: 'Prénom',
  gender: '',
  birthDate: '',
  birthPlace: '',
  matricule: '',
  className: '6ème A',
  enrollmentType: 'registration',
  guardianLastName: '',
  guardianFirstName: '',
  guardianRelationship: '',
  guardianPhone: '',
  issues,
})
const previewOf = (...rows: PreviewRow[]): ImportPreview => ({
  rows,
  detected: rows.length,
  ready: rows.filter((candidate) => candidate.issues.length === 0).length,
  toCorrect: rows.filter((candidate) => candidate.issues.length > 0).length,
})
const missingClass = ['Classe «\u00a06ème A\u00a0» introuvable dans l’année en cours.']

async function storeWith(preview: ImportPreview) {
  const store = useStudentImportStore()
  await store.open()
  vi.mocked(studentImportApi.read).mockResolvedValueOnce(preview)
  await store.readFile(new File(['x'], 'eleves.csv'))
  return store
}

describe('the pupils import store', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.clearAllMocks()
    vi.mocked(studentImportApi.options).mockResolvedValue({ canImport: true, classes: ['6ème A'], maxFileBytes: 100, fileTooLargeMessage: '' })
  })

  it('drops a check of the rows answered after another file was read', async () => {
    const store = await storeWith(previewOf(row(2, missingClass)))
    let checked: (preview: ImportPreview) => void = () => {}
    vi.mocked(studentImportApi.validate).mockReturnValueOnce(new Promise((resolve) => (checked = resolve)))
    const checking = store.validate()
    vi.mocked(studentImportApi.read).mockResolvedValueOnce(previewOf(row(7)))
    await store.readFile(new File(['y'], 'autre.csv'))
    checked(previewOf(row(2)))
    await checking
    expect(store.preview?.rows.map((shown) => shown.line)).toEqual([7])
  })

  it('on an announced change reads the classes and checks the rows again, but not while an import runs', async () => {
    const store = await storeWith(previewOf(row(2), row(3, missingClass)))
    const stop = store.followImport()
    try {
      vi.mocked(studentImportApi.validate).mockResolvedValueOnce(previewOf(row(2), row(3)))
      window.dispatchEvent(new CustomEvent('vantrel:data-changed', { detail: { scope: 'classes' } }))
      await flushPromises()
      expect(studentImportApi.options).toHaveBeenCalledTimes(2)
      expect(store.preview?.ready).toBe(2)

      let finished: (outcome: ImportOutcome) => void = () => {}
      vi.mocked(studentImportApi.run).mockReturnValueOnce(new Promise((resolve) => (finished = resolve)))
      const running = store.run()
      window.dispatchEvent(new CustomEvent('vantrel:data-changed', { detail: { scope: 'students' } }))
      await flushPromises()
      expect(studentImportApi.validate).toHaveBeenCalledTimes(1)
      finished({ created: 2, notice: '2 élèves importés.', failures: [], preview: previewOf(), done: true })
      expect((await running)?.done).toBe(true)
      expect(store.preview?.rows).toEqual([])
    } finally {
      stop()
    }
  })
})
