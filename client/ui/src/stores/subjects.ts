// The subject catalog: the subjects list a page at a time, a subject's page (its courses of the
// year and its figures), the subject form and archiving. The core searches and pages the list,
// checks the form and every permission, and words each refusal.
import { defineStore } from 'pinia'
import { reactive } from 'vue'
import { type SubjectForm, type SubjectRow, teachingApi } from '../api/teaching'
import type { DashboardSpecification } from '../components/generic/types'
import { remoteList } from './remoteList'
import { remoteRecord } from './remoteRecord'

export const useSubjectsStore = defineStore('subjects', () => {
  const list = reactive(remoteList<SubjectRow>('SUB-001', 'subjects.list', ['cycle']))
  const detail = reactive(
    remoteRecord<DashboardSpecification, Awaited<ReturnType<typeof teachingApi.subjectDetail>>>(
      'SUB-010',
      'dashboard',
      (id) => teachingApi.subjectDetail(id),
    ),
  )

  return {
    list,
    detail,
    /** Without an identifier, the blank form of a new subject. */
    form: (subjectId?: string) => teachingApi.subjectForm(subjectId),
    /** Answers the subject's identifier. */
    save: (form: SubjectForm) => teachingApi.saveSubject(form),
    archive: (subjectId: string) => teachingApi.archiveSubject(subjectId),
  }
})
