// The school years: the years list (YEAR-001) a page at a time (through `remoteList.ts`), the
// page of one year (YEAR-010), and every change a year takes (the new-year form, the year edit,
// a period, a status). Each screen's declaration and action catalog come from the core with its
// data; the core searches and pages the list, checks every form and permission, says what the
// post may do, and words every label, status change and refusal.
import { defineStore } from 'pinia'
import { computed, reactive, ref, shallowRef } from 'vue'
import { screensApi } from '../api/screens'
import {
  type PeriodForm,
  type StatusChangeTexts,
  type YearForm,
  type YearRow,
  type YearStatus,
  type YearWording,
  type YearWorkspace,
  yearsApi,
} from '../api/years'
import type { DashboardSpecification, ScreenAction } from '../components/generic/types'
import { errorCode, errorMessage } from '../feedback/errors'
import { useAbilitiesStore } from './abilities'
import { useAppStore } from './app'
import { changeFollower } from './following'
import { remoteList } from './remoteList'

const YEAR_SCREEN_ID = 'YEAR-010'

export const useYearsStore = defineStore('years', () => {
  const app = useAppStore()
  const abilities = useAbilitiesStore()

  /** The post may create, edit, activate, close and reopen years. */
  const canWrite = computed(() => abilities.allows('changeYears'))

  /** How each status change and the period statuses read; null until read. */
  const wording = shallowRef<YearWording | null>(null)
  const readWording = async () => {
    wording.value ??= await yearsApi.statusChanges()
  }
  /** The wording of moving a year to `status`. */
  const statusChange = (status: YearStatus): StatusChangeTexts | undefined =>
    wording.value?.changes.find((change) => change.status === status)
  const periodStatuses = computed(() => wording.value?.periodStatuses ?? [])

  // --- the years list

  /** The list, with the wording of "Rendre active". */
  const list = reactive(remoteList<YearRow>('YEAR-001', 'years.list', [], readWording))

  // --- one year's page

  const yearDeclaration = ref<DashboardSpecification | null>(null)
  const yearActions = ref<ScreenAction[]>([])
  const workspace = ref<YearWorkspace | null>(null)
  /** loading, ready, missing (the school has no such year) or error (the year could not be read). */
  const yearState = ref<'loading' | 'ready' | 'missing' | 'error'>('loading')
  const yearError = ref('')
  const shownYearId = ref('')

  async function loadYear(id: string): Promise<void> {
    const [declared, catalog, next] = await Promise.all([
      yearDeclaration.value ? Promise.resolve(yearDeclaration.value) : screensApi.specification(YEAR_SCREEN_ID),
      screensApi.actions(),
      yearsApi.workspace(id),
      abilities.refresh(),
      readWording(),
    ])
    if (declared.pattern !== 'dashboard') throw new Error(`${YEAR_SCREEN_ID} is not a dashboard`)
    yearDeclaration.value = declared
    yearActions.value = catalog
    workspace.value = next
    yearState.value = 'ready'
  }

  /** Opens the page of a year; `quietly` keeps the page shown while it is read again. */
  async function openYear(id: string, quietly = false): Promise<void> {
    shownYearId.value = id
    if (!quietly) yearState.value = 'loading'
    try {
      await loadYear(id)
    } catch (failure) {
      if (id !== shownYearId.value) return
      workspace.value = null
      yearError.value = errorMessage(failure)
      yearState.value = errorCode(failure) === 'not_found' ? 'missing' : 'error'
    }
  }

  // --- changes

  /** "Rendre active": the year becomes the active one, and the context's year. */
  async function activate(yearId: string): Promise<void> {
    await yearsApi.setStatus(yearId, 'active')
    await app.refresh()
  }

  return {
    canWrite,
    statusChange,
    periodStatuses,
    list,
    yearDeclaration,
    yearActions,
    workspace,
    yearState,
    yearError,
    openYear,
    followYear: changeFollower(() => void openYear(shownYearId.value, true)),
    newForm: () => yearsApi.newForm(),
    addFormPeriod: (form: YearForm) => yearsApi.addFormPeriod(form),
    removeFormPeriod: (form: YearForm, index: number) => yearsApi.removeFormPeriod(form, index),
    /** Answers the new year's identifier. */
    create: (form: YearForm) => yearsApi.create(form),
    update: (yearId: string, name: string, startsOn: string, endsOn: string) =>
      yearsApi.update(yearId, name, startsOn, endsOn),
    /** Answers the period's identifier. */
    savePeriod: (form: PeriodForm) => yearsApi.savePeriod(form),
    /** An activated year becomes the work context's year: the caller re-reads the app state. */
    setStatus: (yearId: string, status: YearStatus) => yearsApi.setStatus(yearId, status),
    activate,
  }
})
