// RPC methods of the school years: the list of the school's years, the page of one year, the
// new-year form (its opening values, adding and removing periods, creation), the year edit, the
// period dialog and the status changes. The core checks every form and permission and words
// every label; a refusal comes back as a CoreError with its French message.
import { core } from '../core/client'

/** The statuses a year is moved to: "Activer", "Clôturer", "Rouvrir en brouillon". */
export type YearStatus = 'draft' | 'active' | 'closed'

/** One card of the years list (a row of the `years.list` port). */
export interface YearRow {
  id: string
  name: string
  /** "" when the year has no date. */
  starts_on: string
  ends_on: string
  status: string
  version: number
  student_count: number
  class_count: number
  course_count: number
  period_count: number
  /** "En cours", "Brouillon", "Terminée", "Archivée". */
  status_label: string
  /** "ANNÉE ACTIVE", "PRÉPARATION", "HISTORIQUE". */
  band: string
  can_activate: boolean
}

/** The year of its page: the row worded for the page, with its money and what may be done. */
export interface YearRecord extends Omit<YearRow, 'band' | 'can_activate'> {
  /** In francs. */
  expected_amount: number
  paid_amount: number
  /** Percentage, already rounded. */
  recovery_rate: number
  current_period_name: string | null
  can_edit: boolean
  can_edit_periods: boolean
  /** The status the year can be moved to next, or null. */
  next_status: YearStatus | null
}

export interface YearPeriod {
  id: string
  school_id: string
  school_year_id: string
  grading_profile_id: string | null
  /** The section the period belongs to, when it belongs to one. */
  section_name: string | null
  name: string
  position: number
  starts_on: string | null
  ends_on: string | null
  status: string
  /** "À venir", "En cours", "Verrouillée", "Clôturée". */
  status_label: string
  version: number
}

/** The page of one year (`years.workspace`). */
export interface YearWorkspace {
  record: YearRecord
  /** In position order. */
  periods: YearPeriod[]
}

export interface YearFormPeriod {
  name: string
  /** Null: the period's place in the list. */
  position: number | null
  startsOn: string
  endsOn: string
  status: string
}

/** The new-year form, as the core opens and renumbers it. */
export interface YearForm {
  name: string
  startsOn: string
  endsOn: string
  periods: YearFormPeriod[]
}

/** The period dialog's form; `id` is "" for a new period. */
export interface PeriodForm {
  id: string
  yearId: string
  name: string
  /** What was typed; text that is no number is sent as it is, for the core to refuse. */
  position: number | string
  startsOn: string
  endsOn: string
  status: string
}

/** How the screens word moving a year to a status (`years.statusChanges`). */
export interface StatusChangeTexts {
  status: YearStatus
  /** The year page's button. */
  button: string
  title: string
  /** What the change does or requires. */
  message: string
  confirmLabel: string
  busyLabel: string
  /** The notice once the change is made. */
  done: string
  danger: boolean
}

export interface YearWording {
  /** Active, closed, draft. */
  changes: StatusChangeTexts[]
  /** The statuses the period dialog offers, with their labels. */
  periodStatuses: { value: string; label: string }[]
}

export const yearsApi = {
  statusChanges: () => core.call<YearWording>('years.statusChanges'),
  /** Refused with "Cette année scolaire n’existe pas dans l’école active." (not_found). */
  workspace: (yearId: string) => core.call<YearWorkspace>('years.workspace', { yearId }),
  newForm: () => core.call<YearForm>('years.newForm'),
  addFormPeriod: (form: YearForm) => core.call<YearForm>('years.addFormPeriod', { form }),
  removeFormPeriod: (form: YearForm, index: number) =>
    core.call<YearForm>('years.removeFormPeriod', { form, index }),
  create: async (form: YearForm) => (await core.call<{ yearId: string }>('years.create', { form })).yearId,
  update: async (yearId: string, name: string, startsOn: string, endsOn: string) => {
    await core.call('years.update', { yearId, name, startsOn, endsOn })
  },
  savePeriod: async (form: PeriodForm) =>
    (await core.call<{ periodId: string }>('years.savePeriod', { form })).periodId,
  /** An activated year becomes the work context's year; the caller re-reads the app state. */
  setStatus: async (yearId: string, status: YearStatus) => {
    await core.call('years.setStatus', { yearId, status })
  },
}
