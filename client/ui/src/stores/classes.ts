// The classes of the work context's year: the classes list (CLA-001) a page at a time, the class
// file (CLA-010), the class form, archiving, the export of a tab of the file, and the programs
// that waves and promotions belong to. Each screen's declaration and action catalog come from
// the core with its data; the core searches and pages the list, checks every form and
// permission and words every refusal.
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import {
  type ClassForm,
  type ClassFormOptions,
  type ClassRow,
  type ClassWorkspace,
  type ExportedTab,
  type ProgramForm,
  type ProgramRow,
  classesApi,
  programsApi,
} from '../api/classes'
import { type ListPage, listsApi } from '../api/lists'
import { screensApi } from '../api/screens'
import type { RecordTabsSpecification, ResourceListSpecification, ScreenAction } from '../components/generic/types'
import { errorCode, errorMessage } from '../feedback/errors'
import { formatCount } from '../format'
import { changeFollower } from './following'

const LIST_SCREEN_ID = 'CLA-001'
const LIST_PORT = 'classes.list'
const CLASS_SCREEN_ID = 'CLA-010'

/** How long the search waits after the last keystroke before it asks the core. */
export const SEARCH_DELAY_MS = 180

const GROUP_KINDS_WITH_PROGRAMS = new Set(['cohort', 'promotion'])

export const useClassesStore = defineStore('classes', () => {
  // --- the catalog and the form's choices, shared by the screens

  const actions = ref<ScreenAction[]>([])
  /** The post is offered the action (an unknown one never). */
  const offers = (actionId: string) => actions.value.some((action) => action.actionId === actionId && action.allowed)

  /** The sections, teachers, programs and cycle choices of the school; null until read. */
  const options = shallowRef<ClassFormOptions | null>(null)
  async function readOptions(): Promise<ClassFormOptions> {
    options.value = await classesApi.formOptions()
    return options.value
  }

  /** A section offers waves or promotions: the list shows its programs bar. */
  const hasProgramSections = computed(
    () => options.value?.profiles.some((section) => GROUP_KINDS_WITH_PROGRAMS.has(section.groupKind)) ?? false,
  )

  // --- the classes list

  const listDeclaration = ref<ResourceListSpecification | null>(null)
  /** Why the list's declaration could not be read; the list is not shown then. */
  const listSetupError = ref('')
  const listPage = shallowRef<ListPage<ClassRow> | null>(null)
  const rows = computed(() => listPage.value?.rows ?? [])
  const listState = ref<'loading' | 'ready' | 'error'>('loading')
  const reloading = ref(false)
  const listError = ref('')

  /** "12 classes"; empty until the first page is read. */
  const countText = computed(() => {
    const total = listPage.value?.total
    if (total === undefined) return ''
    return `${formatCount(total)} ${total > 1 ? 'classes' : 'classe'}`
  })

  /**
   * The main teacher's column: shown when the school has a secondary section or a class of the
   * page is a secondary one.
   */
  const showsMainTeacher = computed(
    () =>
      (options.value?.profiles.some((section) => section.key === 'secondary') ?? false) ||
      rows.value.some((row) => row.is_secondary),
  )

  /** What the search field shows; the core is asked once typing pauses. */
  const typedSearch = ref('')
  /** The search the page shown answers. */
  const appliedSearch = ref('')
  const filterValues = ref<Record<string, string>>({ cycle: '' })
  const pageNumber = ref(1)
  let searchTimer: ReturnType<typeof setTimeout> | null = null

  const cancelPendingSearch = () => {
    if (searchTimer !== null) clearTimeout(searchTimer)
    searchTimer = null
  }

  /** A search is applied SEARCH_DELAY_MS after the last keystroke, from the first page. */
  const search = computed({
    get: () => typedSearch.value,
    set: (text: string) => {
      typedSearch.value = text
      cancelPendingSearch()
      searchTimer = setTimeout(() => {
        searchTimer = null
        appliedSearch.value = text
        pageNumber.value = 1
        void reloadList()
      }, SEARCH_DELAY_MS)
    },
  })

  /** A filter changed reads the first page at once. */
  function setFilter(key: string, value: string): void {
    filterValues.value = { ...filterValues.value, [key]: value }
    pageNumber.value = 1
    void reloadList()
  }

  const page = computed({
    get: () => pageNumber.value,
    set: (number: number) => {
      pageNumber.value = number
      void reloadList()
    },
  })

  /** Only the answer to the latest question is kept: a slower earlier answer is dropped. */
  let asked = 0
  async function loadList(): Promise<void> {
    const question = ++asked
    try {
      const answer = await listsApi.page<ClassRow>(LIST_PORT, {
        search: appliedSearch.value,
        filters: { ...filterValues.value },
        page: pageNumber.value,
      })
      if (question !== asked) return
      listPage.value = answer
      pageNumber.value = answer.page
      listError.value = ''
      listState.value = 'ready'
    } catch (failure) {
      if (question !== asked) return
      listError.value = errorMessage(failure)
      listState.value = 'error'
    } finally {
      if (question === asked) reloading.value = false
    }
  }

  /** Opens the list afresh: its declaration, the catalog and the school's sections, then page 1. */
  async function openList(): Promise<void> {
    cancelPendingSearch()
    listDeclaration.value = null
    listSetupError.value = ''
    listPage.value = null
    listState.value = 'loading'
    listError.value = ''
    typedSearch.value = ''
    appliedSearch.value = ''
    filterValues.value = { cycle: '' }
    pageNumber.value = 1
    try {
      const [declared, catalog] = await Promise.all([
        screensApi.specification(LIST_SCREEN_ID),
        screensApi.actions(),
        readOptions(),
      ])
      if (declared.pattern !== 'resource-list') throw new Error(`${LIST_SCREEN_ID} is not a resource list`)
      listDeclaration.value = declared
      actions.value = catalog
    } catch (failure) {
      listSetupError.value = errorMessage(failure)
      return
    }
    await loadList()
  }

  /** Reads the page and the sections again while the rows shown stay in place. */
  async function reloadList(): Promise<void> {
    reloading.value = true
    await Promise.all([loadList(), readOptions().catch(() => options.value)])
  }

  /** Leaving the list: a search still waiting is dropped. */
  function closeList(): void {
    cancelPendingSearch()
  }

  // --- the class file

  const classDeclaration = ref<RecordTabsSpecification | null>(null)
  const workspace = shallowRef<ClassWorkspace | null>(null)
  /** loading, ready, missing (no such class in the year) or error (the file could not be read). */
  const classState = ref<'loading' | 'ready' | 'missing' | 'error'>('loading')
  const classError = ref('')
  const shownClassId = ref('')

  /** Opens a class's file; `quietly` keeps the file shown while it is read again. */
  async function openClass(id: string, quietly = false): Promise<void> {
    shownClassId.value = id
    if (!quietly) {
      classState.value = 'loading'
      workspace.value = null
    }
    try {
      const [declared, catalog, file] = await Promise.all([
        classDeclaration.value ? Promise.resolve(classDeclaration.value) : screensApi.specification(CLASS_SCREEN_ID),
        screensApi.actions(),
        classesApi.workspace(id),
      ])
      if (id !== shownClassId.value) return
      if (declared.pattern !== 'record-tabs') throw new Error(`${CLASS_SCREEN_ID} is not a record with tabs`)
      classDeclaration.value = declared
      actions.value = catalog
      workspace.value = file
      classError.value = ''
      classState.value = file.record ? 'ready' : 'missing'
    } catch (failure) {
      if (id !== shownClassId.value) return
      workspace.value = null
      classError.value = errorMessage(failure)
      classState.value = errorCode(failure) === 'not_found' ? 'missing' : 'error'
    }
  }

  // --- programs

  const programs = shallowRef<ProgramRow[]>([])
  async function readPrograms(): Promise<void> {
    programs.value = await programsApi.list()
  }

  return {
    actions,
    offers,
    options,
    readOptions,
    hasProgramSections,
    listDeclaration,
    listSetupError,
    listPage,
    rows,
    listState,
    reloading,
    listError,
    countText,
    showsMainTeacher,
    search,
    appliedSearch,
    filterValues,
    setFilter,
    page,
    openList,
    reloadList,
    closeList,
    followList: changeFollower(() => void reloadList()),
    classDeclaration,
    workspace,
    classState,
    classError,
    openClass,
    followClass: changeFollower(() => void openClass(shownClassId.value, true)),
    /** Without a class, the blank form of a new class in the year. */
    formData: (classId?: string) => classesApi.formData(classId),
    /** Answers the class's identifier. */
    save: (form: ClassForm) => classesApi.save(form),
    archive: (classId: string, reason: string) => classesApi.archive(classId, reason),
    exportTab: (classId: string, tab: ExportedTab, search: string) => classesApi.exportTab(classId, tab, search),
    /** The year's active classes, in class order (course form, filters). */
    choices: () => classesApi.choices(),
    eligibleStudents: (query: string) => classesApi.eligibleStudents(query),
    programs,
    readPrograms,
    /** Answers the program's identifier. */
    saveProgram: (form: ProgramForm) => programsApi.save(form),
    archiveProgram: (programId: string, reason: string) => programsApi.archive(programId, reason),
  }
})
