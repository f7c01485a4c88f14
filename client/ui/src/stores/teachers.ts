// The teaching staff: the teachers list a page at a time (with the subjects its filter offers),
// a teacher's file with his assignments, the teacher form and archiving. The core searches and
// pages the list, checks the form and every permission, and words each refusal.
import { defineStore } from 'pinia'
import { reactive, ref } from 'vue'
import { type Choice, type TeacherForm, type TeacherRow, teachingApi } from '../api/teaching'
import type { RecordTabsSpecification } from '../components/generic/types'
import { remoteList } from './remoteList'
import { remoteRecord } from './remoteRecord'

export const useTeachersStore = defineStore('teachers', () => {
  /** The subjects offered by the list's filter and the teacher form. */
  const subjects = ref<Choice[]>([])

  async function readSubjects(): Promise<void> {
    subjects.value = (await teachingApi.courseOptions()).subjects
  }

  /** The list, with its subject filter's choices. */
  const list = reactive(remoteList<TeacherRow>('TEA-001', 'teachers.list', ['subjectId'], readSubjects))

  const file = reactive(
    remoteRecord<RecordTabsSpecification, Awaited<ReturnType<typeof teachingApi.teacherWorkspace>>>(
      'TEA-010',
      'record-tabs',
      (id) => teachingApi.teacherWorkspace(id),
    ),
  )

  return {
    list,
    subjects,
    readSubjects,
    file,
    /** Without an identifier, the blank form of a new teacher. */
    form: (teacherId?: string) => teachingApi.teacherForm(teacherId),
    /** Answers the teacher's identifier. */
    save: (form: TeacherForm) => teachingApi.saveTeacher(form),
    archive: (teacherId: string, reason: string) => teachingApi.archiveTeacher(teacherId, reason),
  }
})
