// The courses of the selected year: the courses list a page at a time with its class and subject
// filters, a course's file, the course form with its choices, creation for several classes, and
// archiving (the course's active sessions go with it). The core checks every form, refuses a
// class that already has the subject, and words each refusal and a partial failure.
import { defineStore } from 'pinia'
import { reactive, ref } from 'vue'
import { classesApi } from '../api/classes'
import { type BulkCourses, type Choice, type CourseForm, type CourseRow, teachingApi } from '../api/teaching'
import type { RecordTabsSpecification } from '../components/generic/types'
import { remoteList } from './remoteList'
import { remoteRecord } from './remoteRecord'

export const useCoursesStore = defineStore('courses', () => {
  /** The choices of the filters and the forms: the year's active classes, subjects, teachers. */
  const classes = ref<Choice[]>([])
  const subjects = ref<Choice[]>([])
  const teachers = ref<Choice[]>([])

  async function readChoices(): Promise<void> {
    const [classChoices, options] = await Promise.all([classesApi.choices(), teachingApi.courseOptions()])
    classes.value = classChoices
    subjects.value = options.subjects
    teachers.value = options.teachers
  }

  /** The list, with its filters' choices. */
  const list = reactive(remoteList<CourseRow>('CRS-001', 'courses.list', ['classId', 'subjectId'], readChoices))

  const file = reactive(
    remoteRecord<RecordTabsSpecification, Awaited<ReturnType<typeof teachingApi.courseWorkspace>>>(
      'CRS-010',
      'record-tabs',
      (id) => teachingApi.courseWorkspace(id),
    ),
  )

  return {
    list,
    classes,
    subjects,
    teachers,
    readChoices,
    file,
    /** Without an identifier, the blank form of a new course. */
    form: (courseId?: string) => teachingApi.courseForm(courseId),
    /** Answers the course's identifier. */
    save: (form: CourseForm) => teachingApi.saveCourse(form),
    bulkCreate: (input: BulkCourses) => teachingApi.bulkCreateCourses(input),
    archive: (courseId: string) => teachingApi.archiveCourse(courseId),
  }
})
