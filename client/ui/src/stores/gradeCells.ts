// The cells of the grade sheet as the store keeps them: the stored entry the core answered,
// and the mark typed over it and not yet saved, kept apart so that a new reading of the sheet
// never loses it.
import type { EntryStatus, GradeSheet, SheetCell, SheetEvaluation, SheetStudent } from '../api/grades'

/** A cell typed on the sheet and not yet saved. */
export interface DraftCell {
  entry_status: EntryStatus
  score: number | null
  /** What the number input holds, as typed ("" when cleared). */
  text: string
  note: string | null
  /** The stored entry the mark was typed over, sent back so that a change made meanwhile on
   *  another device is refused rather than overwritten. */
  base?: { id: string | null; version: number }
}

export type Drafts = Readonly<Record<string, DraftCell>>

export function cellKey(evaluationId: string, studentId: string): string {
  return `${evaluationId}|${studentId}`
}

/** The pupil's stored cell for an evaluation; a missing one when the core sent none. */
export function storedCell(student: SheetStudent, evaluationId: string): SheetCell {
  return (
    student.cells.find((cell) => cell.evaluation_id === evaluationId) ?? {
      id: null,
      evaluation_id: evaluationId,
      student_id: student.id,
      enrollment_id: student.enrollment_id,
      score: null,
      entry_status: 'missing',
      note: null,
      version: 0,
    }
  )
}

/** The cell as it reads now: the stored one with what was typed over it. */
export function currentCell(student: SheetStudent, evaluationId: string, drafts: Drafts): SheetCell {
  const stored = storedCell(student, evaluationId)
  const draft = drafts[cellKey(evaluationId, student.id)]
  if (!draft) return stored
  return {
    ...stored,
    ...(draft.base ?? {}),
    entry_status: draft.entry_status,
    score: draft.entry_status === 'scored' ? draft.score : null,
    note: draft.note,
  }
}

const EDITABLE_STATUSES = new Set(['draft', 'open'])

/** Whether the evaluation's cells may change: the post writes grades, the sheet is not locked, the evaluation is open. */
export function evaluationEditable(sheet: GradeSheet, evaluation: SheetEvaluation): boolean {
  return sheet.abilities.canWrite && !sheet.locked && EDITABLE_STATUSES.has(evaluation.status)
}

