import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { defineComponent, ref } from 'vue'
import PinInput from './PinInput.vue'

describe('PinInput', () => {
  it('keeps the digits of what is typed or pasted, eight at most', async () => {
    const pin = ref('')
    const wrapper = mount(
      defineComponent({
        components: { PinInput },
        setup: () => ({ pin }),
        template: '<PinInput v-model="pin" class="field__input" autocomplete="new-password" />',
      }),
    )
    const input = wrapper.get('input')
    const seen: string[] = []
    for (const typed of ['1', '1a', '12', ' 12-34 ', '1234abcd5678999']) {
      await input.setValue(typed)
      seen.push(`${input.element.value}|${pin.value}`)
    }
    expect(seen).toEqual(['1|1', '1|1', '12|12', '1234|1234', '12345678|12345678'])
    expect([input.attributes('type'), input.attributes('inputmode'), input.attributes('autocomplete')]).toEqual([
      'password',
      'numeric',
      'new-password',
    ])
  })

  it('takes the focus when asked, as a plain input would', () => {
    const wrapper = mount(PinInput, { props: { modelValue: '' }, attachTo: document.body })
    wrapper.vm.focus()
    expect(document.activeElement).toBe(wrapper.get('input').element)
    wrapper.unmount()
  })
})
