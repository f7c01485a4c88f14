import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { listsApi } from '../api/lists'
import { studentsApi } from '../api/students'
import { useStudentsStore } from './students'

vi.mock('../api/lists', () => ({ listsApi: { page: vi.fn() } }))
vi.mock('../api/students', () => ({ studentsApi: { delete: vi.fn(), archive: vi.fn() } }))

const emptyPage = { rows: [], total: 0, page: 1, pageCount: 1, pageSize: 20, rangeText: '' }

describe('the pupils store', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.clearAllMocks()
    vi.mocked(listsApi.page).mockResolvedValue(emptyPage)
  })

  it.each([
    {
      kind: 'all deleted',
      summary: { deleted: ['a', 'b'], refused: 0, messages: [], message: '' },
      left: ['c'],
    },
    {
      kind: 'one refused',
      summary: { deleted: ['a'], refused: 1, messages: ['Suppression impossible : 1 paiement(s) enregistré(s). Archivez plutôt cet élève.'], message: '1 supprimé(s) · 1 refusé(s) : …' },
      left: ['b', 'c'],
    },
  ])('after a deletion ($kind) keeps only the pupils still there selected, and reads the register again', async ({ summary, left }) => {
    vi.mocked(studentsApi.delete).mockResolvedValue(summary)
    const students = useStudentsStore()
    students.selection = ['a', 'b', 'c']
    expect(await students.deletePermanently(['a', 'b'])).toEqual(summary)
    expect(students.selection).toEqual(left)
    expect(listsApi.page).toHaveBeenCalledTimes(1)
  })

  it('archives, unselects the archived pupils and reads the register again', async () => {
    vi.mocked(studentsApi.archive).mockResolvedValue(undefined)
    const students = useStudentsStore()
    students.selection = ['a', 'b']
    await students.archive(['a'], 'Départ')
    expect(vi.mocked(studentsApi.archive).mock.calls).toEqual([[['a'], 'Départ']])
    expect(students.selection).toEqual(['b'])
    expect(listsApi.page).toHaveBeenCalledTimes(1)
  })

  it('a refused archiving leaves the selection as it was', async () => {
    vi.mocked(studentsApi.archive).mockRejectedValue(new Error('Ce poste ne peut pas archiver.'))
    const students = useStudentsStore()
    students.selection = ['a']
    await expect(students.archive(['a'])).rejects.toThrow('Ce poste ne peut pas archiver.')
    expect(students.selection).toEqual(['a'])
  })

  it('a new class filter or search empties the selection', () => {
    vi.useFakeTimers()
    try {
      const students = useStudentsStore()
      students.selection = ['a']
      students.filterClass('c1')
      expect([students.selection, students.list.filters.classId]).toEqual([[], 'c1'])
      students.selection = ['b']
      students.search('ko')
      expect(students.selection).toEqual([])
    } finally {
      vi.useRealTimers()
    }
  })
})
