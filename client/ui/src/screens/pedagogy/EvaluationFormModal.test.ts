import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { gradesApi } from '../../api/grades'
import EvaluationFormModal from './EvaluationFormModal.vue'

vi.mock('../../api/grades', () => ({
  gradesApi: { evaluationOptions: vi.fn(), evaluationForm: vi.fn(), validateEvaluation: vi.fn(), saveEvaluation: vi.fn() },
}))

const options = {
  types: [{ id: 't1', label: 'Interrogation', defaultWeight: 1 }, { id: 't2', label: 'Devoir', defaultWeight: 2 }],
  periods: [{ id: 'p1', label: 'Trimestre 1' }, { id: 'p2', label: 'Trimestre 2' }],
}

async function mountForm(props: Record<string, unknown>, types = options.types) {
  vi.mocked(gradesApi.evaluationOptions).mockResolvedValue({ ...options, types })
  vi.mocked(gradesApi.validateEvaluation).mockImplementation(async (form) => (form.title.trim() ? [] : ['Le titre de l’évaluation est obligatoire.']))
  vi.mocked(gradesApi.saveEvaluation).mockResolvedValue('e9')
  const wrapper = mount(EvaluationFormModal, { props: { courseId: 'maths', ...props }, global: { plugins: [createPinia()] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

describe('EvaluationFormModal', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => {
    vi.clearAllMocks()
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date(2026, 9, 14, 10, 0))
  })
  afterEach(() => {
    vi.useRealTimers()
    mounted?.unmount()
    mounted = null
  })

  it('from the sheet: only its period, the first type, today, the section’s scale, the next position', async () => {
    mounted = await mountForm({ periodId: 'p2', defaultScale: 10, nextPosition: 3 })
    expect(mounted.findAll('select')[0].findAll('option').map((option) => option.text())).toEqual(['Sélectionner', 'Trimestre 2'])
    expect(mounted.text()).toContain('Le titre de l’évaluation est obligatoire.')
    await mounted.get('input[type="text"]').setValue('  Devoir 1 ')
    await flushPromises()
    expect(mounted.text()).not.toContain('Le titre de l’évaluation est obligatoire.')
    await mounted.get('form').trigger('submit')
    await flushPromises()
    expect(vi.mocked(gradesApi.saveEvaluation).mock.calls).toEqual([[{
      id: '', schoolId: undefined, yearId: undefined, courseId: 'maths', periodId: 'p2', evaluationTypeId: 't1', title: 'Devoir 1',
      occurredOn: '2026-10-14', scale: 10, coefficient: 1, position: 3, status: 'draft', version: 0,
    }]])
    expect(mounted.emitted('saved')).toEqual([['e9']])
  })

  it('offers no save without a type', async () => {
    mounted = await mountForm({}, [])
    expect(mounted.get<HTMLButtonElement>('button[type="submit"]').element.disabled).toBe(true)
  })
})
