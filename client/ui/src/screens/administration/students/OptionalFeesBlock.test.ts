import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { type OptionalFee, optionalFeesApi } from '../../../api/finance'
import { type PostAbilities, screensApi } from '../../../api/screens'
import { type StudentWorkspace, studentsApi } from '../../../api/students'
import type { RecordTabsSpecification } from '../../../components/generic/types'
import { CoreError } from '../../../core/client'
import { feedback, resetFeedbackForTest } from '../../../feedback/feedback'
import { useStudentsStore } from '../../../stores/students'
import { amountText } from '../classes/classTexts'
import OptionalFeesBlock from './OptionalFeesBlock.vue'

vi.mock('../../../api/screens', () => ({ screensApi: { specification: vi.fn(), actions: vi.fn(), abilities: vi.fn() } }))
vi.mock('../../../api/students', () => ({ studentsApi: { workspace: vi.fn(), classChoices: vi.fn() } }))
vi.mock('../../../api/finance', () => ({ optionalFeesApi: { list: vi.fn(), assign: vi.fn() } }))

const declaration = { screenId: 'STU-010', pattern: 'record-tabs', tabs: [] } as unknown as RecordTabsSpecification
const file = { record: { id: 's-1', full_name: 'AGOSSOU Koffi' } } as unknown as StudentWorkspace
const cantine: OptionalFee = { id: 'p-cantine', label: 'Cantine', amount: 15000 }
const bus: OptionalFee = { id: 'p-bus', label: 'Transport', amount: 40000 }

function abilities(readFinance: boolean, assignOptionalFees: boolean): PostAbilities {
  return {
    changeYears: false,
    changeSchoolSettings: false,
    archivePosts: false,
    manageHolidaySessions: false,
    exportLists: false,
    readFinance,
    assignOptionalFees,
    correctEnrollmentTypes: false,
    deleteStudents: false,
  }
}

/** The block under the file of pupil s-1, read as the page reads it. */
async function mountBlock(flags: PostAbilities) {
  vi.mocked(screensApi.abilities).mockResolvedValue(flags)
  await useStudentsStore().openStudent('s-1')
  const wrapper = mount(OptionalFeesBlock)
  await flushPromises()
  return wrapper
}

describe('OptionalFeesBlock', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.clearAllMocks()
    resetFeedbackForTest()
    vi.mocked(screensApi.specification).mockResolvedValue(declaration)
    vi.mocked(screensApi.actions).mockResolvedValue([])
    vi.mocked(studentsApi.workspace).mockResolvedValue(file)
    vi.mocked(studentsApi.classChoices).mockResolvedValue([])
    vi.mocked(optionalFeesApi.list).mockResolvedValue([cantine, bus])
  })

  it('gives the chosen fee, reads the file again and offers only what is left', async () => {
    vi.mocked(optionalFeesApi.assign).mockResolvedValue('a-1')
    const wrapper = await mountBlock(abilities(true, true))
    expect(wrapper.findAll('option').map((option) => option.text())).toEqual([
      'Choisissez un frais',
      `Cantine · ${amountText(15000)}`,
      `Transport · ${amountText(40000)}`,
    ])
    const button = wrapper.get('button')
    expect([button.text(), button.attributes('disabled')]).toEqual(['Affecter à cet élève', ''])

    vi.mocked(optionalFeesApi.list).mockResolvedValue([bus])
    await wrapper.get('select').setValue('p-cantine')
    await wrapper.get('form').trigger('submit')
    await flushPromises()

    expect(vi.mocked(optionalFeesApi.assign).mock.calls).toEqual([['', 's-1', 'p-cantine']])
    expect(studentsApi.workspace).toHaveBeenCalledTimes(2)
    expect(wrapper.findAll('option').map((option) => option.text())).toEqual(['Choisissez un frais', `Transport · ${amountText(40000)}`])
    expect((wrapper.get('select').element as HTMLSelectElement).value).toBe('')
    expect(feedback.toasts.map((toast) => toast.title)).toEqual(['Frais optionnel affecté'])
  })

  it('shows the core’s refusal and keeps the choice', async () => {
    const message = 'Ce frais optionnel n’est plus disponible pour cet élève.'
    vi.mocked(optionalFeesApi.assign).mockRejectedValue(new CoreError({ message, code: 'unavailable', status: 422, details: null }))
    const wrapper = await mountBlock(abilities(true, true))
    await wrapper.get('select').setValue('p-bus')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect(wrapper.get('[role="alert"]').text()).toBe(`Action non terminée ${message}`)
    expect((wrapper.get('select').element as HTMLSelectElement).value).toBe('p-bus')
  })

  it.each([
    {
      post: 'a post that reads accounts but may not give fees',
      flags: abilities(true, false),
      listed: [`Cantine · ${amountText(15000)}`, `Transport · ${amountText(40000)}`],
      told: true,
    },
    { post: 'a post that reads no accounts', flags: abilities(false, false), listed: [], told: false },
  ])('offers no button to $post', async ({ flags, listed, told }) => {
    const wrapper = await mountBlock(flags)
    expect(wrapper.find('button').exists()).toBe(false)
    expect(wrapper.findAll('li').map((item) => item.text())).toEqual(listed)
    expect(wrapper.text().includes('La permission de gestion des tarifs est nécessaire pour affecter un frais optionnel.')).toBe(told)
    expect(vi.mocked(optionalFeesApi.list).mock.calls.length).toBe(told ? 1 : 0)
  })

  it('says when the fees could not be read', async () => {
    vi.mocked(optionalFeesApi.list).mockRejectedValue(new CoreError({ message: 'Base indisponible.', code: 'store', status: 500, details: null }))
    const wrapper = await mountBlock(abilities(true, true))
    expect(wrapper.get('[role="alert"]').text()).toBe('Frais optionnels indisponibles Base indisponible.')
    expect(wrapper.find('button').exists()).toBe(false)
  })
})
