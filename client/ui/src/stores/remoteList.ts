// One resource list read a page at a time from the core (the years, classes, teachers, subjects
// and courses lists): its declaration and action catalog, the page shown, the search (asked
// 250 ms after the last keystroke, from the first page), the filters (from the first page too),
// its export (the files of the whole list, with the search and filters shown) and a notice the
// list shows after a change. What else the list's page shows (the choices of its filters, the
// sections of the school) is read along with it: `readAlongside` runs when the list opens and
// when the core announces a change, and its failure leaves the list shown. Used inside a
// store's setup; the core searches, filters, pages, words the range and writes the files.
import { computed, reactive, ref, shallowRef, type UnwrapNestedRefs } from 'vue'
import { type ListPage, listsApi } from '../api/lists'
import { screensApi } from '../api/screens'
import type { ResourceListSpecification, ScreenAction } from '../components/generic/types'
import { errorMessage } from '../feedback/errors'
import { useAbilitiesStore } from './abilities'
import { changeFollower } from './following'
import { listExport } from './listExport'

/** How long the search waits after the last keystroke before asking the core. */
export const SEARCH_DELAY_MS = 250

export function remoteList<Row>(
  screenId: string,
  port: string,
  filterKeys: readonly string[],
  readAlongside: () => Promise<unknown> = () => Promise.resolve(),
) {
  const abilities = useAbilitiesStore()

  const declaration = ref<ResourceListSpecification | null>(null)
  const actions = ref<ScreenAction[]>([])
  /** Why the declaration could not be read; the list is not shown then. */
  const setupError = ref('')
  const listPage = shallowRef<ListPage<Row> | null>(null)
  const rows = computed<Row[]>(() => listPage.value?.rows ?? [])
  const total = computed(() => listPage.value?.total ?? 0)
  const state = ref<'loading' | 'ready' | 'error'>('loading')
  const reloading = ref(false)
  const error = ref('')
  /** A message the list keeps above its rows after a change (a partial failure). */
  const notice = ref('')

  const searchText = ref('')
  const pageNumber = ref(1)
  const blankFilters = () => Object.fromEntries(filterKeys.map((key) => [key, '']))
  const filters = reactive<Record<string, string>>(blankFilters())

  let searchTimer: ReturnType<typeof setTimeout> | null = null
  const stopSearchTimer = () => {
    if (searchTimer !== null) clearTimeout(searchTimer)
    searchTimer = null
  }

  /** What the search field shows. */
  const search = computed(() => searchText.value)
  /** The page asked for: the core answers it, or its last page when the list is shorter. */
  const page = computed(() => pageNumber.value)

  /** The text typed shows at once; the core is asked for its first page once typing pauses. */
  function setSearch(text: string): void {
    searchText.value = text
    stopSearchTimer()
    searchTimer = setTimeout(() => {
      searchTimer = null
      pageNumber.value = 1
      void reload()
    }, SEARCH_DELAY_MS)
  }

  function setPage(number: number): void {
    pageNumber.value = number
    void reload()
  }

  function setFilter(key: string, value: string): void {
    filters[key] = value
    pageNumber.value = 1
    void reload()
  }

  /** Only the answer to the latest question is kept. */
  let asked = 0
  async function load(): Promise<void> {
    const question = ++asked
    try {
      const answer = await listsApi.page<Row>(port, {
        search: searchText.value,
        filters: { ...filters },
        page: pageNumber.value,
      })
      if (question !== asked) return
      listPage.value = answer
      pageNumber.value = answer.page
      error.value = ''
      state.value = 'ready'
    } catch (failure) {
      if (question !== asked) return
      error.value = errorMessage(failure)
      state.value = 'error'
    } finally {
      if (question === asked) reloading.value = false
    }
  }

  async function reload(): Promise<void> {
    reloading.value = true
    await load()
  }

  const exports = reactive(listExport(port, () => ({ search: searchText.value, filters })))

  const alongside = () => readAlongside().catch(() => undefined)

  /**
   * Opens the list afresh: declaration, catalog, abilities, export options and what is read
   * alongside, then its first page.
   */
  async function open(): Promise<void> {
    stopSearchTimer()
    declaration.value = null
    setupError.value = ''
    listPage.value = null
    state.value = 'loading'
    error.value = ''
    notice.value = ''
    searchText.value = ''
    pageNumber.value = 1
    Object.assign(filters, blankFilters())
    try {
      const [declared, catalog] = await Promise.all([
        screensApi.specification(screenId),
        screensApi.actions(),
        abilities.refresh(),
        exports.readOptions(),
        alongside(),
      ])
      if (declared.pattern !== 'resource-list') throw new Error(`${screenId} is not a resource list`)
      declaration.value = declared
      actions.value = catalog
    } catch (failure) {
      setupError.value = errorMessage(failure)
      return
    }
    await load()
  }

  /** Leaving the list: a search still waiting is dropped. */
  function close(): void {
    stopSearchTimer()
  }

  return {
    declaration,
    actions,
    setupError,
    listPage,
    rows,
    total,
    state,
    reloading,
    error,
    notice,
    search,
    setSearch,
    page,
    setPage,
    filters,
    setFilter,
    exports,
    open,
    reload,
    close,
    follow: changeFollower(() => void Promise.all([reload(), alongside()])),
  }
}

/** A remote list as a store holds it (reactive, its refs unwrapped). */
export type RemoteList<Row> = UnwrapNestedRefs<ReturnType<typeof remoteList<Row>>>
