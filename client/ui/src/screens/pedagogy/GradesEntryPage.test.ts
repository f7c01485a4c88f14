import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { type GradeSheet, type SheetEvaluation, gradesApi } from '../../api/grades'
import { DATA_CHANGED_EVENT } from '../../core/events'
import { confirm } from '../../feedback/feedback'
import GradesEntryPage from './GradesEntryPage.vue'

vi.mock('../../api/grades', () => ({ gradesApi: { workspace: vi.fn(), save: vi.fn(), submit: vi.fn() } }))
vi.mock('../../feedback/feedback', async (original) => ({ ...(await original<object>()), confirm: vi.fn() }))

const evaluation = (id: string, position: number): SheetEvaluation => ({
  id, title: `Devoir ${position}`, evaluation_type_name: 'Devoir', scale: 20, coefficient: 1, position, occurred_on: '2026-10-01',
  status: 'open', version: 1, entered_count: 0, missing_count: 2, average: null,
})

// Two pupils, two open evaluations on 20; Awa already has a 10 in the first.
function sheet(locked = false): GradeSheet {
  return {
    classes: [{ id: 'k', label: '6e A' }], courses: [{ id: 'maths', label: 'Mathématiques' }, { id: 'french', label: 'Français' }], periods: [{ id: 'p1', label: 'Trimestre 1' }],
    yearId: 'y', classId: 'k', className: '6e A', courseId: 'maths', courseName: 'Mathématiques', periodId: 'p1', periodName: 'Trimestre 1',
    teacherName: 'DOSSOU Awa', locked,
    gradingProfile: { defaultScale: 20, absentPolicy: 'zero', roundingMode: 'nearest', decimalPlaces: 2, assessmentMode: 'numeric' } as GradeSheet['gradingProfile'],
    evaluations: [evaluation('d2', 2), evaluation('d1', 1)],
    students: [
      { id: 'awa', enrollment_id: 'n1', matricule: 'M-01', full_name: 'AKPO Awa', average: 10, cells: [
        { id: 'g1', evaluation_id: 'd1', student_id: 'awa', enrollment_id: 'n1', score: 10, entry_status: 'scored', note: null, version: 2 },
      ] },
      { id: 'bio', enrollment_id: 'n2', matricule: '', full_name: 'ZINSOU Bio', average: null, cells: [] },
    ],
    abilities: { canWrite: true, canReview: false },
  }
}

async function mountPage(shown = sheet()) {
  vi.mocked(gradesApi.workspace).mockResolvedValue(shown)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/app/pedagogy/grades', component: GradesEntryPage },
      { path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) },
    ],
  })
  await router.push('/app/pedagogy/grades?courseId=maths')
  const wrapper = mount(defineComponent({ template: '<RouterView />' }), { global: { plugins: [createPinia(), router] }, attachTo: document.body })
  await flushPromises()
  return { wrapper, router }
}

const input = (wrapper: VueWrapper, cell: string) => wrapper.get<HTMLInputElement>(`[data-cell="${cell}"]`)
const averages = (wrapper: VueWrapper) => wrapper.findAll('.sheet__average').map((cell) => cell.text())
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)))

describe('GradesEntryPage', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => vi.clearAllMocks())
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it('draws the sheet: columns by position, the average column, the footer', async () => {
    const { wrapper } = await mountPage()
    mounted = wrapper
    const heads = wrapper.findAll('thead th').map((cell) => cell.findAll('span').map((span) => span.text()).join(' '))
    expect(heads).toEqual(['Élève 2 inscrits', 'Devoir 1 / 20 · ordre 1', 'Devoir 2 / 20 · ordre 2', 'Moyenne / 20'])
    expect(wrapper.get('tbody th').findAll('span').map((span) => span.text())).toEqual(['AKPO Awa', 'M-01'])
    expect(wrapper.text()).toContain('Sans matricule')
    expect(wrapper.text()).toContain('DOSSOU Awa · 2 évaluations')
    expect(wrapper.get('[role="status"]').text()).toBe('À jour')
  })

  it('types a column with the keyboard, recomputes the averages and keeps the marks across a new reading', async () => {
    const { wrapper } = await mountPage()
    mounted = wrapper
    input(wrapper, '0:0').element.focus()
    await input(wrapper, '0:0').setValue('16')
    await input(wrapper, '0:0').trigger('keydown', { key: 'Enter' })
    await nextFrame()
    expect(document.activeElement).toBe(input(wrapper, '1:0').element)
    await input(wrapper, '1:0').setValue('21')
    expect(wrapper.text()).toContain('Note hors barème')
    await input(wrapper, '1:0').setValue('7.5')
    await input(wrapper, '1:0').trigger('keydown', { key: 'ArrowRight' })
    await nextFrame()
    expect(document.activeElement).toBe(input(wrapper, '1:1').element)
    expect(averages(wrapper)).toEqual(['16', '7,5'])

    // The core announces a change while the teacher types: the sheet is read again.
    window.dispatchEvent(new CustomEvent(DATA_CHANGED_EVENT))
    await flushPromises()
    expect(gradesApi.workspace).toHaveBeenCalledTimes(2)
    expect([input(wrapper, '0:0').element.value, input(wrapper, '1:0').element.value]).toEqual(['16', '7.5'])
    expect(wrapper.get('[role="status"]').text()).toBe('Modifications non enregistrées')
  })

  it('marks a pupil absent from the status menu: no mark typed, 0 in the average', async () => {
    const { wrapper } = await mountPage()
    mounted = wrapper
    await input(wrapper, '0:1').setValue('14')
    // Both of Awa's cells now hold a mark: the second button is the second evaluation's.
    await wrapper.findAll('button[aria-label="Situation de AKPO Awa\u00a0: Note saisie"]')[1].trigger('click')
    const items = wrapper.findAll('[role="menuitem"]')
    expect(items.map((item) => item.text())).toEqual(['Effacer la note', 'Absent', 'Dispensé'])
    await items[1].trigger('click')
    expect(wrapper.find('button[aria-label="Situation de AKPO Awa\u00a0: Absent"]').text()).toBe('ABS')
    expect(input(wrapper, '0:1').element.disabled).toBe(true)
    expect(averages(wrapper)[0]).toBe('5')
  })

  it('a locked sheet takes no mark and offers neither save nor sending', async () => {
    const { wrapper } = await mountPage(sheet(true))
    mounted = wrapper
    expect(wrapper.findAll<HTMLInputElement>('input[type="number"]').every((cell) => cell.element.disabled)).toBe(true)
    expect(wrapper.findAll('button').map((button) => button.text())).toEqual(['Vérifier'])
    expect(wrapper.get('[role="status"]').text()).toBe('Verrouillé')
  })

  it('asks before leaving marks not saved, and stays when told to', async () => {
    const { wrapper, router } = await mountPage()
    mounted = wrapper
    vi.mocked(confirm).mockResolvedValue(false)
    await router.push('/app/pedagogy/grades?courseId=maths&periodId=p1')
    expect(confirm).not.toHaveBeenCalled()
    await input(wrapper, '1:0').setValue('12')
    await router.push('/app/departments')
    expect([vi.mocked(confirm).mock.calls.length, router.currentRoute.value.path]).toEqual([1, '/app/pedagogy/grades'])
    // Another course chosen, then the user stays: the selector shows the course still open.
    await wrapper.findAll('select')[1].setValue('french')
    await flushPromises()
    expect([vi.mocked(confirm).mock.calls.length, wrapper.findAll<HTMLSelectElement>('select')[1].element.value]).toEqual([2, 'maths'])
    expect(input(wrapper, '1:0').element.value).toBe('12')
  })
})
