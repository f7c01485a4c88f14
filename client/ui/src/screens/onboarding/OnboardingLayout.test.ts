import { flushPromises, mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import OnboardingLayout from './OnboardingLayout.vue'

const Blank = defineComponent({ template: '<div class="step-screen" />' })

describe('OnboardingLayout', () => {
  it('marks the current step and leaves for the school choice', async () => {
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [
        { path: '/onboarding', component: OnboardingLayout, children: [{ path: 'school', component: Blank }] },
        { path: '/:other(.*)*', component: Blank },
      ],
    })
    await router.push('/onboarding/school')
    const wrapper = mount({ template: '<RouterView />' }, { global: { plugins: [router] } })
    await flushPromises()

    const title = wrapper.get('nav .eyebrow').text()
    const steps = wrapper.findAll('li.step').map((step) => `${step.attributes('aria-current') ?? '-'} | ${step.text()}`)
    const screen = wrapper.find('main .step-screen').exists()
    await router.push('/onboarding/school?step=2')
    const accessSteps = wrapper.findAll('li.step').map((step) => `${step.attributes('aria-current') ?? '-'} | ${step.classes().join(' ')}`)
    await wrapper.findAll('button').find((item) => item.text() === 'Quitter la configuration')!.trigger('click')
    await flushPromises()

    expect({ title, steps, screen, accessSteps, path: router.currentRoute.value.fullPath }).toEqual({
      title: 'CONFIGURATION DE L’ÉCOLE',
      steps: ['step | 1Votre écoleIdentité, enseignement et année', '- | 2Compte & accèsConnexion ou hors connexion'],
      screen: true,
      accessSteps: ['- | step step--done', 'step | step step--current'],
      path: '/welcome',
    })
  })
})
