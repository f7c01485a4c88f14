import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { onboardingApi, type DraftAnswer, type OnboardingDraft, type OnboardingForm } from '../../api/onboarding'
import { CoreError } from '../../core/client'
import type { AppState } from '../../core/types'
import SchoolPage from './SchoolPage.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/onboarding', () => ({
  onboardingApi: { draft: vi.fn(), saveDraft: vi.fn(), toggleType: vi.fn(), clearDraft: vi.fn(), check: vi.fn(), create: vi.fn() },
}))

const api = vi.mocked(onboardingApi)

const SCHOOL_TYPES = ['Crèche', 'Maternelle', 'Primaire', 'Secondaire général', 'Secondaire technique', 'Centre de formation', 'Enseignement supérieur']

const draftOf = (fields: Partial<OnboardingDraft> = {}): OnboardingDraft => ({
  schoolName: '',
  schoolTypes: [],
  year: '',
  city: '',
  country: 'Bénin',
  ...fields,
})
const answer = (fields: Partial<OnboardingDraft>): DraftAnswer => ({ draft: draftOf(fields), hasContent: true })
const form = (fields: Partial<OnboardingDraft> = {}): OnboardingForm => ({
  draft: draftOf(fields),
  hasContent: false,
  schoolTypes: SCHOOL_TYPES,
  yearChoices: ['2026 – 2027', '2025 – 2026'],
  countries: ['Bénin', 'Sénégal', 'Togo'],
})
const coreError = (message: string) => new CoreError({ message, code: 'invalid_form', status: 422, details: null })

async function mountPage(stored: Partial<OnboardingDraft> = {}, path = '/onboarding/school') {
  api.draft.mockResolvedValue(form(stored))
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/onboarding/school', component: SchoolPage },
      { path: '/:other(.*)*', component: defineComponent({ template: '<div />' }) },
    ],
  })
  await router.push(path)
  const wrapper = mount(SchoolPage, { global: { plugins: [createPinia(), router] } })
  await flushPromises()
  return { wrapper, router }
}

function field(wrapper: VueWrapper, label: string) {
  const found = wrapper.findAll('label.field').find((item) => item.get('.field__label').text() === label)
  if (!found) throw new Error(`no field labelled ${label}`)
  return found.get('input, select')
}

function button(wrapper: VueWrapper, name: string) {
  const found = wrapper.findAll('button').find((item) => item.text() === name)
  if (!found) throw new Error(`no button ${name}`)
  return found
}

const yearRadio = (wrapper: VueWrapper, label: string) =>
  wrapper.findAll('label.chip').find((item) => item.text() === label)!.get('input')

/** What the form shows, as one object. */
function shown(wrapper: VueWrapper) {
  const other = wrapper.find('input[aria-label="Autre année scolaire"]')
  return {
    name: (field(wrapper, 'Nom de l’établissement').element as HTMLInputElement).value,
    types: wrapper.findAll('button[aria-pressed="true"]').map((item) => item.text()),
    year: wrapper.findAll('label.chip').find((item) => (item.get('input').element as HTMLInputElement).checked)?.text() ?? null,
    otherYear: other.exists() ? (other.element as HTMLInputElement).value : null,
    city: (field(wrapper, 'Ville').element as HTMLInputElement).value,
    country: (field(wrapper, 'Pays').element as HTMLSelectElement).value,
    footer: wrapper.get('footer p').text(),
  }
}

describe('SchoolPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
  })

  it.each([
    {
      name: 'an offered year reopens selected',
      stored: { schoolName: 'Les Palmiers', schoolTypes: ['Primaire', 'Maternelle'], year: '2025 – 2026', city: 'Cotonou', country: 'Togo' },
      expected: { name: 'Les Palmiers', types: ['Maternelle', 'Primaire'], year: '2025 – 2026', otherYear: null, city: 'Cotonou', country: 'Togo' },
    },
    {
      name: 'a free year reopens under "Autre année"',
      stored: { schoolName: 'Les Palmiers', year: 'Session 2026' },
      expected: { name: 'Les Palmiers', types: [], year: 'Autre année', otherYear: 'Session 2026', city: '', country: 'Bénin' },
    },
    {
      name: 'an empty draft chooses no year',
      stored: {},
      expected: { name: '', types: [], year: null, otherYear: null, city: '', country: 'Bénin' },
    },
  ])('reopens the stored draft: $name', async ({ stored, expected }) => {
    const { wrapper } = await mountPage(stored)
    expect(shown(wrapper)).toEqual({ ...expected, footer: 'Vos choix sont enregistrés localement' })
    expect(api.saveDraft).not.toHaveBeenCalled()
  })

  it('keeps every change on the device, the school types toggled by the core', async () => {
    const { wrapper } = await mountPage()
    api.saveDraft.mockImplementation(async (draft) => ({ draft, hasContent: true }))
    api.toggleType.mockResolvedValue(answer({ schoolName: 'Les Palmiers', schoolTypes: ['Primaire'] }))

    await field(wrapper, 'Nom de l’établissement').setValue('Les Palmiers')
    await flushPromises()
    await button(wrapper, 'Primaire').trigger('click')
    await flushPromises()
    await yearRadio(wrapper, 'Autre année').setValue(true)
    await flushPromises()
    await wrapper.get('input[aria-label="Autre année scolaire"]').setValue('Session 2026')
    await flushPromises()
    await field(wrapper, 'Ville').setValue('Cotonou')
    await flushPromises()
    await field(wrapper, 'Pays').setValue('Sénégal')
    await flushPromises()
    const typed = shown(wrapper)
    await yearRadio(wrapper, '2026 – 2027').setValue(true)
    await flushPromises()

    const base = { schoolName: 'Les Palmiers', schoolTypes: ['Primaire'] }
    expect({
      typed,
      afterFixedYear: shown(wrapper),
      toggled: api.toggleType.mock.calls,
      saved: api.saveDraft.mock.calls.map(([draft]) => draft),
    }).toEqual({
      typed: { name: 'Les Palmiers', types: ['Primaire'], year: 'Autre année', otherYear: 'Session 2026', city: 'Cotonou', country: 'Sénégal', footer: 'Vos choix sont enregistrés localement' },
      afterFixedYear: { name: 'Les Palmiers', types: ['Primaire'], year: '2026 – 2027', otherYear: null, city: 'Cotonou', country: 'Sénégal', footer: 'Vos choix sont enregistrés localement' },
      toggled: [['Primaire']],
      saved: [
        draftOf({ schoolName: 'Les Palmiers' }),
        draftOf({ ...base, year: '' }),
        draftOf({ ...base, year: 'Session 2026' }),
        draftOf({ ...base, year: 'Session 2026', city: 'Cotonou' }),
        draftOf({ ...base, year: 'Session 2026', city: 'Cotonou', country: 'Sénégal' }),
        draftOf({ ...base, year: '2026 – 2027', city: 'Cotonou', country: 'Sénégal' }),
      ],
    })
  })

  it('sends the draft calls one at a time, a later save carrying the type toggled before it', async () => {
    const { wrapper } = await mountPage()
    const log: unknown[] = []
    let finishFirstSave: () => void = () => {}
    api.saveDraft
      .mockImplementationOnce((draft) => {
        log.push(['save', draft])
        return new Promise((resolve) => (finishFirstSave = () => resolve({ draft, hasContent: true })))
      })
      .mockImplementation(async (draft) => {
        log.push(['save', draft])
        return { draft, hasContent: true }
      })
    api.toggleType.mockImplementation(async (label) => {
      log.push(['toggle', label])
      return answer({ schoolName: 'Les Palmiers', schoolTypes: [label] })
    })

    await field(wrapper, 'Nom de l’établissement').setValue('Les Palmiers')
    await button(wrapper, 'Primaire').trigger('click')
    await field(wrapper, 'Ville').setValue('Cot')
    await field(wrapper, 'Ville').setValue('Cotonou')
    await flushPromises()
    const whileFirstSaveRuns = log.length
    finishFirstSave()
    await flushPromises()

    expect({ whileFirstSaveRuns, log }).toEqual({
      whileFirstSaveRuns: 1,
      log: [
        ['save', draftOf({ schoolName: 'Les Palmiers' })],
        ['toggle', 'Primaire'],
        ['save', draftOf({ schoolName: 'Les Palmiers', schoolTypes: ['Primaire'], city: 'Cotonou' })],
      ],
    })
  })

  it('checks the school step, asks the Direction’s code, then creates the school and opens /poste', async () => {
    const stored = { schoolName: 'Les Palmiers', schoolTypes: ['Primaire'], year: '2026 – 2027', country: 'Bénin' }
    const { wrapper, router } = await mountPage(stored)
    api.saveDraft.mockImplementation(async (draft) => ({ draft, hasContent: true }))
    api.check.mockRejectedValueOnce(coreError('La ville est obligatoire.')).mockImplementation(async (draft) => ({ draft, hasContent: true }))
    let finishCreation: (schoolId: string) => void = () => {}
    api.create.mockReturnValue(new Promise((resolve) => (finishCreation = resolve)))
    vi.mocked(appApi.state).mockResolvedValue({ workstation: {}, sync: {} } as AppState)

    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const refused = { alert: wrapper.get('footer [role="alert"]').text(), path: router.currentRoute.value.fullPath }
    await field(wrapper, 'Ville').setValue('Cotonou')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const access = {
      path: router.currentRoute.value.fullPath,
      title: wrapper.get('h1').text(),
      button: wrapper.get('button[type="submit"]').text(),
      created: api.create.mock.calls.length,
    }
    await field(wrapper, 'Code d’accès de la Direction').setValue('2580')
    await field(wrapper, 'Confirmez le code').setValue('2580')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const submit = wrapper.get('button[type="submit"]')
    const busy = { label: submit.text(), disabled: submit.attributes('disabled') !== undefined, path: router.currentRoute.value.fullPath }
    finishCreation('school-new')
    await flushPromises()

    expect({
      refused,
      access,
      busy,
      created: api.create.mock.calls,
      refreshed: vi.mocked(appApi.state).mock.calls.length,
      path: router.currentRoute.value.fullPath,
    }).toEqual({
      refused: { alert: 'La ville est obligatoire.', path: '/onboarding/school' },
      access: { path: '/onboarding/school?step=2', title: 'Protégez le poste de la Direction.', button: 'Créer l’école', created: 0 },
      busy: { label: 'Création...', disabled: true, path: '/onboarding/school?step=2' },
      created: [[draftOf({ ...stored, city: 'Cotonou' }), '2580', '2580']],
      refreshed: 1,
      path: '/poste',
    })
  })

  it.each([
    {
      name: 'a refusal shows in the footer and the draft stays',
      answer: () => api.create.mockRejectedValue(coreError('Les deux codes ne correspondent pas.')),
      footer: 'Les deux codes ne correspondent pas.',
      retried: { creations: 2, path: '/onboarding/school?step=2' },
    },
    {
      name: 'a school created before a failed refresh is not created again',
      answer: () => {
        api.create.mockResolvedValue('school-new')
        vi.mocked(appApi.state)
          .mockRejectedValueOnce(coreError('Vantrel ne répond pas.'))
          .mockResolvedValue({ workstation: {}, sync: {} } as AppState)
      },
      footer: 'Vantrel ne répond pas.',
      retried: { creations: 1, path: '/poste' },
    },
  ])('$name', async ({ answer: prepare, footer, retried }) => {
    const { wrapper, router } = await mountPage({ schoolName: 'Les Palmiers', schoolTypes: ['Primaire'], year: '2026 – 2027' }, '/onboarding/school?step=2')
    prepare()
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const failed = {
      alert: wrapper.get('footer [role="alert"]').text(),
      button: wrapper.get('button[type="submit"]').text(),
      path: router.currentRoute.value.fullPath,
    }
    await wrapper.get('form').trigger('submit')
    await flushPromises()

    expect({
      failed,
      cleared: api.clearDraft.mock.calls.length,
      retried: { creations: api.create.mock.calls.length, path: router.currentRoute.value.fullPath },
    }).toEqual({
      failed: { alert: footer, button: 'Créer l’école', path: '/onboarding/school?step=2' },
      cleared: 0,
      retried,
    })
  })

  it('goes back from the access step to the school step, then to /start, without touching the draft', async () => {
    const { wrapper, router } = await mountPage({ schoolName: 'Les Palmiers' }, '/onboarding/school?step=2')
    await button(wrapper, 'Retour').trigger('click')
    await flushPromises()
    const first = { path: router.currentRoute.value.fullPath, title: wrapper.get('h1').text() }
    await button(wrapper, 'Retour').trigger('click')
    await flushPromises()
    expect({ first, path: router.currentRoute.value.fullPath, calls: [api.saveDraft, api.clearDraft, api.create].map((call) => call.mock.calls.length) }).toEqual({
      first: { path: '/onboarding/school', title: 'Parlez-nous de votre école.' },
      path: '/start',
      calls: [0, 0, 0],
    })
  })
})
