// RPC methods of the teaching staff and catalog: teachers (form, save, archive, file), subjects
// (form, save, archive, detail), courses (form, choices, save, creation for several classes,
// archive, file) and the school timetable. The course form's class choices are
// `classes.choices` (api/classes.ts). The lists themselves are pages of `lists.page`
// (ports "teachers.list", "subjects.list", "courses.list"). The core checks every form and
// permission, answers for the work context's selected year, and words every refusal.
import { core } from '../core/client'

export interface Choice {
  id: string
  label: string
}

// --- teachers

/** A row of the "teachers.list" port. */
export interface TeacherRow {
  id: string
  matricule: string
  full_name: string
  primary_subject_id: string | null
  primary_subject_name: string | null
  phone: string
  employment_status: string
  employment_status_label: string
  class_count: number
  weekly_minutes: number
}

/** The teacher form: every field as text ("" when empty), with the record's version. */
export interface TeacherForm {
  id: string
  schoolId?: string
  matricule: string
  firstName: string
  lastName: string
  gender: string
  educationLevel: string
  birthDate: string
  birthPlace: string
  phone: string
  emergencyPhone: string
  email: string
  address: string
  primarySubjectId: string
  employmentStatus: string
  employmentType: string
  hiredOn: string
  leftOn: string
  version?: number | string
}

export interface TeacherRecord extends TeacherRow {
  first_name: string
  last_name: string
  education_level: string | null
  gender: string | null
  birth_date: string | null
  birth_place: string
  email: string
  address: string
  emergency_phone: string
  employment_type: string
  hired_on: string | null
  left_on: string | null
  /** None without an arrival date. */
  years_of_service: number | null
}

export interface TeacherAssignment {
  id: string
  class_id: string
  class_name: string
  subject_name: string
  role: string
  weekly_minutes: number
  coefficient: number
  progress: number | null
}

export interface TeacherWorkspace {
  record: TeacherRecord | null
  assignments?: TeacherAssignment[]
}

// --- subjects

/** A row of the "subjects.list" port. */
export interface SubjectRow {
  id: string
  name: string
  short_name: string
  cycle_scope: string
  default_scale: number
  default_coefficient: number
  status: string
  course_count: number
  average_coefficient: number | null
}

export interface SubjectForm {
  id: string
  schoolId?: string
  name: string
  shortName: string
  cycleScope: string
  defaultScale: number | string
  defaultCoefficient: number | string
  color: string
  status?: string
}

export interface SubjectCourse extends CourseRow {
  class_cycle: string
}

export interface SubjectDetail {
  record: (SubjectRow & { color: string }) | null
  courses?: SubjectCourse[]
  teacher_count?: number
  class_count?: number
  average_progress?: number | null
}

// --- courses

/** A row of the "courses.list" port. */
export interface CourseRow {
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
  progress: number | null
  status: string
}

export interface CourseForm {
  id: string
  schoolId?: string
  yearId?: string
  classId: string
  subjectId: string
  teacherId: string
  /** What was typed; text that is no number is sent as it is, for the core to refuse. */
  coefficient: number | string
  weeklyMinutes: number | string
  subjectName?: string
}

export interface CourseOptions {
  subjects: Choice[]
  teachers: Choice[]
}

export interface BulkCourses {
  subjectId: string
  teacherId: string
  coefficient: number | string
  weeklyMinutes: number | string
  classIds: string[]
}

/** What creating courses for several classes did; `message` words a partial failure. */
export interface BulkOutcome {
  created: number
  failed: number
  message: string
}

export interface CourseRecord {
  id: string
  class_id: string
  class_name: string
  subject_id?: string
  subject_name: string
  subject_code: string
  teacher_id: string | null
  teacher_name: string | null
  teacher_matricule: string | null
  coefficient: number
  weekly_minutes: number
  status: string
  version?: number
  year_name?: string
  student_count: number
  chapter_count: number
  completed_chapter_count: number
  evaluation_count: number
  progress?: number | null
  period_average: number | null
  period_name?: string | null
}

export interface CourseEvaluation {
  id: string
  title?: string
  name?: string
  date?: string | null
  status?: string
  status_label?: string
  [field: string]: unknown
}

export interface CourseWorkspace {
  record: CourseRecord | null
  evaluations?: CourseEvaluation[]
}

// --- timetable

export interface ScheduleSession {
  id: string
  weekday: number
  day_label: string
  starts_at: string
  ends_at: string
  time_label: string
  class_id: string
  class_name: string
  subject_name: string
  teacher_name: string
  room: string
}

export interface ScheduleQuery {
  search: string
  classId: string
  /** 0 for every day, else 1 (Monday) … 6 (Saturday). */
  weekday: number
}

export interface ScheduleAnswer {
  rows: ScheduleSession[]
  /** The classes present in the year's sessions, by name. */
  classes: Choice[]
  /** "12 séances". */
  countText: string
}

export const teachingApi = {
  /** Without an identifier, the blank form of a new teacher. */
  teacherForm: (teacherId?: string) =>
    core.call<TeacherForm>('teachers.formData', teacherId ? { teacherId } : {}),
  saveTeacher: async (form: TeacherForm) =>
    (await core.call<{ teacherId: string }>('teachers.save', { form })).teacherId,
  archiveTeacher: async (teacherId: string, reason: string) => {
    await core.call('teachers.archive', { teacherId, reason })
  },
  teacherWorkspace: (teacherId: string) => core.call<TeacherWorkspace>('teachers.workspace', { teacherId }),

  subjectForm: (subjectId?: string) =>
    core.call<SubjectForm>('subjects.formData', subjectId ? { subjectId } : {}),
  saveSubject: async (form: SubjectForm) =>
    (await core.call<{ subjectId: string }>('subjects.save', { form })).subjectId,
  archiveSubject: async (subjectId: string) => {
    await core.call('subjects.archive', { subjectId })
  },
  subjectDetail: (subjectId: string) => core.call<SubjectDetail>('subjects.detail', { subjectId }),

  courseForm: (courseId?: string) => core.call<CourseForm>('courses.formData', courseId ? { courseId } : {}),
  courseOptions: () => core.call<CourseOptions>('courses.options'),
  saveCourse: async (form: CourseForm) => (await core.call<{ courseId: string }>('courses.save', { form })).courseId,
  /** Refused whole, nothing written, when a chosen class already has the subject or none is chosen. */
  bulkCreateCourses: (input: BulkCourses) => core.call<BulkOutcome>('courses.bulkCreate', { ...input }),
  archiveCourse: async (courseId: string) => {
    await core.call('courses.archive', { courseId })
  },
  courseWorkspace: (courseId: string, periodId?: string) =>
    core.call<CourseWorkspace>('courses.workspace', periodId ? { courseId, periodId } : { courseId }),

  scheduleSessions: (query: ScheduleQuery) => core.call<ScheduleAnswer>('schedule.sessions', { ...query }),
}
