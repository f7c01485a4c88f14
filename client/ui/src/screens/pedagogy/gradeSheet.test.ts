import { describe, expect, it } from 'vitest'
import type { GradeSheet, SheetEvaluation } from '../../api/grades'
import { type MoveKey, inputEditable, nextCell, orderedEvaluations, sheetBadge, statusButton, statusMenu, typedDraft } from './gradeSheet'

// Which cells take a mark: "x" takes one, "." does not (a closed evaluation, an absent pupil).
function grid(...rows: string[]): boolean[][] {
  return rows.map((row) => [...row].map((mark) => mark === 'x'))
}

describe('the keyboard on the grade sheet', () => {
  const open = grid('xx.x', 'x..x', 'xx.x')
  it.each<[string, { row: number; column: number }, MoveKey, { row: number; column: number } | null]>([
    ['Enter goes down', { row: 0, column: 0 }, 'Enter', { row: 1, column: 0 }],
    ['Enter skips a cell that takes no mark', { row: 0, column: 1 }, 'Enter', { row: 2, column: 1 }],
    ['Enter on the last row starts the next column', { row: 2, column: 0 }, 'Enter', { row: 0, column: 1 }],
    ['Enter past a closed column', { row: 2, column: 1 }, 'Enter', { row: 0, column: 3 }],
    ['Enter on the last cell stays', { row: 2, column: 3 }, 'Enter', null],
    ['Shift+Enter goes up', { row: 2, column: 3 }, 'ShiftEnter', { row: 1, column: 3 }],
    ['↓ stops at the last row', { row: 2, column: 0 }, 'ArrowDown', null],
    ['↑ goes up', { row: 1, column: 0 }, 'ArrowUp', { row: 0, column: 0 }],
    ['→ skips a closed column', { row: 0, column: 1 }, 'ArrowRight', { row: 0, column: 3 }],
    ['← back over it', { row: 1, column: 3 }, 'ArrowLeft', { row: 1, column: 0 }],
    ['← from the first column stays', { row: 0, column: 0 }, 'ArrowLeft', null],
  ])('%s', (_case, from, key, to) => {
    expect(nextCell(open, from, key)).toEqual(to)
  })
})

describe('the grade sheet’s words and rules', () => {
  it('words the badge in order: loading, locked, unsaved, the last message, up to date', () => {
    const base = { loading: false, locked: false, dirty: false, message: '' }
    expect([
      sheetBadge({ ...base, loading: true, locked: true }),
      sheetBadge({ ...base, locked: true, dirty: true }),
      sheetBadge({ ...base, dirty: true, message: 'Notes enregistrées.' }),
      sheetBadge({ ...base, message: 'Notes enregistrées.' }),
      sheetBadge(base),
    ]).toEqual(['Chargement…', 'Verrouillé', 'Modifications non enregistrées', 'Notes enregistrées.', 'À jour'])
  })

  it('labels the status button and offers to clear a mark', () => {
    expect(statusButton('AKPO Awa', 'absent')).toEqual({ mark: 'ABS', label: 'Situation de AKPO Awa\u00a0: Absent' })
    expect(statusButton('AKPO Awa', 'exempt')).toEqual({ mark: 'DISP', label: 'Situation de AKPO Awa\u00a0: Dispensé' })
    expect(statusButton('AKPO Awa', 'scored').label).toBe('Situation de AKPO Awa\u00a0: Note saisie')
    expect(statusButton('AKPO Awa', 'missing').label).toBe('Situation de AKPO Awa\u00a0: Saisir une note')
    expect(statusMenu('scored').map((item) => item.label)).toEqual(['Effacer la note', 'Absent', 'Dispensé'])
    expect(statusMenu('absent').map((item) => item.label)).toEqual(['Saisir une note', 'Absent', 'Dispensé'])
  })

  it('reads a typed text as a mark, a cleared one as missing', () => {
    expect([typedDraft('12,5', null), typedDraft(' ', 'vu'), typedDraft('21', null)]).toEqual([
      { entry_status: 'scored', score: 12.5, text: '12,5', note: null },
      { entry_status: 'missing', score: null, text: '', note: 'vu' },
      { entry_status: 'scored', score: 21, text: '21', note: null },
    ])
  })

  const evaluation = (status: string) => ({ status }) as SheetEvaluation
  const sheet = (canWrite: boolean, locked: boolean) => ({ abilities: { canWrite, canReview: false }, locked }) as GradeSheet
  const cell = (entry_status: 'scored' | 'absent' | 'exempt' | 'missing') =>
    ({ entry_status, score: null, id: null, evaluation_id: 'e', student_id: 's', enrollment_id: 'n', note: null, version: 0 })
  it.each([
    ['an open evaluation', sheet(true, false), 'open', 'scored', true],
    ['a draft evaluation', sheet(true, false), 'draft', 'missing', true],
    ['a post without grades.write', sheet(false, false), 'open', 'scored', false],
    ['a locked sheet', sheet(true, true), 'open', 'scored', false],
    ['an evaluation sent to control', sheet(true, false), 'reviewed', 'scored', false],
    ['a locked evaluation', sheet(true, false), 'locked', 'scored', false],
    ['an absent pupil', sheet(true, false), 'open', 'absent', false],
    ['an exempt pupil', sheet(true, false), 'open', 'exempt', false],
  ] as const)('a mark may be typed (%s): %s', (_case, shown, status, entry, expected) => {
    expect(inputEditable(shown, evaluation(status), cell(entry))).toBe(expected)
  })

  it('orders the columns by position, date, then title with numbers by value', () => {
    const column = (id: string, position: number, occurred_on: string, title: string) =>
      ({ id, position, occurred_on, title }) as SheetEvaluation
    const ordered = orderedEvaluations([
      column('c', 2, '2026-10-01', 'Devoir 10'),
      column('b', 2, '2026-10-01', 'Devoir 2'),
      column('d', 1, '2026-11-01', 'Composition'),
      column('a', 2, '2026-09-01', 'Zéro'),
    ])
    expect(ordered.map((item) => item.id)).toEqual(['d', 'a', 'b', 'c'])
  })
})
