import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { VISUAL_PREFERENCES_KEY, applyVisualPreferences } from '../boot/visualPreferences'
import AppearanceChoice from './AppearanceChoice.vue'

describe('AppearanceChoice', () => {
  afterEach(() => window.localStorage.clear())

  const checked = (wrapper: ReturnType<typeof mount>) =>
    wrapper
      .findAll('label')
      .filter((label) => (label.get('input').element as HTMLInputElement).checked)
      .map((label) => label.text())

  it('offers the system’s appearance, light and dark, light checked until the user chooses another', async () => {
    applyVisualPreferences()
    const wrapper = mount(AppearanceChoice)
    const offered = [wrapper.get('legend').text(), ...wrapper.findAll('label').map((label) => label.text())]
    const before = checked(wrapper)
    await wrapper.findAll('input')[2]!.setValue(true)
    expect({
      offered,
      before,
      after: checked(wrapper),
      theme: document.documentElement.dataset.theme,
      kept: JSON.parse(window.localStorage.getItem(VISUAL_PREFERENCES_KEY)!),
    }).toEqual({
      offered: ['Apparence', 'Système', 'Clair', 'Sombre'],
      before: ['Clair'],
      after: ['Sombre'],
      theme: 'dark',
      kept: { appearance: 'dark' },
    })
    wrapper.unmount()
  })

  it('shows the choice kept on this device', () => {
    window.localStorage.setItem(VISUAL_PREFERENCES_KEY, '{"appearance":"system"}')
    const wrapper = mount(AppearanceChoice)
    expect(checked(wrapper)).toEqual(['Système'])
    wrapper.unmount()
  })
})
