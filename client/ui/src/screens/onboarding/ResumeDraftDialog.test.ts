import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { onboardingApi, type OnboardingDraft } from '../../api/onboarding'
import ResumeDraftDialog from './ResumeDraftDialog.vue'

vi.mock('../../api/onboarding', () => ({
  onboardingApi: { draft: vi.fn(), saveDraft: vi.fn(), toggleType: vi.fn(), clearDraft: vi.fn(), create: vi.fn() },
}))

const api = vi.mocked(onboardingApi)

const draftOf = (fields: Partial<OnboardingDraft>): OnboardingDraft => ({
  schoolName: '',
  schoolTypes: [],
  year: '',
  city: '',
  country: 'Bénin',
  ...fields,
})

async function mountTrigger(draft: OnboardingDraft, hasContent: boolean) {
  api.draft.mockResolvedValue({ draft, hasContent, schoolTypes: [], yearChoices: [], countries: [] })
  api.clearDraft.mockResolvedValue({ draft: draftOf({}), hasContent: false })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/welcome')
  const Host = defineComponent({
    components: { ResumeDraftDialog },
    template: `<ResumeDraftDialog v-slot="{ start, busy }"><button class="trigger" :disabled="busy" @click="start">Créer</button></ResumeDraftDialog>`,
  })
  const wrapper = mount(Host, { global: { plugins: [createPinia(), router] }, attachTo: document.body })
  await wrapper.get('.trigger').trigger('click')
  await flushPromises()
  return { wrapper, router }
}

const choose = async (wrapper: VueWrapper, name: string) => {
  await wrapper.findAll('[role="dialog"] button').find((item) => item.text() === name)!.trigger('click')
  await flushPromises()
}

describe('ResumeDraftDialog', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    document.body.innerHTML = ''
  })

  it('opens the form at once when no draft has content', async () => {
    const { wrapper, router } = await mountTrigger(draftOf({}), false)
    expect({ dialog: wrapper.find('[role="dialog"]').exists(), path: router.currentRoute.value.fullPath }).toEqual({
      dialog: false,
      path: '/onboarding/school',
    })
  })

  it.each([
    { schoolName: 'Les Palmiers', opening: 'La création de «\u00a0Les Palmiers\u00a0» a déjà été commencée sur cet appareil.' },
    { schoolName: '  ', opening: 'La création d’une école a déjà été commencée sur cet appareil.' },
  ])('names the kept draft ("$schoolName") and focuses "Reprendre"', async ({ schoolName, opening }) => {
    const { wrapper } = await mountTrigger(draftOf({ schoolName, city: 'Cotonou' }), true)
    expect({
      title: wrapper.get('#resume-draft-title').text(),
      text: wrapper.get('#resume-draft-text').text(),
      focused: document.activeElement?.textContent?.trim(),
    }).toEqual({
      title: 'Reprendre la création en cours\u00a0?',
      text: `${opening} Reprenez-la où elle en était, ou recommencez avec un formulaire vide\u00a0: les choix déjà saisis seront effacés.`,
      focused: 'Reprendre',
    })
  })

  it.each([
    { choice: 'Reprendre', cleared: 0, path: '/onboarding/school' },
    { choice: 'Recommencer', cleared: 1, path: '/onboarding/school' },
    { choice: 'Annuler', cleared: 0, path: '/welcome' },
  ])('"$choice" clears the draft $cleared time(s) and ends on $path', async ({ choice, cleared, path }) => {
    const { wrapper, router } = await mountTrigger(draftOf({ schoolName: 'Les Palmiers' }), true)
    await choose(wrapper, choice)
    expect({
      cleared: api.clearDraft.mock.calls.length,
      path: router.currentRoute.value.fullPath,
      dialog: wrapper.find('[role="dialog"]').exists(),
    }).toEqual({ cleared, path, dialog: false })
  })
})
