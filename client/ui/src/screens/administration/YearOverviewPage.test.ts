import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { screensApi } from '../../api/screens'
import { yearsApi, type YearPeriod, type YearRecord, type YearWording, type YearWorkspace } from '../../api/years'
import type { DashboardSpecification } from '../../components/generic/types'
import { CoreError } from '../../core/client'
import type { AppState } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import { useAppStore } from '../../stores/app'
import YearOverviewPage from './YearOverviewPage.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/screens', () => ({ screensApi: { specification: vi.fn(), actions: vi.fn(), abilities: vi.fn() } }))
vi.mock('../../api/years', () => ({
  yearsApi: { workspace: vi.fn(), update: vi.fn(), savePeriod: vi.fn(), setStatus: vi.fn(), statusChanges: vi.fn() },
}))

// YEAR-010 as the core declares it.
const declaration: DashboardSpecification = {
  screenId: 'YEAR-010',
  route: '/app/administration/years/:id',
  shell: 'workspace',
  pattern: 'dashboard',
  variant: 'year-detail',
  dataPort: 'years.workspace',
  states: ['loading', 'ready', 'empty', 'error', 'offline', 'access-denied'],
  header: { eyebrow: 'Administration scolaire · Années', title: 'Année scolaire', description: 'Périodes et paramètres de l’année.' },
  entityLabel: 'année scolaire',
  backLabel: 'Retour aux années',
  actions: { primary: 'year.period.create' },
}

const period = (fields: Partial<YearPeriod>): YearPeriod => ({
  id: 'p1',
  school_id: 's1',
  school_year_id: 'y1',
  grading_profile_id: 'g1',
  section_name: null,
  name: 'Premier trimestre',
  position: 1,
  starts_on: '2025-09-01',
  ends_on: '2025-12-20',
  status: 'locked',
  status_label: 'Verrouillée',
  version: 2,
  ...fields,
})
const record = (fields: Partial<YearRecord> = {}): YearRecord => ({
  id: 'y1',
  name: '2025 – 2026',
  starts_on: '2025-09-01',
  ends_on: '2026-06-30',
  status: 'active',
  version: 4,
  student_count: 412,
  class_count: 14,
  course_count: 96,
  period_count: 2,
  status_label: 'Année active',
  expected_amount: 48_000_000,
  paid_amount: 36_250_000,
  recovery_rate: 76,
  current_period_name: 'Deuxième trimestre',
  can_edit: true,
  can_edit_periods: true,
  next_status: 'closed',
  ...fields,
})
const workspace = (fields: Partial<YearRecord> = {}, periods?: YearPeriod[]): YearWorkspace => ({
  record: record(fields),
  periods: periods ?? [
    period({}),
    period({ id: 'p2', name: 'Deuxième trimestre', position: 2, starts_on: '2026-01-05', ends_on: '2026-03-31', status: 'open', status_label: 'En cours' }),
  ],
})

// How the core words the status changes and the period statuses.
const wording: YearWording = {
  changes: [
    { status: 'active', button: 'Activer', title: 'Activer cette année\u00a0?', message: 'Aucune autre année ne doit être active. La première période sera ouverte si nécessaire.', confirmLabel: 'Activer', busyLabel: 'Activation…', done: 'Année active modifiée', danger: false },
    { status: 'closed', button: 'Clôturer', title: 'Clôturer cette année\u00a0?', message: 'Toutes les périodes doivent être verrouillées ou clôturées.', confirmLabel: 'Clôturer', busyLabel: 'Clôture…', done: 'Année clôturée', danger: true },
    { status: 'draft', button: 'Rouvrir en brouillon', title: 'Rouvrir cette année\u00a0?', message: 'L’année reviendra en brouillon.', confirmLabel: 'Rouvrir', busyLabel: 'Réouverture…', done: 'Année rouverte en brouillon', danger: false },
  ],
  periodStatuses: [
    { value: 'draft', label: 'À venir' },
    { value: 'open', label: 'En cours' },
    { value: 'locked', label: 'Verrouillée' },
    { value: 'closed', label: 'Clôturée' },
  ],
}
const refusal = (message: string, code = 'invalid_year') => new CoreError({ message, code, status: 422, details: null })
const toasts = () => feedback.toasts.map((toast) => `${toast.title}${toast.message ? ` | ${toast.message}` : ''}`)

/** The page for a post the core lets change the years (`writer`, by default) or not. */
async function mountPage(options: { writer?: boolean; page?: YearWorkspace | Error } = {}) {
  const writer = options.writer ?? true
  const state = { workstation: {}, sync: {}, workContext: null } as unknown as AppState
  vi.mocked(appApi.state).mockResolvedValue(state)
  vi.mocked(screensApi.specification).mockResolvedValue(declaration)
  vi.mocked(screensApi.actions).mockResolvedValue([
    { actionId: 'year.period.create', label: 'Ajouter une période', ariaLabel: 'Ajouter une période scolaire', icon: 'plus', tone: 'secondary', effect: 'modal', permissions: ['years.write'], offline: 'queued', audit: 'required', sync: 'outbox', allowed: writer },
  ])
  vi.mocked(screensApi.abilities).mockResolvedValue({ changeYears: writer, changeSchoolSettings: false, archivePosts: false, manageHolidaySessions: false, exportLists: false, readFinance: false, assignOptionalFees: false, correctEnrollmentTypes: false, deleteStudents: false })
  vi.mocked(yearsApi.statusChanges).mockResolvedValue(wording)
  const page = options.page ?? workspace()
  if (page instanceof Error) vi.mocked(yearsApi.workspace).mockRejectedValue(page)
  else vi.mocked(yearsApi.workspace).mockResolvedValue(page)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/app/administration/years/:id', component: YearOverviewPage }, { path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/administration/years/y1')
  const pinia = createPinia()
  useAppStore(pinia).state = state
  const wrapper = mount(YearOverviewPage, { global: { plugins: [pinia, router] }, attachTo: document.body })
  return { wrapper, router }
}

const buttonNamed = (wrapper: VueWrapper, name: string) =>
  wrapper.findAll('button').find((button) => button.text() === name || button.attributes('aria-label') === name)
const dialog = (wrapper: VueWrapper) => wrapper.find('form[role="dialog"]')
/** The page's blocks, each a section named by its heading. */
const blocks = (wrapper: VueWrapper) => wrapper.findAll('section[aria-labelledby]')
const fieldInput = (wrapper: VueWrapper, label: string) =>
  dialog(wrapper)
    .findAll('label.field')
    .find((field) => field.get('.field__label').text() === label)!
    .get('input')
const fieldValues = (wrapper: VueWrapper) =>
  dialog(wrapper)
    .findAll('label.field')
    .map((field) => `${field.get('.field__label').text()}=${(field.get('input, select').element as HTMLInputElement).value}`)

describe('YearOverviewPage', () => {
  let mounted: VueWrapper | null = null
  const keep = <T extends { wrapper: VueWrapper }>(result: T) => {
    mounted = result.wrapper
    return result
  }
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    mounted?.unmount()
    mounted = null
    resetFeedbackForTest()
  })

  it('shows the year’s figures, periods and settings as the core reads them', async () => {
    const { wrapper } = keep(await mountPage())
    expect(wrapper.get('[role="status"]').text()).toBe('Chargement de l’année…')
    await flushPromises()
    expect(vi.mocked(yearsApi.workspace).mock.calls).toEqual([['y1']])
    expect({
      header: wrapper.get('.year-header__text').text(),
      blocks: blocks(wrapper).map((block) => block.get('header').text()),
      figures: wrapper.get('dl').findAll(':scope > div').map((figure) => figure.text()),
      periods: wrapper.findAll('table[aria-label="Périodes scolaires"] tbody tr').map((row) => row.findAll('td').map((cell) => cell.text()).slice(0, 4)),
      settings: blocks(wrapper)[1]!.findAll('dl > div').map((setting) => setting.text()),
    }).toEqual({
      header: 'Administration scolaire · Années2025 – 2026Du 1er septembre 2025 au 30 juin 2026 · Année active',
      blocks: ['Périodes scolairesLes périodes de l’année, avec leurs dates.', 'Paramètres de l’annéeLes réglages enregistrés pour cette année.'],
      figures: ['Élèves inscrits412', 'Classes14', 'Cours actifs96', 'Recouvrement76\u00a0%36\u202f250\u202f000 F encaissés'],
      periods: [
        ['1', 'Premier trimestre', 'Du 1er septembre 2025 au 20 décembre 2025', 'Verrouillée'],
        ['2', 'Deuxième trimestre', 'Du 5 janvier 2026 au 31 mars 2026', 'En cours'],
      ],
      settings: [
        'StatutAnnée active',
        'Période couranteDeuxième trimestre',
        'Début1er septembre 2025',
        'Fin30 juin 2026',
        'Montant attendu48\u202f000\u202f000 F',
      ],
    })
  })

  it.each([
    {
      case: 'a year the school does not have',
      page: refusal('Cette année scolaire n’existe pas dans l’école active.', 'not_found'),
      text: 'Cette année scolaire n’existe pas dans l’école active.Retour aux années',
    },
    { case: 'a failed read', page: refusal('Vantrel ne répond pas.', 'unreachable'), text: 'Année indisponibleVantrel ne répond pas. Réessayer' },
    {
      case: 'no period',
      page: workspace({ current_period_name: null }, []),
      text: 'Aucune périodeAjoutez une période avant activation.',
    },
  ])('tells of $case', async ({ page, text }) => {
    const { wrapper } = keep(await mountPage({ page }))
    await flushPromises()
    expect(wrapper.find('[role="status"], [role="alert"]').text()).toBe(text)
  })

  it.each([
    { case: 'an active year, writer', writer: true, fields: {}, buttons: ['Modifier l’année', 'Clôturer', 'Ajouter une période'], periodEdits: 2 },
    { case: 'a draft year', writer: true, fields: { status: 'draft', next_status: 'active' as const }, buttons: ['Modifier l’année', 'Activer', 'Ajouter une période'], periodEdits: 2 },
    { case: 'a closed year', writer: true, fields: { can_edit: false, next_status: 'draft' as const }, buttons: ['Rouvrir en brouillon', 'Ajouter une période'], periodEdits: 2 },
    { case: 'an archived year', writer: true, fields: { can_edit: false, can_edit_periods: false, next_status: null }, buttons: [], periodEdits: 0 },
    { case: 'a reader', writer: false, fields: {}, buttons: [], periodEdits: 0 },
  ])('offers what the core allows: $case', async ({ writer, fields, buttons, periodEdits }) => {
    const { wrapper } = keep(await mountPage({ writer, page: workspace(fields) }))
    await flushPromises()
    expect({
      buttons: wrapper.get('header').findAll('button').map((button) => button.text()),
      periodEdits: wrapper.findAll('table button[title="Modifier la période"]').length,
    }).toEqual({ buttons, periodEdits })
  })

  it.each([
    {
      case: 'a new period starts at position 1, "À venir", over the whole year',
      open: (wrapper: VueWrapper) => buttonNamed(wrapper, 'Ajouter une période scolaire')!.trigger('click'),
      title: 'Nouvelle période',
      fields: ['Nom=', 'Position=1', 'Statut=draft', 'Début=01/09/2025', 'Fin=30/06/2026'],
      sent: { id: '', yearId: 'y1', name: 'Troisième trimestre', position: 3, startsOn: '2025-09-01', endsOn: '2026-06-30', status: 'draft' },
    },
    {
      case: 'an edited period keeps its values',
      open: (wrapper: VueWrapper) => buttonNamed(wrapper, 'Modifier la période Deuxième trimestre')!.trigger('click'),
      title: 'Modifier la période',
      fields: ['Nom=Deuxième trimestre', 'Position=2', 'Statut=open', 'Début=05/01/2026', 'Fin=31/03/2026'],
      sent: { id: 'p2', yearId: 'y1', name: 'Troisième trimestre', position: 3, startsOn: '2026-01-05', endsOn: '2026-03-31', status: 'open' },
    },
  ])('period dialog: $case', async ({ open, title, fields, sent }) => {
    const { wrapper } = keep(await mountPage())
    await flushPromises()
    await open(wrapper)
    expect([dialog(wrapper).get('h2').text(), fieldValues(wrapper)]).toEqual([title, fields])

    await dialog(wrapper).get('input[type="text"]').setValue('Troisième trimestre')
    await dialog(wrapper).get('input[type="number"]').setValue('3')
    vi.mocked(yearsApi.savePeriod).mockRejectedValueOnce(refusal('La période doit rester dans les dates de l’année scolaire.'))
    await dialog(wrapper).trigger('submit')
    await flushPromises()
    expect(dialog(wrapper).get('[role="alert"]').text()).toBe('Action non terminéeLa période doit rester dans les dates de l’année scolaire.')

    vi.mocked(yearsApi.savePeriod).mockResolvedValueOnce('p3')
    await dialog(wrapper).trigger('submit')
    await flushPromises()
    expect({
      sent: vi.mocked(yearsApi.savePeriod).mock.calls.map(([form]) => form),
      open: dialog(wrapper).exists(),
      reads: vi.mocked(yearsApi.workspace).mock.calls.length,
      toasts: toasts(),
    }).toEqual({ sent: [sent, sent], open: false, reads: 2, toasts: ['Période enregistrée'] })
  })

  it('edits the year, then reads the page and the app state again', async () => {
    const { wrapper } = keep(await mountPage())
    await flushPromises()
    await buttonNamed(wrapper, 'Modifier l’année')!.trigger('click')
    expect(fieldValues(wrapper)).toEqual(['Nom=2025 – 2026', 'Début=01/09/2025', 'Fin=30/06/2026'])
    // Typed the French way; the core receives the ISO date.
    await fieldInput(wrapper, 'Début').setValue('08/09/2025')
    vi.mocked(yearsApi.update).mockResolvedValue()
    await dialog(wrapper).trigger('submit')
    await flushPromises()
    expect({
      sent: vi.mocked(yearsApi.update).mock.calls,
      reads: vi.mocked(yearsApi.workspace).mock.calls.length,
      appRead: vi.mocked(appApi.state).mock.calls.length,
      toasts: toasts(),
    }).toEqual({ sent: [['y1', '2025 – 2026', '2025-09-08', '2026-06-30']], reads: 2, appRead: 1, toasts: ['Année modifiée'] })
  })

  it.each([
    {
      next: 'closed' as const,
      button: 'Clôturer',
      shown: [
        'Clôturer cette année\u00a0?',
        'Toutes les périodes doivent être verrouillées ou clôturées.',
        'Premier trimestreDu 1er septembre 2025 au 20 décembre 2025Verrouillée',
        'Deuxième trimestreDu 5 janvier 2026 au 31 mars 2026En cours',
      ],
      confirm: 'Clôturer',
      done: 'Année clôturée',
    },
    {
      next: 'active' as const,
      button: 'Activer',
      shown: ['Activer cette année\u00a0?', 'Aucune autre année ne doit être active. La première période sera ouverte si nécessaire.'],
      confirm: 'Activer',
      done: 'Année active modifiée',
    },
    {
      next: 'draft' as const,
      button: 'Rouvrir en brouillon',
      shown: ['Rouvrir cette année\u00a0?', 'L’année reviendra en brouillon.'],
      confirm: 'Rouvrir',
      done: 'Année rouverte en brouillon',
    },
  ])('status change to $next: confirmed, refused or made', async ({ next, button, shown, confirm, done }) => {
    const { wrapper } = keep(await mountPage({ page: workspace({ next_status: next }) }))
    await flushPromises()
    await buttonNamed(wrapper, button)!.trigger('click')
    const panel = dialog(wrapper)
    expect([panel.get('h2').text(), panel.get('.message').text(), ...panel.findAll('.closing li').map((item) => item.text())]).toEqual(shown)

    vi.mocked(yearsApi.setStatus).mockRejectedValueOnce(refusal('Toutes les périodes doivent être verrouillées ou clôturées.'))
    await panel.get('button[type="submit"]').trigger('click')
    await flushPromises()
    expect(panel.get('[role="alert"]').text()).toBe('Action non terminéeToutes les périodes doivent être verrouillées ou clôturées.')

    vi.mocked(yearsApi.setStatus).mockResolvedValueOnce()
    expect(panel.get('button[type="submit"]').text()).toBe(confirm)
    await panel.get('button[type="submit"]').trigger('click')
    await flushPromises()
    expect({
      sent: vi.mocked(yearsApi.setStatus).mock.calls,
      open: dialog(wrapper).exists(),
      reads: vi.mocked(yearsApi.workspace).mock.calls.length,
      appRead: vi.mocked(appApi.state).mock.calls.length,
      toasts: toasts(),
    }).toEqual({ sent: [['y1', next], ['y1', next]], open: false, reads: 2, appRead: 1, toasts: [done] })
  })
})
