// The tone of a school year's or a period's status badge, the one table every screen uses
// (the years list and page, the status dialog, the grading settings). The core words the
// status; the tone follows the same grouping: a period that reads "À venir" is always "info".
import type { StatusTone } from './resourceListRules'

export function yearTone(status: string): StatusTone {
  if (status === 'active') return 'success'
  if (status === 'draft') return 'info'
  return 'neutral'
}

const PERIOD_TONES: Readonly<Record<string, StatusTone>> = {
  draft: 'info',
  planned: 'info',
  scheduled: 'info',
  open: 'success',
  locked: 'warning',
  closed: 'neutral',
}

/** A status the core does not know ("Indéterminé") stays neutral. */
export function periodTone(status: string): StatusTone {
  return PERIOD_TONES[status] ?? 'neutral'
}
