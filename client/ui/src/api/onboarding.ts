// RPC methods of the school creation: the draft kept on this device while the form is filled
// in, and the creation itself. The core checks the draft and answers the first refusal.
import { core } from '../core/client'

export interface OnboardingDraft {
  schoolName: string
  /** School-type labels, in the order they were chosen. */
  schoolTypes: string[]
  /** One of the offered year labels, or free text. */
  year: string
  city: string
  country: string
}

export interface DraftAnswer {
  draft: OnboardingDraft
  /** True when something was typed or chosen. */
  hasContent: boolean
}

/** The stored draft with the choices the form offers, in the order to show them. */
export interface OnboardingForm extends DraftAnswer {
  schoolTypes: string[]
  yearChoices: string[]
  countries: string[]
}

export const onboardingApi = {
  draft: () => core.call<OnboardingForm>('onboarding.draft'),
  saveDraft: (draft: OnboardingDraft) => core.call<DraftAnswer>('onboarding.saveDraft', { draft }),
  /** Adds the school type to the stored draft, or removes it when it is already chosen. */
  toggleType: (label: string) => core.call<DraftAnswer>('onboarding.toggleType', { label }),
  clearDraft: () => core.call<DraftAnswer>('onboarding.clearDraft'),
  /** Keeps the draft and answers its first missing field as a refusal (the school step's "Continuer"). */
  check: (draft: OnboardingDraft) => core.call<DraftAnswer>('onboarding.check', { draft }),
  /**
   * Creates the school on the service, the Direction's post protected by `directionPin`
   * (typed twice), and opens it; the core clears the draft then. The code is not kept.
   */
  create: async (draft: OnboardingDraft, directionPin: string, directionPinConfirmation: string) =>
    (await core.call<{ schoolId: string }>('onboarding.create', { draft, directionPin, directionPinConfirmation }))
      .schoolId,
}
