// The school's configuration: its form, its sections and the choices a section offers, as the
// core reads them, and the save of the whole form with the full edited list of sections (the
// core checks them and writes them in one batch). After a save the application state is read
// again, since the shell shows the school's name.
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { type SchoolForm, type SchoolSection, type SchoolSettings, schoolSettingsApi } from '../api/schoolSettings'
import { errorMessage, reportError } from '../feedback/errors'
import { useAppStore } from './app'

export const useSchoolSettingsStore = defineStore('schoolSettings', () => {
  const app = useAppStore()

  /** The configuration as the core last answered it. */
  const settings = shallowRef<SchoolSettings | null>(null)
  const loading = ref(true)
  const loadError = ref('')

  /** The post may change the configuration; without it the screen is read only. */
  const mayWrite = computed(() => (app.workstation?.postPermissions ?? []).includes('settings.write'))

  /** The form a school without a record starts from, with the school's usual defaults. */
  function blankForm(): SchoolForm {
    return {
      id: app.activeSchool?.id ?? '',
      code: null,
      name: 'Établissement Vantrel',
      short_name: null,
      kind: 'mixed',
      education_sector: 'mixed',
      address: null,
      district: null,
      city: null,
      department: null,
      country: 'Bénin',
      director_name: null,
      founder_name: null,
      founder_phone: null,
      founder_email: null,
      phone: null,
      whatsapp: null,
      email: null,
      website: null,
      motto: null,
      logo_path: null,
      stamp_path: null,
      signature_path: null,
      version: 0,
    }
  }

  /** The school's form to edit: a copy of the one read, or the blank form. */
  function editableForm(read: SchoolSettings): SchoolForm {
    return read.school ? { ...read.school } : blankForm()
  }

  /** Reads the configuration (and the application state, if not read yet); null when it failed. */
  async function load(): Promise<SchoolSettings | null> {
    loading.value = true
    loadError.value = ''
    try {
      const [read] = await Promise.all([schoolSettingsApi.read(), app.state ? Promise.resolve() : app.refresh()])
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

  return { settings, loading, loadError, mayWrite, editableForm, load, save }
})
