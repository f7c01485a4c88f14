// The school's configuration: its form, its sections and the choices a section offers, as the
// core reads them, the drafts the core gives a school without a record and a new section, and
// the save of the whole form with the full edited list of sections (the core checks them and
// writes them in one batch). After a save the application state is read again, since the shell
// shows the school's name.
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { type SchoolForm, type SchoolSection, type SchoolSettings, schoolSettingsApi } from '../api/schoolSettings'
import { errorMessage, reportError } from '../feedback/errors'
import { useAbilitiesStore } from './abilities'
import { useAppStore } from './app'

export const useSchoolSettingsStore = defineStore('schoolSettings', () => {
  const app = useAppStore()
  const abilities = useAbilitiesStore()

  /** The configuration as the core last answered it. */
  const settings = shallowRef<SchoolSettings | null>(null)
  const loading = ref(true)
  const loadError = ref('')

  /** The post may change the configuration; without it the screen is read only. */
  const mayWrite = computed(() => abilities.allows('changeSchoolSettings'))
  /** The form a school without a record starts from, as the core drafts it; read with such a school. */
  const blankForm = shallowRef<SchoolForm | null>(null)

  /** The school's form to edit: a copy of the one read, or of the blank form. */
  function editableForm(read: SchoolSettings): SchoolForm | null {
    const source = read.school ?? blankForm.value
    return source ? { ...source } : null
  }

  /** What "Ajouter une section" adds after the `count` sections being edited, as the core drafts it. */
  const newSection = (count: number): Promise<SchoolSection> => schoolSettingsApi.newSection(count)

  /** Reads the configuration (and the application state, if not read yet); null when it failed. */
  async function load(): Promise<SchoolSettings | null> {
    loading.value = true
    loadError.value = ''
    try {
      const [read] = await Promise.all([
        schoolSettingsApi.read(),
        abilities.refresh(),
        app.state ? Promise.resolve() : app.refresh(),
      ])
      if (!read.school) blankForm.value = await schoolSettingsApi.blankSchool()
      settings.value = read
      return read
    } catch (failure) {
      loadError.value = errorMessage(failure)
      return null
    } finally {
      loading.value = false
    }
  }

  /** Saves the form and the sections; answers the configuration the core now holds, with its message. */
  async function save(form: SchoolForm, sections: SchoolSection[]) {
    const answer = await schoolSettingsApi.save(form, sections)
    settings.value = answer
    app.refresh().catch((failure: unknown) => reportError(failure))
    return answer
  }

  return { settings, loading, loadError, mayWrite, editableForm, newSection, load, save }
})
