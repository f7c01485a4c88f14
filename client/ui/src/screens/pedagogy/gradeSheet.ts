// What the grade sheet draws, as pure functions of the core's sheet and the marks typed and
// not yet saved (stores/gradeCells.ts): the column order, the text of a cell, which cell takes
// a mark, the words of the status buttons and of the badge, and where the keyboard moves.
import type { EntryStatus, GradeSheet, SheetCell, SheetEvaluation, SheetStudent } from '../../api/grades'
import { type DraftCell, type Drafts, cellKey, evaluationEditable, storedCell } from '../../stores/gradeCells'

const titleOrder = new Intl.Collator('fr', { numeric: true, sensitivity: 'base' })

/** The columns: by position, then date, then title (French collation, numbers by value). */
export function orderedEvaluations(evaluations: readonly SheetEvaluation[]): SheetEvaluation[] {
  return [...evaluations].sort(
    (a, b) =>
      a.position - b.position ||
      (a.occurred_on < b.occurred_on ? -1 : a.occurred_on > b.occurred_on ? 1 : 0) ||
      titleOrder.compare(a.title, b.title),
  )
}


/** What the number input shows. */
export function cellText(student: SheetStudent, evaluationId: string, drafts: Drafts): string {
  const draft = drafts[cellKey(evaluationId, student.id)]
  if (draft) return draft.text
  const stored = storedCell(student, evaluationId)
  return stored.entry_status === 'scored' && stored.score !== null ? String(stored.score) : ''
}

/** The draft a typed text makes: empty is "missing", anything else a mark. */
export function typedDraft(text: string, note: string | null): DraftCell {
  const trimmed = text.trim()
  if (trimmed === '') return { entry_status: 'missing', score: null, text: '', note }
  const score = Number(trimmed.replace(',', '.'))
  return { entry_status: 'scored', score: Number.isFinite(score) ? score : null, text, note }
}

/** A mark below 0 or above the evaluation's scale. */
export function outOfScale(cell: SheetCell, scale: number): boolean {
  return cell.entry_status === 'scored' && cell.score !== null && (cell.score < 0 || cell.score > scale)
}

export const OUT_OF_SCALE = 'Note hors barème'

/** Whether a mark may be typed in the cell: editable, and the pupil neither absent nor exempt. */
export function inputEditable(sheet: GradeSheet, evaluation: SheetEvaluation, cell: SheetCell): boolean {
  return evaluationEditable(sheet, evaluation) && cell.entry_status !== 'absent' && cell.entry_status !== 'exempt'
}

const STATE_LABELS: Record<EntryStatus, string> = {
  missing: 'Saisir une note',
  scored: 'Note saisie',
  absent: 'Absent',
  exempt: 'Dispensé',
}

/** The status button: its mark and its accessible label. */
export function statusButton(fullName: string, status: EntryStatus): { mark: string; label: string } {
  const mark = status === 'absent' ? 'ABS' : status === 'exempt' ? 'DISP' : '·'
  return { mark, label: `Situation de ${fullName}\u00a0: ${STATE_LABELS[status] ?? STATE_LABELS.missing}` }
}

export type StatusChoice = 'enter' | 'clear' | 'absent' | 'exempt'

/** The status menu: "Saisir une note" (or "Effacer la note" on a mark), "Absent", "Dispensé". */
export function statusMenu(status: EntryStatus): { choice: StatusChoice; label: string }[] {
  return [
    status === 'scored' ? { choice: 'clear', label: 'Effacer la note' } : { choice: 'enter', label: 'Saisir une note' },
    { choice: 'absent', label: 'Absent' },
    { choice: 'exempt', label: 'Dispensé' },
  ]
}

/** The badge of the sheet. */
export function sheetBadge(state: { loading: boolean; locked: boolean; dirty: boolean; message: string }): string {
  if (state.loading) return 'Chargement…'
  if (state.locked) return 'Verrouillé'
  if (state.dirty) return 'Modifications non enregistrées'
  return state.message || 'À jour'
}

export function plural(count: number, word: string): string {
  return `${count} ${word}${count > 1 ? 's' : ''}`
}

export type MoveKey = 'ArrowUp' | 'ArrowDown' | 'ArrowLeft' | 'ArrowRight' | 'Enter' | 'ShiftEnter'

/**
 * Where the keyboard goes from a cell, like a spreadsheet: Enter and ↓ to the row below,
 * Shift+Enter and ↑ to the row above, ← and → along the row, each to the nearest cell that
 * takes a mark in that direction; Enter on the last row goes on to the top of the next
 * column. Null when there is nowhere to go. `open[row][column]` says which cells take a mark.
 */
export function nextCell(
  open: readonly (readonly boolean[])[],
  from: { row: number; column: number },
  key: MoveKey,
): { row: number; column: number } | null {
  const rows = open.length
  const columns = rows ? open[0].length : 0
  const takes = (row: number, column: number) => open[row]?.[column] === true
  if (key === 'ArrowLeft' || key === 'ArrowRight') {
    const step = key === 'ArrowRight' ? 1 : -1
    for (let column = from.column + step; column >= 0 && column < columns; column += step) {
      if (takes(from.row, column)) return { row: from.row, column }
    }
    return null
  }
  const step = key === 'ArrowDown' || key === 'Enter' ? 1 : -1
  for (let row = from.row + step; row >= 0 && row < rows; row += step) {
    if (takes(row, from.column)) return { row, column: from.column }
  }
  if (key !== 'Enter') return null
  for (let column = from.column + 1; column < columns; column++) {
    for (let row = 0; row < rows; row++) if (takes(row, column)) return { row, column }
  }
  return null
}
