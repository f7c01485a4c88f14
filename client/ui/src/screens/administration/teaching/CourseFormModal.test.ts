import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { classesApi } from '../../../api/classes'
import { type CourseForm, type CourseOptions, teachingApi } from '../../../api/teaching'
import CourseFormModal from './CourseFormModal.vue'

vi.mock('../../../api/classes', () => ({ classesApi: { choices: vi.fn() } }))
vi.mock('../../../api/teaching', () => ({ teachingApi: { courseForm: vi.fn(), courseOptions: vi.fn(), saveCourse: vi.fn() } }))

const blank: CourseForm = { id: '', schoolId: 'sc', yearId: 'y1', classId: '', subjectId: '', teacherId: '', coefficient: 1, weeklyMinutes: 0, subjectName: '' }
const stored: CourseForm = { ...blank, id: 'c7', classId: 'k2', subjectId: 's2', teacherId: 't1', coefficient: 3, weeklyMinutes: 90, subjectName: 'Français' }
const options: CourseOptions = {
  subjects: [{ id: 's1', label: 'Mathématiques' }, { id: 's2', label: 'Français' }],
  teachers: [{ id: 't1', label: 'AHOUANDJINOU Marc' }, { id: 't2', label: 'DOSSOU Awa' }],
}

async function mountForm(props: Partial<Record<'classId' | 'subjectId' | 'teacherId' | 'courseId', string>>, subjects = options.subjects) {
  vi.mocked(classesApi.choices).mockResolvedValue([{ id: 'k1', label: '6e A' }, { id: 'k2', label: '6e B' }])
  vi.mocked(teachingApi.courseOptions).mockResolvedValue({ ...options, subjects })
  vi.mocked(teachingApi.courseForm).mockImplementation(async (id?: string) => structuredClone(id ? stored : blank))
  vi.mocked(teachingApi.saveCourse).mockResolvedValue('c9')
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }] })
  await router.push('/app/administration/classes/k1')
  const wrapper = mount(CourseFormModal, { props, global: { plugins: [createPinia(), router] }, attachTo: document.body })
  await flushPromises()
  return { wrapper, router }
}

describe('CourseFormModal', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => vi.clearAllMocks())
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  // A new course takes 60 minutes a week unless the core's form says otherwise.
  it.each([
    { from: 'a class file', props: { classId: 'k1' }, title: 'Ajouter un cours', sent: { classId: 'k1', subjectId: '', teacherId: '', weeklyMinutes: 60 } },
    { from: 'a subject page', props: { subjectId: 's2' }, title: 'Ajouter un cours', sent: { classId: '', subjectId: 's2', teacherId: '', weeklyMinutes: 60 } },
    { from: 'a teacher file', props: { teacherId: 't2' }, title: 'Ajouter un cours', sent: { classId: '', subjectId: '', teacherId: 't2', weeklyMinutes: 60 } },
    // Editing keeps the course's own class, subject and teacher.
    { from: 'a course being edited', props: { courseId: 'c7', teacherId: 't2' }, title: 'Modifier le cours', sent: { classId: 'k2', subjectId: 's2', teacherId: 't1' } },
  ])('opened from $from, sends the preset with the rest of the form', async ({ props, title, sent }) => {
    const { wrapper } = await mountForm(props)
    mounted = wrapper
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const base = props.courseId ? stored : blank
    expect([wrapper.get('h2').text(), vi.mocked(teachingApi.saveCourse).mock.calls, wrapper.emitted('saved')]).toEqual([
      title,
      [[{ ...base, ...sent }]],
      [['c9']],
    ])
  })

  it('sends to the subjects when the catalog has none', async () => {
    const { wrapper, router } = await mountForm({ classId: 'k1' }, [])
    mounted = wrapper
    expect(wrapper.get('.no-subject').text()).toBe(
      'Aucune matière disponibleCréez une matière avant d’affecter un cours à cette classe. Ouvrir les matières',
    )
    expect(wrapper.find('button[type="submit"]').exists()).toBe(false)
    await wrapper.get('a').trigger('click')
    await flushPromises()
    expect([router.currentRoute.value.fullPath, wrapper.emitted('close')]).toEqual(['/app/administration/subjects', [[]]])
  })
})
