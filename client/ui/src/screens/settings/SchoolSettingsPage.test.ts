import { DOMWrapper, flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { appApi } from '../../api/app'
import { schoolSettingsApi, type SchoolForm, type SchoolSection, type SchoolSettings } from '../../api/schoolSettings'
import { screensApi } from '../../api/screens'
import { CoreError } from '../../core/client'
import type { AppState } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import SchoolSettingsPage from './SchoolSettingsPage.vue'
import { readLogo } from './school/logoRules'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/schoolSettings', () => ({ schoolSettingsApi: { read: vi.fn(), save: vi.fn(), blankSchool: vi.fn(), newSection: vi.fn() } }))
vi.mock('../../api/screens', () => ({ screensApi: { abilities: vi.fn() } }))
vi.mock('./school/logoRules', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./school/logoRules')>()),
  readLogo: vi.fn(),
}))

const school: SchoolForm = {
  id: 's1',
  code: null,
  name: 'CS Les Palmiers',
  short_name: 'CSLP',
  kind: 'primary',
  education_sector: 'general',
  address: null,
  district: null,
  city: 'Cotonou',
  department: null,
  country: 'Bénin',
  director_name: null,
  founder_name: null,
  founder_phone: null,
  founder_email: null,
  phone: null,
  whatsapp: null,
  email: null,
  website: null,
  motto: 'Savoir et servir',
  logo_path: null,
  stamp_path: 'cachet.png',
  signature_path: null,
  version: 3,
}
const primary: SchoolSection = {
  id: 'g1',
  school_id: 's1',
  profile_key: 'primary',
  name: 'Primaire',
  sector: 'general',
  type_keys: ['primary'],
  position: 1,
  version: 2,
  official_code: 'EPP-12',
  director_name: 'Awa SOGLO',
  director_phone: null,
  director_email: 'awa@palmiers.bj',
  academic_lead_name: null,
  academic_lead_phone: null,
  academic_lead_email: null,
}
const settings = (fields: Partial<SchoolSettings> = {}): SchoolSettings => ({
  school,
  sections: [primary],
  sectors: [
    { value: 'preschool', label: 'Petite enfance' },
    { value: 'general', label: 'Enseignement général' },
  ],
  sectionTypes: [
    { key: 'creche', label: 'Crèche', sector: 'preschool' },
    { key: 'preschool', label: 'Maternelle', sector: 'preschool' },
    { key: 'primary', label: 'Primaire', sector: 'general' },
    { key: 'secondary', label: 'Secondaire', sector: 'general' },
  ],
  ...fields,
})
const refusal = (message: string) => new CoreError({ message, code: 'invalid_form', status: 422, details: null })

/** A new section as the core drafts it after `count` sections. */
const drafted = (count: number): SchoolSection => ({
  id: '',
  school_id: 's1',
  profile_key: '',
  name: 'Nouvelle section',
  sector: 'general',
  type_keys: ['primary'],
  position: count + 1,
  version: 0,
  official_code: null,
  director_name: null,
  director_phone: null,
  director_email: null,
  academic_lead_name: null,
  academic_lead_phone: null,
  academic_lead_email: null,
})

/** The page for a post the core lets change the configuration (`writer`, by default) or not. */
async function mountPage(writer = true) {
  vi.mocked(appApi.state).mockResolvedValue({ workstation: {} } as unknown as AppState)
  vi.mocked(screensApi.abilities).mockResolvedValue({
    changeYears: false,
    changeSchoolSettings: writer,
    archivePosts: false,
    manageHolidaySessions: false,
    exportLists: false,
    readFinance: false,
    assignOptionalFees: false,
    correctEnrollmentTypes: false,
    deleteStudents: false,
  })
  vi.mocked(schoolSettingsApi.newSection).mockImplementation(async (count) => drafted(count))
  const wrapper = mount(SchoolSettingsPage, { global: { plugins: [createPinia()] } })
  await flushPromises()
  return wrapper
}

const buttons = (scope: VueWrapper | DOMWrapper<Element>, name: string) =>
  scope.findAll('button').filter((button) => button.text() === name)
const click = async (scope: VueWrapper | DOMWrapper<Element>, name: string, index = 0) => {
  await buttons(scope, name)[index]!.trigger('click')
  await flushPromises()
}
/** The input of the field whose caption reads `label` (the first one, or the index-th). */
const input = (scope: VueWrapper | DOMWrapper<Element>, label: string, index = 0) =>
  scope.findAll('label.field').filter((field) => field.get('span').text() === label)[index]!.get('input, select')
const cards = (wrapper: VueWrapper) => wrapper.findAll('article.section-card')

describe('SchoolSettingsPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it.each([
    { writer: true, saves: true },
    { writer: false, saves: false },
  ])('a post that may change the configuration ($writer): the form is editable and saved: $saves', async ({ writer, saves }) => {
    vi.mocked(schoolSettingsApi.read).mockResolvedValue(settings())
    const wrapper = await mountPage(writer)
    expect({
      name: (input(wrapper, 'Nom de l’établissement').element as HTMLInputElement).value,
      organisation: wrapper.get('output').text(),
      card: cards(wrapper).map((card) => card.get('header').text()),
      editable: !(wrapper.get('fieldset').element as HTMLFieldSetElement).disabled,
      save: buttons(wrapper, 'Enregistrer').length === 1,
      add: buttons(wrapper, 'Ajouter une section').length === 1,
    }).toEqual({
      name: 'CS Les Palmiers',
      organisation: 'Primaire',
      card: ['1Section 1\u00a0: PrimairePrimaire'],
      editable: saves,
      save: saves,
      add: saves,
    })
  })

  it('starts a school without a record from the blank form the core drafts', async () => {
    vi.mocked(schoolSettingsApi.read).mockResolvedValue(settings({ school: null, sections: [] }))
    vi.mocked(schoolSettingsApi.blankSchool).mockResolvedValue({ ...school, name: 'Établissement Vantrel', motto: null, version: 0 })
    const wrapper = await mountPage()
    await click(wrapper, 'Ajouter une section')
    expect({
      name: (input(wrapper, 'Nom de l’établissement').element as HTMLInputElement).value,
      asked: vi.mocked(schoolSettingsApi.newSection).mock.calls,
      organisation: wrapper.get('output').text(),
    }).toEqual({ name: 'Établissement Vantrel', asked: [[0]], organisation: 'Nouvelle section' })
  })

  it('shows why the configuration could not be read, and reads it again', async () => {
    vi.mocked(schoolSettingsApi.read)
      .mockRejectedValueOnce(refusal('Aucun établissement n’est ouvert.'))
      .mockResolvedValue(settings())
    const wrapper = await mountPage()
    const alert = wrapper.get('[role="alert"]').text()
    await click(wrapper, 'Réessayer')
    expect({ alert, form: wrapper.find('form').exists() }).toEqual({
      alert: 'Chargement impossibleAucun établissement n’est ouvert.Réessayer',
      form: true,
    })
  })

  it('sends the edited form and sections, then shows the core’s answer', async () => {
    vi.mocked(schoolSettingsApi.read).mockResolvedValue(settings())
    vi.mocked(readLogo).mockResolvedValue({ dataUrl: 'data:image/png;base64,iVBOR', error: null })
    const wrapper = await mountPage()

    await input(wrapper, 'Nom de l’établissement').setValue('CS Les Palmiers de Cotonou')
    const file = wrapper.get('input[type="file"]')
    Object.defineProperty(file.element, 'files', { value: [new File(['png'], 'logo.png', { type: 'image/png' })] })
    await file.trigger('change')
    await flushPromises()

    await click(wrapper, 'Ajouter une section')
    await click(wrapper, 'Ajouter une section')
    await click(wrapper, 'Retirer cette nouvelle section', 1)
    const added = cards(wrapper)[1]!
    await input(added, 'Secteur').setValue('preschool')
    const copyEnabled = cards(wrapper).map((card) => buttons(card, 'Reprendre la direction')[0]!.attributes('disabled') === undefined)
    await click(cards(wrapper)[0]!, 'Reprendre la direction')

    const before = {
      organisation: wrapper.get('output').text(),
      removable: cards(wrapper).map((card) => buttons(card, 'Retirer cette nouvelle section').length),
      types: added.findAll('.type-toggle').map((toggle) => [toggle.text(), toggle.attributes('aria-pressed')]),
      logoStatus: wrapper.get('[role="status"]').text(),
      copyEnabled,
    }

    const savedNew = { ...primary, id: 'g2', name: 'Nouvelle section', sector: 'preschool', type_keys: ['creche'], position: 2, version: 1 }
    vi.mocked(schoolSettingsApi.save).mockResolvedValue({
      ...settings({ sections: [primary, savedNew] }),
      message: 'Configuration enregistrée et journalisée.',
    })
    const stateReads = vi.mocked(appApi.state).mock.calls.length
    await wrapper.get('form').trigger('submit')
    await flushPromises()

    const [sentForm, sentSections] = vi.mocked(schoolSettingsApi.save).mock.calls[0]!
    expect({
      before,
      sentForm,
      sentSections,
      removableAfter: buttons(wrapper, 'Retirer cette nouvelle section').length,
      toasts: feedback.toasts.map((toast) => [toast.title, toast.message]),
      stateReread: vi.mocked(appApi.state).mock.calls.length > stateReads,
    }).toEqual({
      before: {
        organisation: '2 sections configurées',
        removable: [0, 1],
        types: [
          ['Crèche', 'true'],
          ['Maternelle', 'false'],
        ],
        logoStatus: 'Fichier image chargé et prêt à être enregistré.',
        copyEnabled: [true, false],
      },
      // The fields the screen does not show (motto, stamp) go back as the core gave them.
      sentForm: { ...school, name: 'CS Les Palmiers de Cotonou', logo_path: 'data:image/png;base64,iVBOR' },
      sentSections: [
        { ...primary, academic_lead_name: 'Awa SOGLO', academic_lead_phone: null, academic_lead_email: 'awa@palmiers.bj' },
        {
          id: '',
          school_id: 's1',
          profile_key: '',
          name: 'Nouvelle section',
          sector: 'preschool',
          type_keys: ['creche'],
          position: 2,
          version: 0,
          official_code: null,
          director_name: null,
          director_phone: null,
          director_email: null,
          academic_lead_name: null,
          academic_lead_phone: null,
          academic_lead_email: null,
        },
      ],
      removableAfter: 0,
      toasts: [['Configuration à jour', 'Configuration enregistrée et journalisée.']],
      stateReread: true,
    })
  })

  it('keeps the form as edited and shows the core’s refusal', async () => {
    vi.mocked(schoolSettingsApi.read).mockResolvedValue(settings())
    const wrapper = await mountPage()
    let refuse: (error: unknown) => void = () => {}
    vi.mocked(schoolSettingsApi.save).mockReturnValue(new Promise((_, reject) => (refuse = reject)))

    await input(wrapper, 'Nom de l’établissement').setValue('C')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const whileSaving = wrapper.get('button[type="submit"]').text()
    refuse(refusal('Le nom de l’établissement est obligatoire.'))
    await flushPromises()

    expect({
      whileSaving,
      alert: wrapper.get('[role="alert"]').text(),
      name: (input(wrapper, 'Nom de l’établissement').element as HTMLInputElement).value,
      button: wrapper.get('button[type="submit"]').text(),
      toasts: feedback.toasts.length,
    }).toEqual({
      whileSaving: 'Enregistrement…',
      alert: 'Enregistrement impossibleLe nom de l’établissement est obligatoire.',
      name: 'C',
      button: 'Enregistrer',
      toasts: 0,
    })
  })
})
