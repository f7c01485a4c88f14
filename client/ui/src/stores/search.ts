// The global search ("Recherche globale"). A query of two characters or more is asked of the
// core 160 ms after the last keystroke, or at once; an answer that arrives after a newer query
// is dropped. Changing the work context clears the search.
import { defineStore } from 'pinia'
import { computed, ref, watch } from 'vue'
import { shellApi } from '../api/shell'
import { CoreError } from '../core/client'
import type { SearchResult } from '../core/types'
import { useAppStore } from './app'

/** A query waits this long after the last keystroke before it is asked. */
export const SEARCH_DEBOUNCE_MS = 160
/** Shorter queries (once trimmed) are not asked. */
export const MIN_QUERY_LENGTH = 2
/** What the search says when it failed without a message of the core. */
const SEARCH_UNAVAILABLE = 'Recherche locale indisponible.'

export const useSearchStore = defineStore('search', () => {
  const app = useAppStore()

  const query = ref('')
  const results = ref<SearchResult[]>([])
  /** True once an answer (or a failure) came for the query asked last. */
  const searched = ref(false)
  const failure = ref('')
  let timer: ReturnType<typeof setTimeout> | undefined
  let latest = 0

  /** A school is open and the post holds a permission: there is something to search. */
  const canSearch = computed(() => app.activeSchool !== null && (app.workstation?.postPermissions.length ?? 0) > 0)

  /** The results grouped by section, in the order the core sends them. */
  const sections = computed(() => {
    const groups: { title: string; results: SearchResult[] }[] = []
    for (const result of results.value) {
      const group = groups.find((candidate) => candidate.title === result.section)
      if (group) group.results.push(result)
      else groups.push({ title: result.section, results: [result] })
    }
    return groups
  })

  function clear(): void {
    clearTimeout(timer)
    latest += 1
    query.value = ''
    results.value = []
    searched.value = false
    failure.value = ''
  }

  /** Asks the core at once. */
  async function search(): Promise<void> {
    clearTimeout(timer)
    const text = query.value.trim()
    const asked = ++latest
    if (text.length < MIN_QUERY_LENGTH || !canSearch.value) {
      results.value = []
      searched.value = false
      failure.value = ''
      return
    }
    try {
      const answer = await shellApi.search(text)
      if (asked !== latest) return
      results.value = answer
      failure.value = ''
    } catch (error) {
      if (asked !== latest) return
      results.value = []
      failure.value = error instanceof CoreError && error.message !== '' ? error.message : SEARCH_UNAVAILABLE
    }
    searched.value = true
  }

  /** Asks the core once the typing pauses. */
  function typed(): void {
    clearTimeout(timer)
    timer = setTimeout(() => void search(), SEARCH_DEBOUNCE_MS)
  }

  /** Drops a query still waiting for the typing to pause. */
  function cancelPending(): void {
    clearTimeout(timer)
  }

  watch(
    () => `${app.workContext?.kind}:${app.workContext?.id}`,
    () => clear(),
  )

  return { query, results, searched, failure, canSearch, sections, clear, search, typed, cancelPending }
})
