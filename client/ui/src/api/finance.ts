// RPC methods of the finance screens: the fee plans (list, plan, classes, save), a pupil's
// optional fees (those he can still receive, the gift of one), the class tariffs (the list a
// page at a time, a class's configuration, the instalment split, the summary, the save) and the
// registration register with its export. Every method acts in the work context's school year;
// the core checks every form and permission and words every refusal (a CoreError with its
// French message).
import { core } from '../core/client'
import type { BuiltFile, ExportFormat } from './lists'

export type FeeKind = 'registration' | 're_registration' | 'tuition' | 'extra'
export type FeePlanStatus = 'draft' | 'active' | 'archived'

/** One plan of the year, with its figures. */
export interface FeePlanRow {
  id: string
  name: string
  kind: FeeKind
  status: FeePlanStatus
  version: number
  total_amount: number
  class_ids: string[]
  class_count: number
  installment_count: number
  /** The pupils the plan is assigned to. */
  assignment_count: number
  student_count: number
  paid_amount: number
  created_at: string | null
  automatic: boolean
  /** Assigned to pupils: its amounts can no longer change. */
  locked: boolean
}

export interface FeePlanInstallment {
  id: string
  label: string
  amount: number
  due_on: string | null
  position: number
}

export interface FeePlanItem {
  id: string
  label: string
  amount: number
  position: number
  installments: FeePlanInstallment[]
}

export interface FeePlanDetail extends FeePlanRow {
  classes: { id: string; name: string }[]
  items: FeePlanItem[]
}

export interface FeePlanClassChoice {
  id: string
  name: string
  level: string
}

/** An amount as typed: text that is no number goes as it is, for the core to refuse. */
export type TypedAmount = number | string

export interface FeePlanDraftInstallment {
  label: string
  amount: TypedAmount
  dueOn: string
}

export interface FeePlanDraftItem {
  label: string
  amount: TypedAmount
  installments: FeePlanDraftInstallment[]
}

export interface FeePlanDraft {
  id?: string
  name: string
  kind: FeeKind
  status: 'draft' | 'active'
  classIds: string[]
  items: FeePlanDraftItem[]
}

/** An optional plan the pupil can still receive. */
export interface OptionalFee {
  /** The plan. */
  id: string
  label: string
  amount: number
}

export const optionalFeesApi = {
  /** Those of the year the pupil can still receive; none without an active enrollment. */
  list: async (studentId: string) =>
    (await core.call<{ fees: OptionalFee[] }>('optionalFees.list', { studentId })).fees,
  /**
   * Gives the plan to the pupil (fees.write) in the school `schoolId` (blank: the open one);
   * answers the assignment's id, the one he already holds when given twice.
   */
  assign: async (schoolId: string, studentId: string, planId: string) =>
    (await core.call<{ assignmentId: string }>('optionalFees.assign', { schoolId, studentId, planId })).assignmentId,
}

export const feePlansApi = {
  list: async () => (await core.call<{ rows: FeePlanRow[] }>('feePlans.list')).rows,
  /** Null for a plan missing or of another year. */
  get: async (planId: string) => (await core.call<{ plan: FeePlanDetail | null }>('feePlans.get', { planId })).plan,
  classes: async () => (await core.call<{ classes: FeePlanClassChoice[] }>('feePlans.classes')).classes,
  /** Answers the plan's id. */
  save: async (draft: FeePlanDraft) => (await core.call<{ planId: string }>('feePlans.save', { draft })).planId,
}

// --- class tariffs

export interface TariffInstallment {
  label: string
  amount: TypedAmount
  /** "" for none. */
  dueOn: string
}

export interface TariffLine {
  /** The active plan it was read from; null for a new line. */
  id: string | null
  kind: FeeKind
  label: string
  amount: TypedAmount
  automatic: boolean
  installments: TariffInstallment[]
  assignmentCount: number
}

export interface ClassTariffConfiguration {
  schoolId: string
  yearId: string
  classId: string
  className: string
  registration: TariffLine
  reRegistration: TariffLine
  tuition: TariffLine
  extras: TariffLine[]
}

export interface ClassTariffSummary {
  newStudentTotal: number
  returningStudentTotal: number
  tuition: number
  extrasTotal: number
  automaticExtrasTotal: number
  installmentCount: number
  protectedAssignmentCount: number
  /** "{n} affectation(s) protégée(s)", "" for none. */
  protectedText: string
}

export interface TariffListRow {
  class_id: string
  class_name: string
  student_count: number
  students_text: string
  registration_amount: number | null
  re_registration_amount: number | null
  tuition_amount: number | null
  installment_count: number
  installments_text: string
  automatic_extras_amount: number
  automatic_extras_count: number
  automatic_extras_text: string
  optional_extras_amount: number
  optional_extras_count: number
  optional_extras_text: string
  configured: boolean
  state_label: string
}

export interface TariffListFigures {
  classCount: number
  configuredCount: number
  unconfiguredCount: number
  installmentCount: number
  automaticExtrasCount: number
  classlessPlanCount: number
  /** "" when every plan names a class. */
  classlessWarning: string
}

export type TariffState = '' | 'configured' | 'unconfigured'

export interface TariffListPage {
  rows: TariffListRow[]
  total: number
  page: number
  pageCount: number
  /** "Page {p} sur {n}". */
  pageText: string
  /** What the empty table says; "" when it has rows. */
  emptyText: string
  figures: TariffListFigures
}

/** The question the core asks before a tuition that pupils are charged changes. */
export interface TuitionChangeConfirmation {
  assignedStudentCount: number
  title: string
  message: string
  confirmLabel: string
}

export interface TariffSaveAnswer {
  saved: boolean
  confirmation: TuitionChangeConfirmation | null
  message: string | null
}

/** The list port of the tariffs list's export (lists.exportOptions, lists.exportFile). */
export const TARIFFS_LIST_PORT = 'tariffs.list'

export const tariffsApi = {
  list: (query: { search: string; state: TariffState; page: number }) =>
    core.call<TariffListPage>('tariffs.list', query),
  /** Refused with "Cette classe n’est pas disponible pour l’année sélectionnée." for another year's class. */
  classConfiguration: (classId: string) =>
    core.call<{ configuration: ClassTariffConfiguration; summary: ClassTariffSummary }>('tariffs.classConfiguration', {
      classId,
    }),
  split: async (line: TariffLine, count: number) =>
    (await core.call<{ installments: TariffInstallment[] }>('tariffs.split', { line, count })).installments,
  summary: async (configuration: ClassTariffConfiguration) =>
    (await core.call<{ summary: ClassTariffSummary }>('tariffs.summary', { configuration })).summary,
  save: (configuration: ClassTariffConfiguration, applyTuitionChangeToStudents = false) =>
    core.call<TariffSaveAnswer>('tariffs.save', { configuration, applyTuitionChangeToStudents }),
}

// --- the registration register

export type EnrollmentType = 'registration' | 're_registration'
export type EnrollmentSituation = 'free' | 'paid' | 'partial' | 'unpaid'

export interface EnrollmentRegisterRow {
  id: string
  student_id: string
  full_name: string
  matricule: string | null
  class_id: string | null
  class_name: string
  enrolled_on: string | null
  enrollment_type: EnrollmentType
  fee_amount: number
  paid_amount: number
  balance: number
  situation: EnrollmentSituation
  /** "Gratuite", "Payée", "Partielle", "Non payée". */
  situation_label: string
}

export interface EnrollmentRegisterQuery {
  search: string
  classId: string
  enrollmentType: '' | EnrollmentType
  situation: '' | EnrollmentSituation
  page: number
  pageSize: number
}

export interface EnrollmentRegisterPage {
  rows: EnrollmentRegisterRow[]
  total: number
  page: number
  pageCount: number
  pageSize: number
  /** "Affichage de 21 à 40 sur 143". */
  rangeText: string
  /** The classes of the year's rows, by name. */
  classes: { id: string; name: string }[]
}

export const enrollmentRegisterApi = {
  page: (query: EnrollmentRegisterQuery) => core.call<EnrollmentRegisterPage>('enrollments.register', { ...query }),
  /** Every filtered row written to a file; refused to a post that may not export. */
  exportFile: async (query: EnrollmentRegisterQuery, format: ExportFormat) =>
    (await core.call<{ file: BuiltFile }>('enrollments.registerExportFile', { ...query, format })).file,
}
