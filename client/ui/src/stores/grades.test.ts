import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { type GradeSheet, type SheetEvaluation, type SheetStudent, gradesApi } from '../api/grades'
import { useGradesStore } from './grades'

vi.mock('../api/grades', () => ({ gradesApi: { workspace: vi.fn(), save: vi.fn(), submit: vi.fn() } }))

const evaluation = (id: string, status = 'open'): SheetEvaluation => ({
  id, title: id, evaluation_type_name: 'Devoir', scale: 20, coefficient: 1, position: 1, occurred_on: '2026-10-01',
  status, version: 1, entered_count: 0, missing_count: 0, average: null,
})

// Awa has a stored 12 in d1 (entry g1, version 3); Bio has nothing.
function sheet(courseId = 'maths', awaScore = 12, awaVersion = 3): GradeSheet {
  const pupil = (id: string, cells: SheetStudent['cells']): SheetStudent => ({ id, enrollment_id: `n-${id}`, matricule: '', full_name: id, cells, average: null })
  return {
    classes: [], courses: [], periods: [], yearId: 'y', classId: 'k', className: '6e A', courseId, courseName: 'Maths',
    periodId: 'p1', periodName: 'Trimestre 1', teacherName: null, locked: false,
    gradingProfile: { defaultScale: 20, absentPolicy: 'zero', roundingMode: 'nearest', decimalPlaces: 2, assessmentMode: 'numeric' } as GradeSheet['gradingProfile'],
    evaluations: [evaluation('d1'), evaluation('d2', 'reviewed')],
    students: [
      pupil('awa', [{ id: 'g1', evaluation_id: 'd1', student_id: 'awa', enrollment_id: 'n-awa', score: awaScore, entry_status: 'scored', note: null, version: awaVersion }]),
      pupil('bio', []),
    ],
    abilities: { canWrite: true, canReview: false },
  }
}

const typed = (score: number) => ({ entry_status: 'scored' as const, score, text: String(score), note: null })

describe('the grades store', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.clearAllMocks()
    vi.mocked(gradesApi.workspace).mockResolvedValue(sheet())
    vi.mocked(gradesApi.save).mockResolvedValue(undefined)
  })

  it('keeps a typed mark when the sheet is read again, and the entry it was typed over', async () => {
    const grades = useGradesStore()
    await grades.open({ courseId: 'maths' })
    grades.setCell('d1', 'awa', typed(15))
    // Another device saved a 13 meanwhile: the sheet comes back with version 4.
    vi.mocked(gradesApi.workspace).mockResolvedValue(sheet('maths', 13, 4))
    await grades.load()
    expect(grades.dirty).toBe(true)
    await grades.save()
    // The typed 15 goes with version 3, so the core refuses it instead of overwriting the 13;
    // the closed evaluation d2 is not sent.
    expect(vi.mocked(gradesApi.save).mock.calls[0]).toEqual([
      'p1',
      'maths',
      [
        { id: 'g1', evaluation_id: 'd1', student_id: 'awa', enrollment_id: 'n-awa', score: 15, entry_status: 'scored', note: null, version: 3 },
        { id: null, evaluation_id: 'd1', student_id: 'bio', enrollment_id: 'n-bio', score: null, entry_status: 'missing', note: null, version: 0 },
      ],
    ])
  })

  it('a refused save keeps every typed mark; a saved one drops them and says so', async () => {
    const grades = useGradesStore()
    await grades.open({ courseId: 'maths' })
    grades.setCell('d1', 'bio', typed(21))
    vi.mocked(gradesApi.save).mockRejectedValueOnce(new Error('La note doit être comprise entre 0 et 20.'))
    await expect(grades.save()).rejects.toThrow('La note doit être comprise entre 0 et 20.')
    expect([grades.dirty, grades.message]).toEqual([true, ''])
    grades.setCell('d1', 'bio', typed(19))
    await grades.save()
    expect([grades.dirty, grades.message]).toEqual([false, 'Notes enregistrées.'])
  })

  it('a mark typed while the save is on its way stays to be saved', async () => {
    const grades = useGradesStore()
    await grades.open({ courseId: 'maths' })
    grades.setCell('d1', 'bio', typed(10))
    let finish = () => {}
    vi.mocked(gradesApi.save).mockReturnValueOnce(new Promise((resolve) => (finish = () => resolve(undefined))))
    const saving = grades.save()
    grades.setCell('d1', 'awa', typed(9))
    finish()
    await saving
    expect(Object.keys(grades.drafts)).toEqual(['d1|awa'])
  })

  it('drops the typed marks only when another course or period is opened', async () => {
    const grades = useGradesStore()
    await grades.open({ classId: 'k', courseId: 'maths' })
    grades.setCell('d1', 'bio', typed(10))
    await grades.open({ classId: 'k', courseId: 'maths', periodId: 'p1' })
    expect(grades.dirty).toBe(true)
    vi.mocked(gradesApi.workspace).mockResolvedValue(sheet('french'))
    await grades.open({ classId: 'k', courseId: 'french', periodId: 'p1' })
    expect(grades.dirty).toBe(false)
  })

  it('sends to control after saving, and reads the sheet again', async () => {
    const grades = useGradesStore()
    await grades.open({ courseId: 'maths' })
    await grades.submit()
    expect([vi.mocked(gradesApi.save).mock.calls.length, vi.mocked(gradesApi.submit).mock.calls]).toEqual([1, [['p1', 'maths']]])
    expect(gradesApi.workspace).toHaveBeenCalledTimes(3)
  })
})
