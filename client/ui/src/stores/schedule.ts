// The school timetable of the selected year: the sessions the core lists for the search, the
// class and the day chosen, the classes present and the count it words. The search is asked
// 250 ms after the last keystroke; a class or a day at once.
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { type ScheduleAnswer, teachingApi } from '../api/teaching'
import { errorMessage } from '../feedback/errors'
import { changeFollower } from './following'
import { SEARCH_DELAY_MS } from './remoteList'

export const useScheduleStore = defineStore('schedule', () => {
  const answer = shallowRef<ScheduleAnswer | null>(null)
  const rows = computed(() => answer.value?.rows ?? [])
  const classes = computed(() => answer.value?.classes ?? [])
  const countText = computed(() => answer.value?.countText ?? '')
  const state = ref<'loading' | 'ready' | 'error'>('loading')
  const error = ref('')

  const searchText = ref('')
  const classId = ref('')
  /** The day chosen in the select: "" for every day, else "1" … "6". */
  const weekday = ref('')

  let asked = 0
  async function load(): Promise<void> {
    const question = ++asked
    try {
      const next = await teachingApi.scheduleSessions({
        search: searchText.value,
        classId: classId.value,
        weekday: Number(weekday.value) || 0,
      })
      if (question !== asked) return
      answer.value = next
      error.value = ''
      state.value = 'ready'
    } catch (failure) {
      if (question !== asked) return
      error.value = errorMessage(failure)
      state.value = 'error'
    }
  }

  let searchTimer: ReturnType<typeof setTimeout> | null = null
  const search = computed({
    get: () => searchText.value,
    set: (text: string) => {
      searchText.value = text
      if (searchTimer !== null) clearTimeout(searchTimer)
      searchTimer = setTimeout(() => {
        searchTimer = null
        void load()
      }, SEARCH_DELAY_MS)
    },
  })
  const classFilter = computed({
    get: () => classId.value,
    set: (id: string) => {
      classId.value = id
      void load()
    },
  })
  const dayFilter = computed({
    get: () => weekday.value,
    set: (day: string) => {
      weekday.value = day
      void load()
    },
  })

  /** Opens the timetable with no filter. */
  async function open(): Promise<void> {
    if (searchTimer !== null) clearTimeout(searchTimer)
    searchTimer = null
    answer.value = null
    state.value = 'loading'
    searchText.value = ''
    classId.value = ''
    weekday.value = ''
    await load()
  }

  return {
    rows,
    classes,
    countText,
    state,
    error,
    search,
    classFilter,
    dayFilter,
    open,
    reload: load,
    follow: changeFollower(() => void load()),
  }
})
