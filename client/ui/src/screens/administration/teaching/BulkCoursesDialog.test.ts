import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { classesApi } from '../../../api/classes'
import { teachingApi } from '../../../api/teaching'
import BulkCoursesDialog from './BulkCoursesDialog.vue'

vi.mock('../../../api/classes', () => ({ classesApi: { choices: vi.fn() } }))
vi.mock('../../../api/teaching', () => ({ teachingApi: { courseOptions: vi.fn(), bulkCreateCourses: vi.fn() } }))

async function mountDialog(): Promise<VueWrapper> {
  vi.mocked(classesApi.choices).mockResolvedValue([
    { id: 'k1', label: '6e A' },
    { id: 'k2', label: '6e B' },
    { id: 'k3', label: '5e A' },
  ])
  vi.mocked(teachingApi.courseOptions).mockResolvedValue({ subjects: [{ id: 's1', label: 'Mathématiques' }], teachers: [] })
  const wrapper = mount(BulkCoursesDialog, { global: { plugins: [createPinia()] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

describe('BulkCoursesDialog', () => {
  let mounted: VueWrapper | null = null
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it('says how many classes are chosen, in French plurals, and sends them', async () => {
    mounted = await mountDialog()
    const boxes = mounted.findAll('input[type="checkbox"]')
    const counted = () => mounted!.get('fieldset [role="status"]').text()
    const seen = [counted()]
    await boxes[0]!.setValue(true)
    seen.push(counted())
    await boxes[2]!.setValue(true)
    seen.push(counted())
    expect(seen).toEqual(['Aucune classe choisie', '1 sur 3 choisie', '2 sur 3 choisies'])

    vi.mocked(teachingApi.bulkCreateCourses).mockResolvedValue({ created: 2, failed: 0, message: '2 cours créés.' })
    await mounted.get('form').trigger('submit')
    await flushPromises()
    expect(vi.mocked(teachingApi.bulkCreateCourses).mock.calls).toEqual([
      [{ subjectId: 's1', teacherId: '', coefficient: 1, weeklyMinutes: 60, classIds: ['k1', 'k3'] }],
    ])
  })
})
