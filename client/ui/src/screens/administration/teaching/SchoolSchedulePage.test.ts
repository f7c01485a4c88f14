import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { type ScheduleAnswer, teachingApi } from '../../../api/teaching'
import { CoreError } from '../../../core/client'
import SchoolSchedulePage from './SchoolSchedulePage.vue'

vi.mock('../../../api/teaching', () => ({ teachingApi: { scheduleSessions: vi.fn() } }))

const answer: ScheduleAnswer = {
  rows: [
    { id: 'ts1', weekday: 1, day_label: 'Lundi', starts_at: '08:00', ends_at: '10:00', time_label: '08:00 – 10:00', class_id: 'k1', class_name: '6e A', subject_name: 'Mathématiques', teacher_name: 'Marc AHOUANDJINOU', room: 'Salle 3' },
    { id: 'ts2', weekday: 2, day_label: 'Mardi', starts_at: '10:00', ends_at: '11:00', time_label: '10:00 – 11:00', class_id: 'k2', class_name: '6e B', subject_name: 'Français', teacher_name: '', room: '' },
  ],
  classes: [{ id: 'k1', label: '6e A' }, { id: 'k2', label: '6e B' }],
  countText: '2 séances',
}

async function mountPage() {
  vi.mocked(teachingApi.scheduleSessions).mockResolvedValue(answer)
  const wrapper = mount(SchoolSchedulePage, { global: { plugins: [createPinia()] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

describe('SchoolSchedulePage', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => vi.clearAllMocks())
  afterEach(() => {
    mounted?.unmount()
    mounted = null
    vi.useRealTimers()
  })

  it('draws the sessions with the count, and asks again for each class, day and paused search', async () => {
    mounted = await mountPage()
    expect({
      rows: mounted.findAll('tbody tr').map((row) => row.findAll('td').map((cell) => cell.text())),
      count: mounted.get('.count').text(),
      classes: mounted.findAll('select')[0].findAll('option').map((option) => option.text()),
    }).toEqual({
      rows: [
        ['Lundi', '08:00 – 10:00', '6e A', 'Mathématiques', 'Marc AHOUANDJINOU', 'Salle 3'],
        ['Mardi', '10:00 – 11:00', '6e B', 'Français', 'Non affecté', '—'],
      ],
      count: '2 séances',
      classes: ['Toutes les classes', '6e A', '6e B'],
    })

    vi.useFakeTimers()
    const [classes, days] = mounted.findAll('select')
    await classes.setValue('k2')
    await days.setValue('6')
    await mounted.get('input[type="search"]').setValue('fran')
    vi.advanceTimersByTime(249)
    expect(vi.mocked(teachingApi.scheduleSessions).mock.calls.length).toBe(3)
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(vi.mocked(teachingApi.scheduleSessions).mock.calls).toEqual([
      [{ search: '', classId: '', weekday: 0 }],
      [{ search: '', classId: 'k2', weekday: 0 }],
      [{ search: '', classId: 'k2', weekday: 6 }],
      [{ search: 'fran', classId: 'k2', weekday: 6 }],
    ])
  })

  it.each([
    { case: 'no session matches', setup: () => vi.mocked(teachingApi.scheduleSessions).mockResolvedValue({ rows: [], classes: [], countText: '0 séance' }), text: 'Aucune séance planifiée pour ce filtre.' },
    {
      case: 'the timetable cannot be read',
      setup: () => vi.mocked(teachingApi.scheduleSessions).mockRejectedValue(new CoreError({ message: 'Aucune année n’est sélectionnée.', code: 'no_year', status: 409, details: null })),
      text: 'Emploi du temps indisponibleAucune année n’est sélectionnée. Réessayer',
    },
  ])('tells when $case', async ({ setup, text }) => {
    mounted = await mountPage()
    setup()
    window.dispatchEvent(new CustomEvent('vantrel:data-changed'))
    await flushPromises()
    expect(mounted.get('.state').text()).toBe(text)
  })
})
