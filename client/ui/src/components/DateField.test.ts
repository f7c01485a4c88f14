import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { defineComponent, ref } from 'vue'
import DateField from './DateField.vue'
import { IMPOSSIBLE_DATE, INCOMPLETE_DATE, YEAR_OUT_OF_RANGE, caretAfterMask, maskDate, readDate } from './dateText'

describe('maskDate', () => {
  it.each([
    ['typing', '0', '0'],
    ['typing', '010', '01/0'],
    ['typing', '010920256', '01/09/2025'],
    ['typing', '1/', '01/'],
    ['typing', '01/9/', '01/09/'],
    // A month retyped in the middle: the digits flow, and the next key puts it right.
    ['typing', '01/1/2025', '01/12/025'],
    ['typing', '01/122/025', '01/12/2025'],
    ['deleting', '01/0/2025', '01/02/025'],
    ['deleting', '01/09/', '01/09'],
    ['whole', '1/9/2025', '01/09/2025'],
    ['whole', '1.9.2025', '01/09/2025'],
    ['whole', '2025-09-01', '01/09/2025'],
    ['whole', ' 01092025 ', '01/09/2025'],
    ['whole', 'ab01c', '01'],
    ['whole', '', ''],
  ] as const)('%s %j → %j', (entry, text, shown) => {
    expect(maskDate(text, entry)).toBe(shown)
  })
})

describe('readDate', () => {
  it.each([
    ['01/09/2025', { iso: '2025-09-01', problem: '' }],
    ['29/02/2024', { iso: '2024-02-29', problem: '' }],
    ['', { iso: '', problem: '' }],
    ['01/09/20', { iso: '', problem: INCOMPLETE_DATE }],
    ['29/02/2025', { iso: '', problem: IMPOSSIBLE_DATE }],
    ['31/04/2025', { iso: '', problem: IMPOSSIBLE_DATE }],
    ['12/13/2025', { iso: '', problem: IMPOSSIBLE_DATE }],
    ['00/01/2025', { iso: '', problem: IMPOSSIBLE_DATE }],
    ['01/09/0025', { iso: '', problem: YEAR_OUT_OF_RANGE }],
  ])('%j', (text, read) => {
    expect(readDate(text)).toEqual(read)
  })
})

describe('caretAfterMask', () => {
  it.each([
    // Typing at the end: the caret stays at the end, past a new slash or a padding zero.
    ['010', 3, '01/0', 4],
    ['1/', 2, '01/', 3],
    // Typing 8 where the 9 was deleted: the caret stays after the 8.
    ['01/082/025', 5, '01/08/2025', 5],
    ['01/09/2025', 0, '01/09/2025', 0],
  ])('%j at %i', (typed, caret, masked, expected) => {
    expect(caretAfterMask(typed, caret, masked)).toBe(expected)
  })
})

describe('DateField', () => {
  function mountField(initial: string) {
    const value = ref(initial)
    const wrapper = mount(
      defineComponent({
        components: { DateField },
        setup: () => ({ value }),
        template: '<label>Début <DateField v-model="value" class="field__input" /></label>',
      }),
      { attachTo: document.body },
    )
    const input = () => wrapper.get('input')
    const problem = () => {
      const described = input().attributes('aria-describedby')
      return described ? document.getElementById(described)?.textContent : null
    }
    return { wrapper, value, input, problem }
  }

  it('shows the ISO model as JJ/MM/AAAA and sends back ISO dates only', async () => {
    const { wrapper, value, input } = mountField('2025-09-01')
    const seen = [input().element.value]
    await input().setValue('3112202')
    seen.push(`${input().element.value}→${value.value}`)
    await input().setValue('31122025')
    seen.push(`${input().element.value}→${value.value}`)
    value.value = '2026-06-30'
    await wrapper.vm.$nextTick()
    seen.push(input().element.value)
    value.value = ''
    await wrapper.vm.$nextTick()
    seen.push(input().element.value)
    expect(seen).toEqual(['01/09/2025', '31/12/202→', '31/12/2025→2025-12-31', '30/06/2026', ''])
    expect([input().attributes('type'), input().attributes('inputmode'), input().classes()]).toEqual([
      'text',
      'numeric',
      ['field__input'],
    ])
    wrapper.unmount()
  })

  it('says what is wrong once the field is left or every digit is in, and stops when fixed', async () => {
    const { wrapper, value, input, problem } = mountField('')
    await input().setValue('0109')
    const whileTyping = [problem(), input().attributes('aria-invalid')]
    await input().trigger('blur')
    const afterLeaving = [problem(), input().attributes('aria-invalid')]
    await input().setValue('30022025')
    const impossible = problem()
    await input().setValue('28022025')
    expect({ whileTyping, afterLeaving, impossible, fixed: problem(), value: value.value }).toEqual({
      whileTyping: [null, undefined],
      afterLeaving: [INCOMPLETE_DATE, 'true'],
      impossible: IMPOSSIBLE_DATE,
      fixed: null,
      value: '2025-02-28',
    })
    wrapper.unmount()
  })

  it('keeps an unfinished text when the model answers with the empty value it stands for', async () => {
    const { wrapper, value, input } = mountField('2025-09-01')
    await input().setValue('01/09/20')
    await wrapper.vm.$nextTick()
    expect([input().element.value, value.value]).toEqual(['01/09/20', ''])
    wrapper.unmount()
  })
})
