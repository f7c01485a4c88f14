// RPC methods of the grades: the grade sheet of a course and period, the marks' save, the
// course's way to control and lock (send, lock, unlock with a reason), the review screen, and
// the evaluation form. The core settles the context from the query, checks every right and
// rule, computes the averages and counters and words every refusal.
import { core } from '../core/client'
import type { GradingProfile } from './grading'

/** A choice of a selector; `meta` is the teacher of a course, the status of a period. */
export interface GradeOption {
  id: string
  label: string
  meta?: string
}

export type EntryStatus = 'missing' | 'scored' | 'absent' | 'exempt'

/** One evaluation of the sheet, a column. */
export interface SheetEvaluation {
  id: string
  title: string
  evaluation_type_name: string
  /** The evaluation's maximum mark (its own, else the section's default). */
  scale: number
  coefficient: number
  position: number
  occurred_on: string
  status: string
  version: number
  entered_count: number
  missing_count: number
  average: number | null
}

/** A pupil's entry for one evaluation; `id` null and `version` 0 when none is stored. */
export interface SheetCell {
  id: string | null
  evaluation_id: string
  student_id: string
  enrollment_id: string
  score: number | null
  entry_status: EntryStatus
  note: string | null
  version: number
}

export interface SheetStudent {
  id: string
  enrollment_id: string
  matricule: string
  full_name: string
  cells: SheetCell[]
  average: number | null
}

/** What the acting post may do on the sheet. */
export interface GradeAbilities {
  canWrite: boolean
  canReview: boolean
}

/** The grade sheet the query settles on. */
export interface GradeSheet {
  classes: GradeOption[]
  courses: GradeOption[]
  periods: GradeOption[]
  classId: string
  className: string
  courseId: string
  courseName: string
  periodId: string
  periodName: string
  teacherName: string | null
  locked: boolean
  gradingProfile: GradingProfile
  evaluations: SheetEvaluation[]
  students: SheetStudent[]
  yearId: string
  abilities: GradeAbilities
}

/** What the screen asks for; the core settles what is missing or unknown. */
export interface GradeQuery {
  classId?: string
  courseId?: string
  periodId?: string
}

/** One review event, newest first. */
export interface ReviewEvent {
  id: string
  evaluation_id: string
  action: string
  reason: string | null
  /** The reason, "—" without one. */
  reason_text: string
  actor_label: string
  created_at: string
}

/** One control line per evaluation, in the sheet's order. */
export interface ReviewLine {
  evaluationId: string
  title: string
  /** "<type> · <entered> saisie(s) · barème <scale>". */
  detail: string
  /** "<missing> à vérifier", else the status label. */
  check: string
  needsCheck: boolean
}

/** An action the review offers, with the confirmation the core words for it. */
export interface ReviewAction {
  key: 'lock' | 'unlock' | 'reopen' | string
  label: string
  enabled: boolean
  confirmTitle: string
  confirmMessage: string
  confirmButton: string
  needsReason: boolean
}

/** The review screen: the sheet, the course lock, the history and the figures of the control. */
export interface GradeReview extends GradeSheet {
  /** "<class> · <course> · <period>", else "Sélectionnez un cours.". */
  description: string
  activeLockId: string | null
  lockedAt: string | null
  events: ReviewEvent[]
  eventCountText: string
  badge: string
  expectedMarks: number
  enteredMarks: number
  missingMarks: number
  evaluationCount: number
  missingNotice: string | null
  missingAdvice: string | null
  lines: ReviewLine[]
  courseStatus: string
  teacherLabel: string
  coveragePercent: number
  actions: ReviewAction[]
  /** What an unlock or reopening without a reason says. */
  reasonRequired?: string
}

/** The evaluation form, as the core reads it; `id` empty for a new one. */
export interface EvaluationForm {
  id: string
  schoolId?: string
  yearId?: string
  courseId: string
  periodId: string
  evaluationTypeId: string
  title: string
  occurredOn: string
  scale: number | string
  coefficient: number
  position: number | string
  status: string
  version: number
}

export interface EvaluationTypeOption {
  id: string
  label: string
  defaultWeight: number
}

export interface EvaluationOptions {
  types: EvaluationTypeOption[]
  periods: GradeOption[]
}

export const gradesApi = {
  workspace: (query: GradeQuery) => core.call<GradeSheet>('grades.workspace', { ...query }),
  save: async (periodId: string, courseId: string, cells: SheetCell[]) => {
    await core.call('grades.save', { periodId, courseId, cells })
  },
  submit: async (periodId: string, courseId: string) => {
    await core.call('grades.submit', { periodId, courseId })
  },
  lock: async (periodId: string, courseId: string) => {
    await core.call('grades.lock', { periodId, courseId })
  },
  unlock: async (periodId: string, courseId: string, reason: string) => {
    await core.call('grades.unlock', { periodId, courseId, reason })
  },
  review: (query: GradeQuery) => core.call<GradeReview>('grades.review', { ...query }),
  evaluationOptions: (courseId: string) => core.call<EvaluationOptions>('evaluations.options', { courseId }),
  evaluationForm: (evaluationId: string) => core.call<EvaluationForm | null>('evaluations.formData', { evaluationId }),
  saveEvaluation: async (form: EvaluationForm) =>
    (await core.call<{ evaluationId: string }>('evaluations.save', { form })).evaluationId,
  validateEvaluation: async (form: EvaluationForm) =>
    (await core.call<{ messages: string[] }>('evaluations.validate', { form })).messages,
}
