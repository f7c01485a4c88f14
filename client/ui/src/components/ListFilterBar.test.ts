import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import ListFilterBar from './ListFilterBar.vue'

describe('ListFilterBar', () => {
  it('shows the values it is given and emits each keystroke and each choice with its filter', async () => {
    const wrapper = mount(ListFilterBar, {
      props: {
        search: 'ko',
        searchLabel: 'Rechercher un élève',
        placeholder: 'Rechercher un élève…',
        filters: [
          { key: 'classId', label: 'Classe', value: 'c2', options: [{ value: '', label: 'Toutes les classes' }, { value: 'c2', label: 'CM2 B' }] },
          { key: 'situation', label: 'État du paiement', value: '', options: [{ value: '', label: 'Tous les états' }, { value: 'paid', label: 'Payée' }] },
        ],
      },
    })
    const [classChoice, situation] = wrapper.findAll('select')
    expect([(wrapper.get('input').element as HTMLInputElement).value, classChoice!.element.value, situation!.element.value]).toEqual(['ko', 'c2', ''])
    expect(wrapper.findAll('select').map((select) => select.attributes('aria-label'))).toEqual(['Classe', 'État du paiement'])

    await wrapper.get('input').setValue('kof')
    await situation!.setValue('paid')
    expect(wrapper.emitted('update:search')).toEqual([['kof']])
    expect(wrapper.emitted('filter')).toEqual([['situation', 'paid']])
  })
})
