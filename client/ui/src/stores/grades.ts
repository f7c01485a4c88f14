// The grades: the grade sheet of a course and period with the marks typed and not yet saved,
// their save and the sending to control; the review screen with its lock, unlock and
// reopening; the evaluation form. The core settles the context, checks every right and rule,
// computes the figures and words each refusal.
//
// A typed mark is never lost: the marks not yet saved are kept apart from the sheet the core
// answered, so a new reading of the sheet (the core announcing a change while a teacher types)
// leaves them in place. They go only once saved, or when the screen moves to another course or
// period after the user agreed to leave them. Readings are applied in the order they started,
// so that a slow answer never replaces a newer one.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import {
  type EvaluationForm,
  type GradeQuery,
  type GradeReview,
  type GradeSheet,
  type SheetCell,
  gradesApi,
} from '../api/grades'
import { errorMessage } from '../feedback/errors'
import { type DraftCell, type Drafts, cellKey, currentCell, evaluationEditable, storedCell } from './gradeCells'
import { changeFollower } from './following'

export const SAVED_MESSAGE = 'Notes enregistrées.'

export const useGradesStore = defineStore('grades', () => {
  // --- the grade sheet

  const sheet = ref<GradeSheet | null>(null)
  const query = ref<GradeQuery>({})
  const loading = ref(false)
  const error = ref('')
  /** The last outcome the badge shows ("Notes enregistrées."); '' for none. */
  const message = ref('')
  const drafts = ref<Record<string, DraftCell>>({})
  let lastRead = 0

  const dirty = computed(() => Object.keys(drafts.value).length > 0)

  /** Reads the sheet of the query again; the typed marks stay. */
  async function load(): Promise<void> {
    const ticket = ++lastRead
    loading.value = true
    try {
      const next = await gradesApi.workspace(query.value)
      if (ticket !== lastRead) return
      sheet.value = next
      error.value = ''
    } catch (failure) {
      if (ticket === lastRead) error.value = errorMessage(failure)
    } finally {
      if (ticket === lastRead) loading.value = false
    }
  }

  /** Whether moving to `next` leaves the course and period whose marks are typed. */
  function leavesContext(next: GradeQuery): boolean {
    const shown = sheet.value
    if (!shown) return false
    return (
      (next.courseId ?? '') !== shown.courseId ||
      ((next.periodId ?? '') !== '' && next.periodId !== shown.periodId) ||
      ((next.classId ?? '') !== '' && next.classId !== shown.classId)
    )
  }

  /** Opens the sheet of a query; marks typed for another course or period are dropped. */
  function open(next: GradeQuery): Promise<void> {
    if (leavesContext(next)) drafts.value = {}
    query.value = { ...next }
    message.value = ''
    return load()
  }

  /** Sets what a cell holds now; the stored entry it was typed over is kept with it. */
  function setCell(evaluationId: string, studentId: string, draft: DraftCell): void {
    const key = cellKey(evaluationId, studentId)
    const student = sheet.value?.students.find((row) => row.id === studentId)
    const earlier = drafts.value[key]
    const stored = student ? storedCell(student, evaluationId) : null
    const base = earlier?.base ?? (stored ? { id: stored.id, version: stored.version } : undefined)
    drafts.value = { ...drafts.value, [key]: { ...draft, base } }
    message.value = ''
  }

  /** Every cell of the evaluations that may change, as they read now. */
  function cellsToSave(): SheetCell[] {
    const shown = sheet.value
    if (!shown) return []
    const cells: SheetCell[] = []
    for (const evaluation of shown.evaluations) {
      if (!evaluationEditable(shown, evaluation)) continue
      for (const student of shown.students) {
        const cell = currentCell(student, evaluation.id, drafts.value)
        cells.push({ ...cell, note: cell.note === '' ? null : cell.note })
      }
    }
    return cells
  }

  /** Saves the sheet and reads it again; raises the core's refusal, the marks kept. */
  async function save(): Promise<void> {
    const shown = sheet.value
    if (!shown) return
    const sent = drafts.value
    await gradesApi.save(shown.periodId, shown.courseId, cellsToSave())
    // Marks typed while the save was on its way stay to be saved.
    const left: Record<string, DraftCell> = {}
    for (const [key, draft] of Object.entries(drafts.value)) if (sent[key] !== draft) left[key] = draft
    drafts.value = left
    await load()
    message.value = SAVED_MESSAGE
  }

  /** Saves, then sends the course and period to control. */
  async function submit(): Promise<void> {
    const shown = sheet.value
    if (!shown) return
    await save()
    await gradesApi.submit(shown.periodId, shown.courseId)
    await load()
  }

  // --- the review

  const review = ref<GradeReview | null>(null)
  const reviewLoading = ref(false)
  const reviewError = ref('')
  const reviewQuery = ref<GradeQuery>({})
  let lastReviewRead = 0

  async function loadReview(): Promise<void> {
    const ticket = ++lastReviewRead
    reviewLoading.value = true
    try {
      const next = await gradesApi.review(reviewQuery.value)
      if (ticket !== lastReviewRead) return
      review.value = next
      reviewError.value = ''
    } catch (failure) {
      if (ticket === lastReviewRead) reviewError.value = errorMessage(failure)
    } finally {
      if (ticket === lastReviewRead) reviewLoading.value = false
    }
  }

  function openReview(next: GradeQuery): Promise<void> {
    reviewQuery.value = { ...next }
    return loadReview()
  }

  /** Runs a review action on the course and period shown, then reads the review again. */
  async function reviewAction(key: string, reason = ''): Promise<void> {
    const shown = review.value
    if (!shown) return
    if (key === 'lock') await gradesApi.lock(shown.periodId, shown.courseId)
    else await gradesApi.unlock(shown.periodId, shown.courseId, reason)
    await loadReview()
  }

  return {
    sheet,
    query,
    loading,
    error,
    message,
    drafts: computed<Drafts>(() => drafts.value),
    dirty,
    open,
    load,
    leavesContext,
    setCell,
    save,
    submit,
    followSheet: changeFollower(() => void load()),
    review,
    reviewLoading,
    reviewError,
    openReview,
    loadReview,
    reviewAction,
    followReview: changeFollower(() => void loadReview()),
    evaluationOptions: (courseId: string) => gradesApi.evaluationOptions(courseId),
    evaluationForm: (evaluationId: string) => gradesApi.evaluationForm(evaluationId),
    validateEvaluation: (form: EvaluationForm) => gradesApi.validateEvaluation(form),
    /** Answers the evaluation's identifier. */
    saveEvaluation: (form: EvaluationForm) => gradesApi.saveEvaluation(form),
  }
})
