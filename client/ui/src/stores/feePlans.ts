// The fee plans of the work context's year: a plan as the detail shows it, the form's classes
// and the save. Whether the post may write fees is whether it may open the new-plan screen, as
// the core answers; the core checks every draft and words every refusal.
import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import { type FeePlanClassChoice, type FeePlanDetail, type FeePlanDraft, feePlansApi } from '../api/finance'
import { errorMessage } from '../feedback/errors'
import { useAccessStore } from './access'
import { changeFollower } from './following'

export const NEW_FEE_PLAN_PATH = '/app/finance/fees/new'

export const useFeePlansStore = defineStore('feePlans', () => {
  const access = useAccessStore()

  /** The plan open on the detail; null while loading, when missing or on a failure. */
  const plan = shallowRef<FeePlanDetail | null>(null)
  const planId = ref('')
  const loading = ref(false)
  /** The plan was read and is not of this year. */
  const missing = ref(false)
  const error = ref('')
  /** The post may create and edit plans (fees.write). */
  const canWrite = ref(false)

  /** Reads whether the post may write fees; false when the core cannot say. */
  async function readCanWrite(): Promise<boolean> {
    try {
      canWrite.value = (await access.openablePaths([NEW_FEE_PLAN_PATH])).has(NEW_FEE_PLAN_PATH)
    } catch {
      canWrite.value = false
    }
    return canWrite.value
  }

  /** Opens a plan; `quietly` keeps the plan shown while it is read again. */
  async function open(id: string, quietly = false): Promise<void> {
    if (!quietly || id !== planId.value) plan.value = null
    planId.value = id
    loading.value = !quietly
    error.value = ''
    missing.value = false
    try {
      const [read] = await Promise.all([feePlansApi.get(id), readCanWrite()])
      if (planId.value !== id) return
      plan.value = read
      missing.value = read === null
    } catch (failure) {
      if (planId.value === id) error.value = errorMessage(failure)
    } finally {
      if (planId.value === id) loading.value = false
    }
  }

  const followPlan = changeFollower(() => {
    if (planId.value) void open(planId.value, true)
  })

  return {
    plan,
    loading,
    missing,
    error,
    canWrite,
    readCanWrite,
    open,
    followPlan,
    get: (id: string) => feePlansApi.get(id),
    classes: (): Promise<FeePlanClassChoice[]> => feePlansApi.classes(),
    save: (draft: FeePlanDraft) => feePlansApi.save(draft),
  }
})
