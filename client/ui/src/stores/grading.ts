// The grading settings: the school's sections with their rules and periods (the grading
// screen), and the evaluation types of one section (the evaluation types screen). The core
// checks every form and permission; a refusal comes back with its French message.
//
// Answers are applied in the order the reads started, so that a slow answer never replaces a
// newer one (two announcements of a change in a row, a change of section while the previous
// list is still on its way).
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import {
  type EvaluationType,
  type EvaluationTypeForm,
  type GradingRulesForm,
  type GradingSectionsAnswer,
  gradingApi,
} from '../api/grading'
import { errorMessage } from '../feedback/errors'
import { changeFollower } from './following'

export const useGradingStore = defineStore('grading', () => {
  // --- the sections

  const answer = ref<GradingSectionsAnswer | null>(null)
  const sectionsError = ref('')
  let lastSectionsRead = 0

  const sections = computed(() => answer.value?.sections ?? [])

  /** Reads the sections; answers whether this read's answer is the one kept. */
  async function loadSections(): Promise<boolean> {
    const ticket = ++lastSectionsRead
    try {
      const next = await gradingApi.sections()
      if (ticket !== lastSectionsRead) return false
      answer.value = next
      sectionsError.value = ''
      return true
    } catch (failure) {
      if (ticket === lastSectionsRead) sectionsError.value = errorMessage(failure)
      return false
    }
  }

  /** Opens the grading screen afresh: nothing read earlier shows meanwhile. */
  function openSections(): Promise<boolean> {
    answer.value = null
    sectionsError.value = ''
    return loadSections()
  }

  // --- the evaluation types of one section

  /** The section whose types are listed; '' for the types of the whole school. */
  const typesProfileId = ref('')
  /** Null while the list is read. */
  const types = ref<EvaluationType[] | null>(null)
  const typesError = ref('')
  let lastTypesRead = 0

  async function loadTypes(): Promise<void> {
    const ticket = ++lastTypesRead
    try {
      const next = await gradingApi.evaluationTypes(typesProfileId.value)
      if (ticket !== lastTypesRead) return
      types.value = next
      typesError.value = ''
    } catch (failure) {
      if (ticket === lastTypesRead) typesError.value = errorMessage(failure)
    }
  }

  /** Lists the types of another section. */
  async function showTypesOf(profileId: string): Promise<void> {
    if (profileId === typesProfileId.value) return
    typesProfileId.value = profileId
    types.value = null
    await loadTypes()
  }

  /**
   * The sections, then the types of the section shown: the one listed already while it exists,
   * else `wanted` when the school has it, else the first section.
   */
  async function loadEvaluationTypes(wanted = ''): Promise<void> {
    if (!(await loadSections())) return
    const preferred = typesProfileId.value || wanted
    const next = sections.value.some((section) => section.id === preferred) ? preferred : (sections.value[0]?.id ?? '')
    if (next !== typesProfileId.value) await showTypesOf(next)
    else await loadTypes()
  }

  /** Opens the evaluation types screen afresh, on the section `wanted` when the school has it. */
  function openEvaluationTypes(wanted: string): Promise<void> {
    answer.value = null
    sectionsError.value = ''
    typesProfileId.value = ''
    types.value = null
    typesError.value = ''
    return loadEvaluationTypes(wanted)
  }

  return {
    answer,
    sections,
    sectionsError,
    openSections,
    loadSections,
    followSections: changeFollower(() => void loadSections()),
    /** Saves a section's rules (an empty id: the rules of a school without sections); answers its id. */
    saveRules: (profileId: string, rules: GradingRulesForm) => gradingApi.saveRules(profileId, rules),
    typesProfileId,
    types,
    typesError,
    /** What the evaluation types screen says went wrong while reading. */
    evaluationTypesError: computed(() => sectionsError.value || typesError.value),
    showTypesOf,
    loadTypes,
    openEvaluationTypes,
    followEvaluationTypes: changeFollower(() => void loadEvaluationTypes()),
    /** Creates or edits a type; answers its id. */
    saveEvaluationType: (form: EvaluationTypeForm) => gradingApi.saveEvaluationType(form),
  }
})
