// RPC methods of the classes and programs: the class form (its choices, a class's values, the
// save), archiving a class, the class file, the students a class may take, the export of a tab
// of the class file, the year's class choices, and the programs that waves and promotions
// belong to. Every method acts in the work context's school year. The core checks every form
// and permission; a refusal comes back as a CoreError with its French message.
import { core } from '../core/client'

export type GroupKind = 'class' | 'group' | 'cohort' | 'promotion'

/** One row of the `classes.list` port. */
export interface ClassRow {
  id: string
  name: string
  cycle: string
  level: string
  /** Null when the class has no seat count. */
  capacity: number | null
  status: string
  /** Last name first; null without a main teacher. */
  teacher_name: string | null
  room_name: string | null
  student_count: number
  /** In whole francs. */
  tuition_amount: number
  grading_profile_id: string | null
  program_id: string | null
  program_name: string | null
  group_kind: GroupKind
  starts_on: string | null
  ends_on: string | null
  /** The class is a secondary one (its cycle says so): it has a main teacher. */
  is_secondary: boolean
  /** Students ÷ capacity in percent, rounded and at most 100; null without capacity. */
  occupancy: number | null
}

export interface Choice {
  id: string
  label: string
}

/** A section of the school, as the class form offers it. */
export interface SectionChoice extends Choice {
  key: string
  typeKeys: string[]
  groupKind: GroupKind
  periodMode: string
}

export interface ProgramChoice extends Choice {
  gradingProfileId: string | null
}

/** One choice of the form's "Cycle": the cycle label and the section it puts the class in. */
export interface CycleChoice {
  /** The choice's key in the select. */
  value: string
  /** "Secondaire", or "Secondaire · Collège Nord" when two sections share the type. */
  label: string
  /** The cycle written on the class. */
  cycle: string
  gradingProfileId: string
  groupKind: GroupKind
  /** A class of this choice has a main teacher. */
  secondary: boolean
}

export interface ClassFormOptions {
  teachers: Choice[]
  rooms: Choice[]
  profiles: SectionChoice[]
  programs: ProgramChoice[]
  /** In order; empty when the school has no active section yet. */
  cycleChoices: CycleChoice[]
  /** The classes list's description, which depends on the school's sections. */
  description: string
}

export interface Installment {
  label: string
  amount: number
  dueOn: string
}

/** The class form; `id` is empty for a new class. */
export interface ClassForm {
  id: string
  schoolId: string
  yearId: string
  name: string
  cycle: string
  level: string
  roomId: string | null
  /** What was typed; text that is no number goes as it is, for the core to refuse. */
  capacity: number | string | null
  mainTeacherId: string | null
  tuitionAmount: number
  installments: Installment[]
  gradingProfileId: string | null
  programId: string | null
  groupKind: GroupKind
  startsOn: string | null
  endsOn: string | null
  status: string
}

/** The question asked before a tuition that pupils are charged changes. */
export interface TuitionChangeQuestion {
  assignedStudentCount: number
  /** "Appliquer la nouvelle scolarité ?" */
  title: string
  message: string
  /** "Appliquer à tous les élèves" */
  confirmLabel: string
}

/** A class saved (its id), or the question to ask first (`classId` null). */
export interface ClassSaveAnswer {
  classId: string | null
  confirmation: TuitionChangeQuestion | null
}

/** The class file's record: the list row with the class's figures. */
export interface ClassRecord extends ClassRow {
  school_id: string
  school_year_id: string
  year_name: string
  teacher_id: string | null
  room_id: string | null
  girls: number
  boys: number
  course_count: number
  weekly_minutes: number
  expected_amount: number
  paid_amount: number
  adjustment_amount: number
  /** Percent, or null when unknown. */
  attendance_rate: number | null
  class_average: number | null
  bulletin_count: number
}

export interface ClassStudent {
  id: string
  enrollment_id: string
  full_name: string
  matricule: string | null
  gender: string | null
  guardian_phone: string | null
  guardian_name: string | null
  status: string
}

/** A course of the class, as the courses list reads it. */
export interface ClassCourse {
  id: string
  class_id: string
  class_name: string
  subject_id: string
  subject_name: string
  teacher_id: string | null
  teacher_name: string | null
  teacher_matricule: string | null
  coefficient: number
  weekly_minutes: number
  /** Percent of the chapters completed, or null without chapters. */
  progress: number | null
  status: string
}

export interface ClassResult {
  subject_name: string
  average: number | null
  previous_average: number | null
  coverage: number | null
}

/** The class file; `record` is null when the class is not in the work context's year. */
export interface ClassWorkspace {
  record: ClassRecord | null
  students: ClassStudent[]
  courses: ClassCourse[]
  results: ClassResult[]
}

export interface EligibleStudent {
  id: string
  full_name: string
  matricule: string | null
  current_enrollment_id: string | null
  current_class_id: string | null
  current_class_name: string | null
}

export type ExportedTab = 'students' | 'results'

/** A file ready to be saved: its name, its type and its text. */
export interface ExportedFile {
  fileName: string
  mimeType: string
  content: string
}

export interface ProgramRow {
  id: string
  grading_profile_id: string | null
  /** The section's name; null when the program has none. */
  profile_name: string | null
  name: string
  short_name: string
  status: string
  /** The year's active classes of the program. */
  active_group_count: number
}

export interface ProgramForm {
  /** Left out for a new program. */
  id?: string
  gradingProfileId: string
  name: string
  shortName: string
}

export const classesApi = {
  formOptions: () => core.call<ClassFormOptions>('classes.formOptions', {}),
  /** Without a class, the blank form of a new class. Refused with "Classe introuvable." (not_found). */
  formData: (classId?: string) => core.call<ClassForm>('classes.formData', classId ? { classId } : {}),
  /** Refused with the form's first problem (invalid_form) before anything is written. */
  /**
   * Saves the class; a changed tuition is saved with the class's tariff. When pupils are already
   * charged the tuition it replaces, nothing is written and the answer carries the question to
   * ask (`classId` null) until the save is repeated with `applyTuitionChangeToStudents`.
   */
  save: (form: ClassForm, applyTuitionChangeToStudents = false) =>
    core.call<ClassSaveAnswer>('classes.save', { form, applyTuitionChangeToStudents }),
  archive: async (classId: string, reason: string) => {
    await core.call('classes.archive', reason.trim() ? { classId, reason } : { classId })
  },
  workspace: (classId: string) => core.call<ClassWorkspace>('classes.workspace', { classId }),
  eligibleStudents: async (query: string) =>
    (await core.call<{ rows: EligibleStudent[] }>('classes.eligibleStudents', { query })).rows,
  exportTab: (classId: string, tab: ExportedTab, search: string) =>
    core.call<ExportedFile>('classes.exportTab', { classId, tab, search }),
  /** The year's active classes, in class order. */
  choices: async () => (await core.call<{ classes: Choice[] }>('classes.choices', {})).classes,
}

export const programsApi = {
  list: async () => (await core.call<{ rows: ProgramRow[] }>('programs.list', {})).rows,
  save: async (form: ProgramForm) => (await core.call<{ programId: string }>('programs.save', { ...form })).programId,
  /** Refused with "Programme introuvable." for an unknown program. */
  archive: async (programId: string, reason: string) => {
    await core.call('programs.archive', { programId, reason })
  },
}
