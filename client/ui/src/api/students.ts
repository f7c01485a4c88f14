// RPC methods of the pupils: the creation form's choices, creating a pupil with his enrollment
// and automatic fees, his edit form and its save, his photo, his file, the class change, the
// enrollment type (the Direction), withdrawing an enrollment, archiving and deleting pupils,
// the confirmations' texts and the year's class choices. The register itself is the
// `students.list` port of `lists.page`. The core checks every form and permission; a refusal
// comes back as a CoreError with its French message.
import { core } from '../core/client'

/** One row of the `students.list` port (the register). Blank values are null. */
export interface StudentRow {
  id: string
  matricule: string | null
  educmaster_number: string | null
  full_name: string
  gender: string | null
  status: string
  class_id: string | null
  class_name: string | null
  guardian_name: string | null
  guardian_phone: string | null
  birth_date: string | null
  enrollment_status: string | null
  enrolled_on: string | null
  /** The photo's reference: a data URL, or an address. */
  photo_storage_key: string | null
  photo_media_type: string | null
  gender_label: string
  status_label: string
  /** The class, or "Non affecté". */
  class_label: string
  /** The matricule, or "Sans matricule". */
  matricule_label: string
}

export interface ClassChoice {
  id: string
  label: string
  level: string
}

export interface Option {
  value: string
  label: string
}

export interface StudentFormOptions {
  classes: ClassChoice[]
  defaultClassId: string
  /** ISO date. */
  today: string
  nationality: string
  relationships: string[]
  /** Begins with "" ("Non renseigné"). */
  secondRelationships: string[]
  genders: Option[]
  statuses: Option[]
  enrollmentTypes: Option[]
}

export interface GuardianForm {
  firstName: string
  lastName: string
  relationship: string
  phone: string
  alternatePhone: string
  email: string
  occupation: string
}

export interface EnrollmentForm {
  classId: string
  /** ISO date. */
  enrolledOn: string
  enrollmentType: string
}

/** A cropped photo as the creation form sends it. */
export interface PhotoUpload {
  fileName: string
  mediaType: string
  dataUrl: string
}

/** The creation form (with `enrollment`) and the edit form (with `id` and `version`). */
export interface StudentForm {
  id?: string
  version?: number
  firstName: string
  lastName: string
  matricule: string
  educmasterNumber: string
  gender: string
  /** ISO date, or empty. */
  birthDate: string
  birthPlace: string
  nationality: string
  address: string
  status: string
  guardian: GuardianForm
  secondGuardian: GuardianForm
  enrollment?: EnrollmentForm
  photo?: PhotoUpload
}

/** The file's record: the register's fields with the enrollment, guardians and figures. */
export interface StudentRecord extends StudentRow {
  first_name: string | null
  last_name: string | null
  birth_place: string | null
  nationality: string | null
  address: string | null
  guardian_relationship: string | null
  guardian_alternate_phone: string | null
  guardian_email: string | null
  guardian_occupation: string | null
  guardian_first_name: string | null
  guardian_last_name: string | null
  second_guardian_name: string | null
  second_guardian_first_name: string | null
  second_guardian_last_name: string | null
  second_guardian_relationship: string | null
  second_guardian_phone: string | null
  second_guardian_alternate_phone: string | null
  second_guardian_email: string | null
  second_guardian_occupation: string | null
  school_year_id: string
  year_name: string | null
  enrollment_id: string | null
  enrollment_type: string | null
  enrollment_type_label: string
  expected_amount: number
  paid_amount: number
  adjustment_amount: number
  balance: number
  average: number | null
  /** "Non calculée" while the pupil has no average. */
  average_label: string | null
  attendance_rate: number | null
  dossier_complete: boolean
}

export interface StudentEnrollment {
  id: string
  year_name: string | null
  class_name: string | null
  class_id: string | null
  enrolled_on: string | null
  ended_on: string | null
  status: string
  exit_reason: string | null
  enrollment_type: string
}

export interface StudentResult {
  subject_id: string
  subject_name: string
  coefficient: number
  average: number | null
  previous_average: number | null
}

export interface StudentBulletin {
  id: string
  period_name: string | null
  year_name: string | null
  created_at: string | null
  generated_document_id: string | null
}

export interface StudentPayment {
  id: string
  receipt_number: string | null
  amount: number
  paid_on: string | null
  payment_method: string
  status: string
}

export interface StudentFee {
  id: string
  fee_plan_id: string
  label: string
  kind: string | null
  amount: number
  status: string
  optional_selection: boolean
}

export interface StudentWorkspace {
  /** The section's grading: its scale and decimals write the average. */
  gradingProfile: { defaultScale: number | null; decimalPlaces: number; [key: string]: unknown } | null
  record: StudentRecord
  enrollments: StudentEnrollment[]
  results: StudentResult[]
  bulletins: StudentBulletin[]
  payments: StudentPayment[]
  fees: StudentFee[]
}

export interface Confirmations {
  archive: { title: string; message: string; confirm: string }
  delete: { title: string; message: string }
}

export interface DeletionSummary {
  deleted: string[]
  refused: number
  messages: string[]
  /** "<ok> supprimé(s) · <n> refusé(s) : …", or "" when none was refused. */
  message: string
}

export type ClassChangeOrigin = 'student' | 'class'

export const studentsApi = {
  /** The creation form's choices; `classId` is preselected when it is one of the year's. */
  formOptions: (classId = '') => core.call<StudentFormOptions>('students.formOptions', { classId }),
  /** Refused with the form's first problem (invalid_form) before anything is written. */
  create: async (form: StudentForm) =>
    (await core.call<{ studentId: string }>('students.create', { form })).studentId,
  /** Refused with "Le dossier à modifier est introuvable.". */
  formData: (studentId: string) => core.call<StudentForm>('students.formData', { studentId }),
  saveProfile: async (form: StudentForm) => {
    await core.call('students.saveProfile', { form })
  },
  savePhoto: async (studentId: string, photo: PhotoUpload) => {
    await core.call('students.savePhoto', { studentId, ...photo })
  },
  /** Null for a pupil the post does not see. */
  workspace: (studentId: string) => core.call<StudentWorkspace | null>('students.workspace', { studentId }),
  assignClass: async (studentId: string, classId: string, enrolledOn: string, from: ClassChangeOrigin) =>
    (await core.call<{ enrollmentId: string }>('students.assignClass', { studentId, classId, enrolledOn, from }))
      .enrollmentId,
  changeEnrollmentType: async (studentId: string, enrollmentType: string) => {
    await core.call('students.changeEnrollmentType', { studentId, enrollmentType })
  },
  withdrawEnrollment: async (enrollmentId: string, endedOn = '', reason = '') => {
    await core.call('students.withdrawEnrollment', { enrollmentId, endedOn, reason })
  },
  archive: async (studentIds: string[], reason = '') => {
    await core.call('students.archive', { studentIds, reason })
  },
  /** Every pupil is attempted; the refusals are counted and worded. */
  delete: (studentIds: string[]) => core.call<DeletionSummary>('students.delete', { studentIds }),
  confirmations: (count: number) => core.call<Confirmations>('students.confirmations', { count }),
  /** The year's active classes, in class order. */
  classChoices: async () => (await core.call<{ classes: ClassChoice[] }>('students.classChoices', {})).classes,
}
