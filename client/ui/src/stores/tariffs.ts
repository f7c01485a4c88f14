// The class tariffs of the work context's year: the tariffs list ("Tarifs et échéances") a page
// at a time with its figures and its export, and the tariff of one class as its screen edits it
// — the configuration read from the core, the instalment split and the summary the core works
// out as the user types, and the save. The core searches, filters and pages the list, checks
// the configuration and words every refusal; a save that would change a tuition pupils are
// charged answers the question to ask first.
import { defineStore } from 'pinia'
import { reactive, ref, shallowRef, watch } from 'vue'
import {
  type ClassTariffConfiguration,
  type ClassTariffSummary,
  type FeePlanClassChoice,
  TARIFFS_LIST_PORT,
  type TariffLine,
  type TariffListPage,
  type TariffSaveAnswer,
  type TariffState,
  feePlansApi,
  tariffsApi,
} from '../api/finance'
import { screensApi } from '../api/screens'
import { errorMessage } from '../feedback/errors'
import { changeFollower } from './following'
import { listExport } from './listExport'
import { useFeePlansStore } from './feePlans'

const SEARCH_DELAY_MS = 250
/** The classes list's action that needs classes.write. */
const CLASS_CREATE_ACTION = 'class.create'

export const useTariffsStore = defineStore('tariffs', () => {
  const feePlans = useFeePlansStore()

  // --- the tariffs list

  const search = ref('')
  const state = ref<TariffState>('')
  const page = ref(1)
  const listPage = shallowRef<TariffListPage | null>(null)
  const listLoading = ref(false)
  const listError = ref('')
  /** The post may create classes: "Configurer une classe". */
  const canWriteClasses = ref(false)
  const exporting = listExport(TARIFFS_LIST_PORT, () => {
    const filters: Record<string, string> = state.value ? { state: state.value } : {}
    return { search: search.value, filters }
  })

  let listRequest = 0
  /** Reads the page asked; `quietly` keeps the rows shown meanwhile. */
  async function loadList(quietly = false): Promise<void> {
    const request = ++listRequest
    if (!quietly) listLoading.value = true
    try {
      const answer = await tariffsApi.list({ search: search.value, state: state.value, page: page.value })
      if (request !== listRequest) return
      listPage.value = answer
      page.value = answer.page
      listError.value = ''
    } catch (failure) {
      if (request !== listRequest) return
      listPage.value = null
      listError.value = errorMessage(failure)
    } finally {
      if (request === listRequest) listLoading.value = false
    }
  }

  /** Opens the list: its first page, whether the post may export it or create classes. */
  async function openList(): Promise<void> {
    page.value = 1
    await Promise.all([
      loadList(),
      exporting.readOptions(),
      screensApi
        .actions()
        .then((actions) => {
          canWriteClasses.value = actions.some((action) => action.actionId === CLASS_CREATE_ACTION && action.allowed)
        })
        .catch(() => {
          canWriteClasses.value = false
        }),
    ])
  }

  let searchTimer: ReturnType<typeof setTimeout> | null = null
  /** The search is asked once typing pauses, from the first page. */
  function setSearch(text: string): void {
    search.value = text
    if (searchTimer) clearTimeout(searchTimer)
    searchTimer = setTimeout(() => {
      searchTimer = null
      page.value = 1
      void loadList(true)
    }, SEARCH_DELAY_MS)
  }

  function setState(next: TariffState): void {
    state.value = next
    page.value = 1
    void loadList(true)
  }

  function goToPage(next: number): void {
    page.value = next
    void loadList(true)
  }

  const followList = changeFollower(() => void loadList(true))

  // --- one class's tariff

  const classId = ref('')
  /** The configuration as the screen edits it; null until read. */
  const configuration = ref<ClassTariffConfiguration | null>(null)
  const summary = shallowRef<ClassTariffSummary | null>(null)
  const classes = shallowRef<FeePlanClassChoice[]>([])
  const classLoading = ref(false)
  const classError = ref('')

  async function openClass(id: string): Promise<void> {
    classId.value = id
    classLoading.value = true
    classError.value = ''
    configuration.value = null
    summary.value = null
    try {
      const [answer, choices] = await Promise.all([
        tariffsApi.classConfiguration(id),
        feePlansApi.classes(),
        feePlans.readCanWrite(),
      ])
      if (classId.value !== id) return
      configuration.value = answer.configuration
      summary.value = answer.summary
      classes.value = choices
    } catch (failure) {
      if (classId.value === id) classError.value = errorMessage(failure)
    } finally {
      if (classId.value === id) classLoading.value = false
    }
  }

  // The summary follows what the screen holds, asked of the core once typing pauses.
  let summaryTimer: ReturnType<typeof setTimeout> | null = null
  let summaryRequest = 0
  watch(
    configuration,
    (current) => {
      if (!current) return
      if (summaryTimer) clearTimeout(summaryTimer)
      summaryTimer = setTimeout(() => {
        summaryTimer = null
        const request = ++summaryRequest
        tariffsApi
          .summary(current)
          .then((next) => {
            if (request === summaryRequest && configuration.value === current) summary.value = next
          })
          .catch(() => undefined)
      }, 150)
    },
    { deep: true },
  )

  /** The instalments of `line` split into `count` by the core, the line left as it is. */
  const splitOf = (line: TariffLine, count: number) => tariffsApi.split(line, count)

  /** The line's schedule split into `count` instalments by the core. */
  async function split(line: TariffLine, count: number): Promise<void> {
    line.installments = await tariffsApi.split(line, count)
  }

  /**
   * Saves the configuration; answers the core's answer (its confirmation to ask when a tuition
   * pupils are charged would change). After a save the class is read again.
   */
  async function save(applyTuitionChangeToStudents = false): Promise<TariffSaveAnswer> {
    const current = configuration.value
    if (!current) throw new Error('No configuration is open.')
    const answer = await tariffsApi.save(current, applyTuitionChangeToStudents)
    if (answer.saved) await openClass(current.classId)
    return answer
  }

  return {
    search,
    state,
    page,
    listPage,
    listLoading,
    listError,
    canWriteClasses,
    exporting: reactive(exporting),
    openList,
    loadList,
    setSearch,
    setState,
    goToPage,
    followList,
    classId,
    configuration,
    summary,
    classes,
    classLoading,
    classError,
    openClass,
    split,
    splitOf,
    save,
  }
})
