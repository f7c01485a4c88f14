import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { classesApi, type ClassForm, type ClassFormOptions, type CycleChoice } from '../../../api/classes'
import { CoreError } from '../../../core/client'
import type { AppState } from '../../../core/types'
import { answerDialog, feedback } from '../../../feedback/feedback'
import { useAppStore } from '../../../stores/app'
import ClassFormModal from './ClassFormModal.vue'

vi.mock('../../../api/classes', () => ({
  classesApi: { formOptions: vi.fn(), formData: vi.fn(), save: vi.fn() },
  programsApi: {},
}))

const choice = (value: string, cycle: string, gradingProfileId: string, fields: Partial<CycleChoice> = {}): CycleChoice => ({
  value,
  label: cycle,
  cycle,
  gradingProfileId,
  groupKind: 'class',
  secondary: false,
  ...fields,
})

// A school with a primary and a secondary section, and two training sections of waves.
const options: ClassFormOptions = {
  teachers: [{ id: 't1', label: 'AHOUNOU Marc' }],
  rooms: [],
  profiles: [],
  programs: [
    { id: 'pr3', label: 'Développement web/mobile', gradingProfileId: 'p3' },
    { id: 'pr4', label: 'Maintenance', gradingProfileId: 'p4' },
  ],
  cycleChoices: [
    choice('primary', 'Primaire', 'p1'),
    choice('secondary', 'Secondaire', 'p2', { secondary: true }),
    choice('first-cycle', 'Premier cycle', 'p2', { secondary: true }),
    choice('training-p3', 'Formation', 'p3', { label: 'Formation · Centre Nord', groupKind: 'cohort' }),
    choice('apprenticeship-p3', 'Apprentissage', 'p3', { groupKind: 'cohort' }),
    choice('training-p4', 'Formation', 'p4', { label: 'Formation · Centre Sud', groupKind: 'cohort' }),
  ],
  description: '',
}

const form = (fields: Partial<ClassForm>): ClassForm => ({
  id: 'c1',
  schoolId: 's1',
  yearId: 'y1',
  name: '6e A',
  cycle: 'Secondaire',
  level: '6e',
  roomId: null,
  capacity: 40,
  mainTeacherId: 't1',
  tuitionAmount: 90000,
  installments: [{ label: 'Tranche 1', amount: 90000, dueOn: '2026-10-01' }],
  gradingProfileId: 'p2',
  programId: null,
  groupKind: 'class',
  startsOn: '2026-09-01',
  endsOn: '2027-06-30',
  status: 'active',
  ...fields,
})
const secondaryClass = form({})
const wave = form({ name: 'Vague juillet', cycle: 'Formation', level: 'N1', gradingProfileId: 'p3', groupKind: 'cohort', programId: 'pr3', mainTeacherId: null })

async function mountForm(opened: ClassForm, classId: string | null = 'c1', formOptions = options) {
  vi.mocked(classesApi.formOptions).mockResolvedValue(formOptions)
  vi.mocked(classesApi.formData).mockResolvedValue(structuredClone(opened))
  const pinia = createPinia()
  useAppStore(pinia).state = {
    context: { year: { id: 'y1', school_id: 's1', name: '2026 – 2027', starts_on: '2026-09-01', ends_on: '2027-06-30', status: 'active' } },
  } as unknown as AppState
  const wrapper = mount(ClassFormModal, { props: { classId }, global: { plugins: [pinia] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const TUITION_FIELDS = ['Scolarité annuelle (FCFA)', 'Nombre d’échéances']

const field = (wrapper: VueWrapper, label: string) =>
  wrapper.findAll('label.field').find((candidate) => candidate.get('.field__label').text() === label)
const labels = (wrapper: VueWrapper) => wrapper.findAll('label.field .field__label').map((label) => label.text())

describe('ClassFormModal', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => vi.clearAllMocks())
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it.each([
    {
      change: 'a secondary class to another secondary cycle of its section keeps its main teacher',
      opened: secondaryClass,
      chosen: 'first-cycle',
      sent: { gradingProfileId: 'p2', cycle: 'Premier cycle', groupKind: 'class', mainTeacherId: 't1', programId: null },
    },
    {
      change: 'a secondary class to a primary cycle loses its main teacher',
      opened: secondaryClass,
      chosen: 'primary',
      sent: { gradingProfileId: 'p1', cycle: 'Primaire', groupKind: 'class', mainTeacherId: null, programId: null },
    },
    {
      change: 'a wave to another cycle of its section keeps its program',
      opened: wave,
      chosen: 'apprenticeship-p3',
      sent: { gradingProfileId: 'p3', cycle: 'Apprentissage', groupKind: 'cohort', mainTeacherId: null, programId: 'pr3' },
    },
    {
      change: 'a wave to another section lets go of a program of the first',
      opened: wave,
      chosen: 'training-p4',
      sent: { gradingProfileId: 'p4', cycle: 'Formation', groupKind: 'cohort', mainTeacherId: null, programId: null },
    },
    {
      change: 'a secondary class to a section of waves becomes a wave, on the year’s dates',
      opened: form({ startsOn: null, endsOn: null }),
      chosen: 'training-p3',
      sent: { gradingProfileId: 'p3', cycle: 'Formation', groupKind: 'cohort', mainTeacherId: null, startsOn: '2026-09-01', endsOn: '2027-06-30' },
    },
  ])('choosing a cycle: $change', async ({ opened, chosen, sent }) => {
    const wrapper = await mountForm(opened)
    mounted = wrapper
    vi.mocked(classesApi.save).mockResolvedValue({ classId: 'c1', confirmation: null })
    await field(wrapper, 'Cycle')!.get('select').setValue(chosen)
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const saved = vi.mocked(classesApi.save).mock.calls[0][0]
    expect(saved).toMatchObject({ ...sent, tuitionAmount: 90000, installments: opened.installments })
    expect(wrapper.emitted('saved')).toEqual([['c1']])
  })

  it.each([
    {
      kind: 'secondary class',
      opened: secondaryClass,
      title: 'Modifier la classe',
      fields: ['Nom de la classe', 'Cycle', 'Niveau', 'Capacité', 'Professeur principal', ...TUITION_FIELDS],
      placeholder: 'Ex. 3e A',
      levelPlaceholder: 'Ex. 3e',
    },
    {
      kind: 'wave',
      opened: wave,
      title: 'Modifier la vague',
      fields: ['Programme', 'Nom de la classe', 'Cycle', 'Niveau', 'Début', 'Fin', 'Capacité', ...TUITION_FIELDS],
      placeholder: 'Ex. Vague juillet 2027',
      levelPlaceholder: 'Ex. Niveau 1',
    },
  ])('asks a $kind for its own fields', async ({ opened, title, fields, placeholder, levelPlaceholder }) => {
    const wrapper = await mountForm(opened)
    mounted = wrapper
    expect({
      title: wrapper.get('h2').text(),
      fields: labels(wrapper),
      placeholder: field(wrapper, 'Nom de la classe')!.get('input').attributes('placeholder'),
      levelPlaceholder: field(wrapper, 'Niveau')!.get('input').attributes('placeholder'),
    }).toEqual({ title, fields, placeholder, levelPlaceholder })
  })

  it('offers a wave only the programs of its section', async () => {
    const wrapper = await mountForm(wave)
    mounted = wrapper
    expect(field(wrapper, 'Programme')!.findAll('option').map((option) => option.text())).toEqual([
      'Aucun programme',
      'Développement web/mobile',
    ])
  })

  it('keeps a wave’s dates within the school year, then shows the core’s first problem and the save under way', async () => {
    const wrapper = await mountForm(wave, null)
    mounted = wrapper
    expect(wrapper.get('h2').text()).toBe('Nouvelle vague')
    await field(wrapper, 'Fin')!.get('input').setValue('15/07/2027')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect([wrapper.get('[role="alert"]').text(), vi.mocked(classesApi.save).mock.calls.length]).toEqual([
      'Action non terminéeLes dates doivent rester comprises dans l’année scolaire, du 01/09/2026 au 30/06/2027.',
      0,
    ])

    await field(wrapper, 'Fin')!.get('input').setValue('15/06/2027')
    vi.mocked(classesApi.save).mockRejectedValueOnce(
      new CoreError({ message: 'Le nom de la classe est obligatoire.', code: 'invalid_form', status: 422, details: null }),
    )
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect([vi.mocked(classesApi.save).mock.calls[0][0].endsOn, wrapper.get('[role="alert"]').text()]).toEqual([
      '2027-06-15',
      'Action non terminéeLe nom de la classe est obligatoire.',
    ])

    let answer: (saved: { classId: string; confirmation: null }) => void = () => {}
    vi.mocked(classesApi.save).mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    await wrapper.get('form').trigger('submit')
    expect(wrapper.get('button[type="submit"]').text()).toBe('Enregistrement…')
    answer({ classId: 'c9', confirmation: null })
    await flushPromises()
    expect(wrapper.emitted('saved')).toEqual([['c9']])
  })

  it.each([
    { answer: true, sends: [false, true], saved: [['c1']] },
    { answer: false, sends: [false], saved: undefined },
  ])('asks before a tuition pupils are charged changes; agreed: $answer', async ({ answer, sends, saved }) => {
    const wrapper = await mountForm(secondaryClass)
    mounted = wrapper
    const question = {
      assignedStudentCount: 2,
      title: 'Appliquer la nouvelle scolarité ?',
      message: 'La scolarité actuelle est déjà affectée à 2 élève(s).',
      confirmLabel: 'Appliquer à tous les élèves',
    }
    vi.mocked(classesApi.save)
      .mockResolvedValue({ classId: 'c1', confirmation: null })
      .mockResolvedValueOnce({ classId: null, confirmation: question })
    await field(wrapper, 'Scolarité annuelle (FCFA)')!.get('input').setValue('120000')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect(feedback.dialog).toMatchObject({ title: question.title, confirmLabel: question.confirmLabel })
    answerDialog(answer)
    await flushPromises()
    const calls = vi.mocked(classesApi.save).mock.calls
    expect(calls.map((call) => call[1] ?? false)).toEqual(sends)
    expect(calls.every((call) => call[0].tuitionAmount === 120000)).toBe(true)
    expect(wrapper.emitted('saved')).toEqual(saved)
  })

  it('refuses to create a class while the school has no cycle to offer', async () => {
    const wrapper = await mountForm(form({ id: '', cycle: '', gradingProfileId: null }), null, { ...options, cycleChoices: [] })
    mounted = wrapper
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect([wrapper.get('[role="alert"]').text(), vi.mocked(classesApi.save).mock.calls.length]).toEqual([
      'Action non terminéeConfigurez un type d’enseignement actif avant de créer une classe.',
      0,
    ])
  })
})
