// The grade screens' paths and queries: the sheet and its review share the keys classId,
// courseId and periodId, so each opens the other on the same course and period.
import type { LocationQuery, RouteLocationRaw } from 'vue-router'
import type { GradeQuery } from '../../api/grades'
import type { ConfirmOptions } from '../../feedback/feedback'

export const GRADES_PATH = '/app/pedagogy/grades'
export const REVIEW_PATH = '/app/pedagogy/grades/review'

/** The grade query a route's query carries; anything else is left out. */
export function queryOf(query: LocationQuery): GradeQuery {
  const read = (key: string) => {
    const value = query[key]
    return typeof value === 'string' && value !== '' ? value : undefined
  }
  const next: GradeQuery = {}
  for (const key of ['classId', 'courseId', 'periodId'] as const) {
    const value = read(key)
    if (value) next[key] = value
  }
  return next
}

/** A path on the class, course and period a sheet settled on. */
function pathOn(path: string, shown: { classId: string; courseId: string; periodId: string } | null): RouteLocationRaw {
  const query: Record<string, string> = {}
  if (shown?.classId) query.classId = shown.classId
  if (shown?.courseId) query.courseId = shown.courseId
  if (shown?.periodId) query.periodId = shown.periodId
  return { path, query }
}

export const reviewPath = (shown: Parameters<typeof pathOn>[1]) => pathOn(REVIEW_PATH, shown)
export const entryPath = (shown: Parameters<typeof pathOn>[1]) => pathOn(GRADES_PATH, shown)

/** Asked before the sheet is left with marks typed and not saved. */
export const LEAVE_UNSAVED: ConfirmOptions = {
  title: 'Quitter sans enregistrer\u00a0?',
  message: 'Des notes saisies ne sont pas encore enregistrées. Elles seront perdues si vous quittez la feuille.',
  confirmLabel: 'Quitter sans enregistrer',
  cancelLabel: 'Rester sur la feuille',
  danger: true,
}
