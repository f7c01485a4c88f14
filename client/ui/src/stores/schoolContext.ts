// The school context the screens work in (the school, year and period) with the figures of that
// year for the departments launcher, counted afresh at each read.
import { defineStore } from 'pinia'
import { shallowRef } from 'vue'
import { schoolApi } from '../api/school'
import type { SchoolContextWithStats } from '../core/types'

export type DepartmentFigureKey = keyof NonNullable<SchoolContextWithStats['departmentFigures']>

export const useSchoolContextStore = defineStore('schoolContext', () => {
  /** Null until read, and while it is read again. */
  const context = shallowRef<SchoolContextWithStats | null>(null)

  async function load(): Promise<SchoolContextWithStats> {
    context.value = null
    context.value = await schoolApi.context()
    return context.value
  }

  /** The lines of figures the core counted for a department; none until read. */
  const figuresOf = (key: string): string[] => context.value?.departmentFigures?.[key as DepartmentFigureKey] ?? []

  return { context, load, figuresOf }
})
