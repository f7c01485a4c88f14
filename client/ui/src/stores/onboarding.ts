// The school creation: the draft kept on this device while the form is filled in (every change
// is kept at once, so that a power cut loses nothing), the choices the form offers, and the
// creation itself. The core checks the draft and answers the first refusal.
import { defineStore } from 'pinia'
import { reactive, ref } from 'vue'
import { type DraftAnswer, type OnboardingDraft, type OnboardingForm, onboardingApi } from '../api/onboarding'
import { errorMessage } from '../feedback/errors'

export type OnboardingChoices = Pick<OnboardingForm, 'schoolTypes' | 'yearChoices' | 'countries'>

export const useOnboardingStore = defineStore('onboarding', () => {
  /** The draft as the form shows it; the form edits it in place. */
  const draft = reactive<OnboardingDraft>({ schoolName: '', schoolTypes: [], year: '', city: '', country: '' })
  /** Null until the form is read. */
  const choices = ref<OnboardingChoices | null>(null)
  const loadError = ref('')
  /** Set once the core has created the school: a second press must not create another one. */
  let created = false

  // The draft's calls run one after the other, in the order of the user's changes: a type
  // toggled by the core must not be overwritten by an older save, nor the reverse.
  let queue: Promise<unknown> = Promise.resolve()
  let saveQueued = false

  function enqueue<T>(task: () => Promise<T>): Promise<T> {
    const next = queue.then(task)
    queue = next.catch(() => undefined)
    return next
  }

  function snapshot(): OnboardingDraft {
    return { ...draft, schoolTypes: [...draft.schoolTypes] }
  }

  /** Reads the stored draft and the form's choices; answers the form, or null when it failed. */
  async function open(): Promise<OnboardingForm | null> {
    Object.assign(draft, { schoolName: '', schoolTypes: [], year: '', city: '', country: '' })
    choices.value = null
    loadError.value = ''
    created = false
    try {
      const form = await onboardingApi.draft()
      Object.assign(draft, { ...form.draft, schoolTypes: [...form.draft.schoolTypes] })
      choices.value = { schoolTypes: form.schoolTypes, yearChoices: form.yearChoices, countries: form.countries }
      return form
    } catch (failure) {
      loadError.value = errorMessage(failure)
      return null
    }
  }

  /**
   * Keeps the draft as it is when the queued save runs; changes made meanwhile ride along.
   * Answers the save, or null when one is already waiting.
   */
  function keepDraft(): Promise<DraftAnswer> | null {
    if (saveQueued) return null
    saveQueued = true
    return enqueue(() => {
      saveQueued = false
      return onboardingApi.saveDraft(snapshot())
    })
  }

  /** Adds the school type to the draft, or removes it when it is already chosen. */
  async function toggleType(label: string): Promise<void> {
    const answer = await enqueue(() => onboardingApi.toggleType(label))
    draft.schoolTypes = answer.draft.schoolTypes
  }

  /** "Continuer": the core keeps the draft and answers its first missing field as a refusal. */
  async function check(): Promise<void> {
    await enqueue(() => onboardingApi.check(snapshot()))
  }

  /**
   * Creates the school with the Direction's code (typed twice), once: after a creation that went
   * through, a second call does nothing.
   */
  async function create(directionPin: string, directionPinConfirmation: string): Promise<void> {
    if (created) return
    await enqueue(() => onboardingApi.create(snapshot(), directionPin, directionPinConfirmation))
    created = true
  }

  return {
    draft,
    choices,
    loadError,
    open,
    keepDraft,
    toggleType,
    check,
    create,
    /** The stored draft and whether it holds anything, for the choice to resume it or start over. */
    readDraft: () => onboardingApi.draft(),
    clearDraft: () => onboardingApi.clearDraft(),
  }
})
