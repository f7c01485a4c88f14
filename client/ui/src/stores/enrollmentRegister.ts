// The registration register of the work context's year (/app/finance/enrollments): one page of
// the year's active enrollments with what each owes for its registration, the filters (search,
// class, type, payment state), the page size, and the file of every filtered row. The core
// filters, sorts, pages, words the range and builds the file.
import { defineStore } from 'pinia'
import { reactive, ref, shallowRef } from 'vue'
import {
  type EnrollmentRegisterPage,
  type EnrollmentRegisterQuery,
  enrollmentRegisterApi,
} from '../api/finance'
import type { ExportFormat } from '../api/lists'
import { errorMessage } from '../feedback/errors'
import { useAbilitiesStore } from './abilities'
import { changeFollower } from './following'

const SEARCH_DELAY_MS = 250
export const PAGE_SIZES = [20, 50, 100] as const

export const useEnrollmentRegisterStore = defineStore('enrollmentRegister', () => {
  const abilities = useAbilitiesStore()

  const query = reactive<EnrollmentRegisterQuery>({
    search: '',
    classId: '',
    enrollmentType: '',
    situation: '',
    page: 1,
    pageSize: 20,
  })
  const result = shallowRef<EnrollmentRegisterPage | null>(null)
  const loading = ref(false)
  const error = ref('')
  const canExport = ref(false)

  let request = 0
  async function load(quietly = false): Promise<void> {
    const asked = ++request
    if (!quietly) loading.value = true
    try {
      const answer = await enrollmentRegisterApi.page({ ...query })
      if (asked !== request) return
      result.value = answer
      query.page = answer.page
      error.value = ''
    } catch (failure) {
      if (asked !== request) return
      result.value = null
      error.value = errorMessage(failure)
    } finally {
      if (asked === request) loading.value = false
    }
  }

  /** Opens the register on its first page, and whether the post may export it. */
  async function open(): Promise<void> {
    query.page = 1
    await Promise.all([
      load(),
      abilities
        .refresh()
        .then((flags) => {
          canExport.value = flags.exportLists
        })
        .catch(() => {
          canExport.value = false
        }),
    ])
  }

  let searchTimer: ReturnType<typeof setTimeout> | null = null
  function setSearch(text: string): void {
    query.search = text
    if (searchTimer) clearTimeout(searchTimer)
    searchTimer = setTimeout(() => {
      searchTimer = null
      query.page = 1
      void load(true)
    }, SEARCH_DELAY_MS)
  }

  /** A filter or the page size changed: back to the first page. */
  function setFilter<K extends 'classId' | 'enrollmentType' | 'situation' | 'pageSize'>(
    key: K,
    value: EnrollmentRegisterQuery[K],
  ): void {
    query[key] = value
    query.page = 1
    void load(true)
  }

  function goToPage(page: number): void {
    query.page = page
    void load(true)
  }

  /** The file of every row the filters keep. */
  async function build(format: ExportFormat): Promise<{ url: string; name: string }> {
    const file = await enrollmentRegisterApi.exportFile({ ...query }, format)
    return { url: file.url, name: file.name }
  }

  // A change of year or school reads the first page again.
  const follow = changeFollower(() => void load(true))

  return { query, result, loading, error, canExport, open, load, setSearch, setFilter, goToPage, build, follow }
})
