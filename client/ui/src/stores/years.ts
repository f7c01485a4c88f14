// The school years: the years list (YEAR-001) with its search and paging, the page of one year
// (YEAR-010), and every change a year takes (the new-year form, the year edit, a period, a
// status). Each screen's declaration and action catalog come from the core with its data; the
// core checks every form and permission and words every label and refusal.
import { defineStore } from 'pinia'
import { computed, ref, watch } from 'vue'
import { screensApi } from '../api/screens'
import { type PeriodForm, type YearForm, type YearRow, type YearStatus, type YearWorkspace, yearsApi } from '../api/years'
import type { DashboardSpecification, ResourceListSpecification, ScreenAction } from '../components/generic/types'
import { errorCode, errorMessage } from '../feedback/errors'
import { useAppStore } from './app'
import { changeFollower } from './following'

const LIST_SCREEN_ID = 'YEAR-001'
const YEAR_SCREEN_ID = 'YEAR-010'
/** The list's page size when the declaration names none. */
const DEFAULT_PAGE_SIZE = 20

/** The text a search compares: no accents, no case, no surrounding spaces. */
const normalized = (text: string) =>
  text
    .normalize('NFD')
    .replace(/\p{Diacritic}/gu, '')
    .toLocaleLowerCase('fr-FR')
    .trim()

export const useYearsStore = defineStore('years', () => {
  const app = useAppStore()

  /** The post may create, edit, activate, close and reopen years. */
  const canWrite = computed(() => app.workstation?.postPermissions.includes('years.write') ?? false)

  // --- the years list

  const listDeclaration = ref<ResourceListSpecification | null>(null)
  const listActions = ref<ScreenAction[]>([])
  /** Why the list's declaration could not be read; the list is not shown then. */
  const listSetupError = ref('')
  const rows = ref<YearRow[]>([])
  const listState = ref<'loading' | 'ready' | 'error'>('loading')
  /** True while the list is read again with its cards kept in place. */
  const reloading = ref(false)
  const listError = ref('')
  /** The search on the years' names and the page shown: the core sends every year at once. */
  const search = ref('')
  const page = ref(1)

  const matching = computed(() => {
    const wanted = normalized(search.value)
    return wanted === '' ? rows.value : rows.value.filter((year) => normalized(year.name).includes(wanted))
  })
  const pageSize = computed(() => listDeclaration.value?.pagination.pageSize ?? DEFAULT_PAGE_SIZE)
  const shownRows = computed(() => matching.value.slice((page.value - 1) * pageSize.value, page.value * pageSize.value))

  watch(search, () => {
    page.value = 1
  })

  async function loadList(): Promise<void> {
    try {
      rows.value = await yearsApi.list()
      listError.value = ''
      listState.value = 'ready'
      const pages = Math.max(1, Math.ceil(matching.value.length / pageSize.value))
      if (page.value > pages) page.value = pages
    } catch (failure) {
      listError.value = errorMessage(failure)
      listState.value = 'error'
    }
  }

  /** Opens the list afresh: its declaration and action catalog, then the years. */
  async function openList(): Promise<void> {
    listDeclaration.value = null
    listSetupError.value = ''
    rows.value = []
    listState.value = 'loading'
    listError.value = ''
    search.value = ''
    page.value = 1
    try {
      const [declared, catalog] = await Promise.all([screensApi.specification(LIST_SCREEN_ID), screensApi.actions()])
      if (declared.pattern !== 'resource-list') throw new Error(`${LIST_SCREEN_ID} is not a resource list`)
      listDeclaration.value = declared
      listActions.value = catalog
    } catch (failure) {
      listSetupError.value = errorMessage(failure)
      return
    }
    await loadList()
  }

  /** Reads the years again while the cards shown stay in place. */
  async function reloadList(): Promise<void> {
    reloading.value = true
    try {
      await loadList()
    } finally {
      reloading.value = false
    }
  }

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
    listDeclaration,
    listActions,
    listSetupError,
    rows,
    listState,
    reloading,
    listError,
    search,
    page,
    matching,
    shownRows,
    openList,
    reloadList,
    followList: changeFollower(() => void reloadList()),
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
