import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { onboardingApi } from '../../api/onboarding'
import { schoolsApi } from '../../api/schools'
import { shellApi } from '../../api/shell'
import { sessionApi } from '../../api/session'
import { CoreError } from '../../core/client'
import type { AppState, SchoolEntry } from '../../core/types'
import FeedbackHost from '../../feedback/FeedbackHost.vue'
import { resetFeedbackForTest } from '../../feedback/feedback'
import { useAppStore } from '../../stores/app'
import WelcomePage from './WelcomePage.vue'

vi.mock('../../api/onboarding', () => ({ onboardingApi: { draft: vi.fn(), clearDraft: vi.fn() } }))
vi.mock('../../api/schools', () => ({ schoolsApi: { refresh: vi.fn(), open: vi.fn(), recover: vi.fn() } }))
vi.mock('../../api/shell', () => ({ shellApi: { selectWorkContext: vi.fn() } }))
vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/session', () => ({
  sessionApi: { restore: vi.fn(), login: vi.fn(), register: vi.fn(), requestPasswordReset: vi.fn(), resetPassword: vi.fn(), logout: vi.fn() },
}))

function school(id: string, name: string, state: string, fields: Partial<SchoolEntry> = {}): SchoolEntry {
  return { id, name, city: 'Cotonou', country: 'Bénin', state, yearCount: 2, studentCount: 1250, active: false, ...fields }
}

function appState(schools: SchoolEntry[], lock: { schoolId?: string } = {}): AppState {
  return {
    workstation: {
      webAuthenticated: true,
      currentUserName: 'HOUNKPÈ Aïcha',
      currentUserInitials: 'HA',
      schools,
      activeSchoolId: '',
      isDeviceSchoolLocked: lock.schoolId !== undefined,
      deviceAssignmentSchoolId: lock.schoolId ?? '',
    } as AppState['workstation'],
    sync: { online: true } as AppState['sync'],
    workContext: null,
    context: {} as AppState['context'],
  }
}

async function mountWelcome(state: AppState) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useAppStore().state = state
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/welcome', component: WelcomePage },
      { path: '/:other(.*)*', component: defineComponent({ template: '<div />' }) },
    ],
  })
  await router.push('/welcome')
  const Root = defineComponent({ components: { WelcomePage, FeedbackHost }, template: '<WelcomePage /><FeedbackHost />' })
  const wrapper = mount(Root, { global: { plugins: [pinia, router] }, attachTo: document.body })
  return { wrapper, router }
}

/** Each ready school card as "state | name | place | counts | action", then the page's other texts. */
function cards(wrapper: VueWrapper): string[] {
  return wrapper
    .findAll('li.school:not(.school--others)')
    .map((card) =>
      [
        card.get('.school__state').text(),
        card.get('.school__name').text(),
        card.get('.school__place').text(),
        card.get('.school__counts').text(),
        card.get('button').text(),
      ].join(' | '),
    )
}

function buttonNamed(wrapper: VueWrapper, name: string) {
  const found = wrapper.findAll('button').find((item) => item.text() === name)
  if (!found) throw new Error(`no button ${name}`)
  return found
}

describe('WelcomePage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => {
    document.body.innerHTML = ''
  })

  it('shows ready schools as cards and groups the others behind "Autres établissements"', async () => {
    const { wrapper } = await mountWelcome(
      appState([
        school('s1', 'Complexe scolaire Les Palmiers', 'ready'),
        school('s6', 'Complexe scolaire Lumière', 'ready', { city: 'Porto-Novo', yearCount: 3 }),
        school('s2', 'École primaire Saint-Michel', 'legacy', { city: '', yearCount: 0, studentCount: 0 }),
        school('s3', 'Lycée technique Houéyiho', 'preparing'),
        school('s4', 'Collège Sainte-Rita', 'failed'),
        school('s5', 'Cours secondaire Akpakpa', 'queued'),
      ]),
    )
    const others = wrapper.get('.school--others').text()
    await buttonNamed(wrapper, 'Voir les écoles').trigger('click')
    const dialog = wrapper
      .findAll('li.other')
      .map((item) => `${item.get('strong').text()} | ${item.get('.muted').text()} | ${item.get('button').text()}`)

    expect({ cards: cards(wrapper), others, dialogTitle: wrapper.get('#others-title').text(), dialog }).toEqual({
      // Two schools with the same initials: their place, on its own line, tells them apart.
      cards: [
        'Prête à ouvrir | Complexe scolaire Les Palmiers | Cotonou · Bénin | 2 année(s) · 1\u202f250 élève(s) | Ouvrir',
        'Prête à ouvrir | Complexe scolaire Lumière | Porto-Novo · Bénin | 3 année(s) · 1\u202f250 élève(s) | Ouvrir',
      ],
      others: 'Autres établissements4 écoles disponiblesPréparez-les uniquement lorsque vous souhaitez les utiliser.Voir les écoles',
      dialogTitle: 'Écoles disponibles',
      dialog: [
        'École primaire Saint-Michel | École disponible · 0 année(s) · 0 élève(s) · Bénin | Préparer',
        'Lycée technique Houéyiho | Préparation en cours · 2 année(s) · 1\u202f250 élève(s) · Cotonou | Actualiser',
        'Collège Sainte-Rita | Action requise · 2 année(s) · 1\u202f250 élève(s) · Cotonou | Préparer',
        'Cours secondaire Akpakpa | Préparation en cours · 2 année(s) · 1\u202f250 élève(s) · Cotonou | Actualiser',
      ],
    })
  })

  it('opens a school, then goes to the post screen', async () => {
    let answer: (state: AppState) => void = () => {}
    vi.mocked(schoolsApi.open).mockReturnValue(new Promise((resolve) => (answer = resolve)))
    const { wrapper, router } = await mountWelcome(appState([school('s1', 'Les Palmiers', 'ready')]))

    await buttonNamed(wrapper, 'Ouvrir').trigger('click')
    const busy = cards(wrapper)
    answer(appState([school('s1', 'Les Palmiers', 'ready', { active: true })]))
    await flushPromises()

    expect({ busy, calls: vi.mocked(schoolsApi.open).mock.calls, path: router.currentRoute.value.fullPath }).toEqual({
      busy: ['Prête à ouvrir | Les Palmiers | Cotonou · Bénin | 2 année(s) · 1\u202f250 élève(s) | Ouverture...'],
      calls: [['s1']],
      path: '/poste',
    })
  })

  it('asks which year a prepared school with several years works in, then goes to the post screen', async () => {
    const prepared = appState([school('s2', 'Saint-Michel', 'ready', { active: true })])
    prepared.context = {
      years: [
        { id: 'y-old', name: '2024 – 2025', status: 'closed' },
        { id: 'y-now', name: '2025 – 2026', status: 'active' },
      ],
    } as AppState['context']
    vi.mocked(schoolsApi.open).mockResolvedValue(prepared)
    const { appApi } = await import('../../api/app')
    vi.mocked(appApi.state).mockResolvedValue(prepared)
    const { wrapper, router } = await mountWelcome(appState([school('s2', 'Saint-Michel', 'legacy')]))

    await buttonNamed(wrapper, 'Voir les écoles').trigger('click')
    await buttonNamed(wrapper, 'Préparer').trigger('click')
    await flushPromises()
    const dialog = wrapper.get('[role="dialog"][aria-labelledby="working-year-title"]')
    const preselected = (dialog.get('input:checked').element as HTMLInputElement).value
    await dialog.findAll('input[type="radio"]')[0]!.setValue(true)
    await dialog.trigger('submit')
    await flushPromises()

    expect({
      title: dialog.get('h2').text(),
      preselected,
      chosen: vi.mocked(shellApi.selectWorkContext).mock.calls,
      path: router.currentRoute.value.fullPath,
    }).toEqual({
      title: 'Quelle année utilisez-vous maintenant\u00a0?',
      preselected: 'y-now',
      chosen: [['school_year', 'y-old']],
      path: '/poste',
    })
  })

  it('shows a refusal under its school, reloads the list, and offers to refresh the access', async () => {
    const palmiers = school('s1', 'Les Palmiers', 'ready')
    vi.mocked(schoolsApi.refresh).mockResolvedValue(appState([palmiers]))
    vi.mocked(schoolsApi.open)
      .mockRejectedValueOnce(new CoreError({ message: 'Vos droits sur cette école ont changé.', code: 'forbidden', status: 403, details: null }))
      .mockResolvedValueOnce(appState([palmiers]))
    const { wrapper, router } = await mountWelcome(appState([palmiers]))

    await buttonNamed(wrapper, 'Ouvrir').trigger('click')
    await flushPromises()
    const refused = { cards: cards(wrapper), alert: wrapper.get('li.school [role="alert"]').text(), refreshes: [...vi.mocked(schoolsApi.refresh).mock.calls] }

    await buttonNamed(wrapper, 'Actualiser mes accès').trigger('click')
    await flushPromises()
    expect({ refused, path: router.currentRoute.value.fullPath }).toEqual({
      refused: {
        cards: ['Prête à ouvrir | Les Palmiers | Cotonou · Bénin | 2 année(s) · 1\u202f250 élève(s) | Actualiser mes accès'],
        alert: 'Vos droits sur cette école ont changé.',
        refreshes: [[]],
      },
      path: '/poste',
    })
  })

  it.each([
    {
      name: 'a device locked to a listed school shows only that school',
      state: appState([school('s1', 'Les Palmiers', 'ready'), school('s2', 'Saint-Michel', 'ready')], { schoolId: 's2' }),
      expected: {
        intro: 'Cet appareil reste affecté à son établissement.',
        cards: ['Prête à ouvrir | Saint-Michel | Cotonou · Bénin | 2 année(s) · 1\u202f250 élève(s) | Ouvrir'],
        alert: null,
        create: false,
      },
    },
    {
      name: 'a device locked to a school the account does not have says so',
      state: appState([school('s1', 'Les Palmiers', 'ready')], { schoolId: 's9' }),
      expected: {
        intro: 'Cet appareil reste affecté à son établissement.',
        cards: [],
        alert:
          'L’école affectée à cet appareil n’est pas disponible avec ce compte. La Direction doit libérer l’appareil avant tout autre choix.',
        create: false,
      },
    },
    {
      name: 'a free device lists every school and offers a new one',
      state: appState([school('s1', 'Les Palmiers', 'ready')]),
      expected: {
        intro: 'Choisissez l’école avec laquelle vous souhaitez travailler.',
        cards: ['Prête à ouvrir | Les Palmiers | Cotonou · Bénin | 2 année(s) · 1\u202f250 élève(s) | Ouvrir'],
        alert: null,
        create: true,
      },
    },
  ])('$name', async ({ state, expected }) => {
    const { wrapper } = await mountWelcome(state)
    const alert = wrapper.find('[role="alert"]')
    expect({
      intro: wrapper.get('.welcome__header p').text(),
      cards: cards(wrapper),
      alert: alert.exists() ? alert.text() : null,
      create: wrapper.findAll('button').some((item) => item.text() === 'Créer une nouvelle école'),
    }).toEqual(expected)
  })

  it('starting a new school with a kept draft offers to resume it or to start over', async () => {
    const draft = { schoolName: 'Les Palmiers', schoolTypes: ['Primaire'], year: '', city: '', country: 'Bénin' }
    vi.mocked(onboardingApi.draft).mockResolvedValue({ draft, hasContent: true, schoolTypes: [], yearChoices: [], countries: [] })
    vi.mocked(onboardingApi.clearDraft).mockResolvedValue({ draft: { ...draft, schoolName: '', schoolTypes: [] }, hasContent: false })
    const { wrapper, router } = await mountWelcome(appState([school('s1', 'Les Palmiers', 'ready')]))

    await buttonNamed(wrapper, 'Créer une nouvelle école').trigger('click')
    await flushPromises()
    const offer = { title: wrapper.get('[role="dialog"] h2').text(), path: router.currentRoute.value.fullPath }
    await buttonNamed(wrapper, 'Recommencer').trigger('click')
    await flushPromises()

    expect({ offer, cleared: vi.mocked(onboardingApi.clearDraft).mock.calls.length, path: router.currentRoute.value.fullPath }).toEqual({
      offer: { title: 'Reprendre la création en cours\u00a0?', path: '/welcome' },
      cleared: 1,
      path: '/onboarding/school',
    })
  })

  it('signs out only after the confirmation', async () => {
    vi.mocked(sessionApi.logout).mockResolvedValue(appState([]))
    const { wrapper, router } = await mountWelcome(appState([school('s1', 'Les Palmiers', 'ready')]))

    await buttonNamed(wrapper, 'Se déconnecter').trigger('click')
    await flushPromises()
    const dialog = wrapper.get('[role="alertdialog"]')
    const texts = [dialog.get('h2').text(), dialog.get('p').text()]
    await dialog.findAll('button').find((item) => item.text() === 'Annuler')!.trigger('click')
    await flushPromises()
    const afterCancel = { calls: [...vi.mocked(sessionApi.logout).mock.calls], path: router.currentRoute.value.fullPath }

    await buttonNamed(wrapper, 'Se déconnecter').trigger('click')
    await flushPromises()
    await wrapper.get('[role="alertdialog"] .button--danger').trigger('click')
    await flushPromises()

    expect({ texts, afterCancel, path: router.currentRoute.value.fullPath }).toEqual({
      texts: [
        'Se déconnecter\u00a0?',
        'Vous devrez saisir à nouveau vos identifiants Tembra pour retrouver vos établissements. Les données déjà synchronisées restent sur le serveur.',
      ],
      afterCancel: { calls: [], path: '/welcome' },
      path: '/login',
    })
  })

  it('offers the recovery from the service only for a damaged database, after confirmation', async () => {
    const palmiers = school('s1', 'Les Palmiers', 'ready')
    vi.mocked(schoolsApi.refresh).mockResolvedValue(appState([palmiers]))
    const damaged = new CoreError({ message: 'Le fichier de données locales est endommagé (/d/a.sqlite).', code: 'storage_corrupt', status: 0, details: null })
    vi.mocked(schoolsApi.open)
      .mockRejectedValueOnce(new CoreError({ message: 'Service injoignable.', code: 'network_error', status: 0, details: null }))
      .mockRejectedValueOnce(damaged)
    vi.mocked(schoolsApi.recover)
      .mockRejectedValueOnce(new CoreError({ message: 'La récupération depuis le service nécessite une connexion. Rien n’a été modifié.', code: 'offline', status: 0, details: null }))
      .mockResolvedValueOnce({
        ...appState([palmiers]),
        recovery: { keptFile: '/d/a-endommage.sqlite', reportFile: '/d/a-endommage.txt', changesReadable: true, unsentCount: 2, kinds: [{ kind: 'student (modification)', count: 2 }] },
      })
    const { wrapper, router } = await mountWelcome(appState([palmiers]))
    const recoverButton = () => wrapper.findAll('li.school button').find((item) => item.text() === 'Récupérer depuis le service')

    await buttonNamed(wrapper, 'Ouvrir').trigger('click')
    await flushPromises()
    const afterOtherFailure = recoverButton() !== undefined
    await buttonNamed(wrapper, 'Ouvrir').trigger('click')
    await flushPromises()
    await recoverButton()!.trigger('click')
    await flushPromises()
    const confirmation = wrapper.get('[role="alertdialog"] h2').text()
    await wrapper.findAll('[role="alertdialog"] button').find((item) => item.text() === 'Annuler')!.trigger('click')
    await flushPromises()
    const callsAfterCancel = vi.mocked(schoolsApi.recover).mock.calls.length

    await recoverButton()!.trigger('click')
    await flushPromises()
    await wrapper.get('[role="alertdialog"] .button--danger').trigger('click')
    await flushPromises()
    const offline = wrapper.get('li.school [role="alert"]').text()

    await recoverButton()!.trigger('click')
    await flushPromises()
    await wrapper.get('[role="alertdialog"] .button--danger').trigger('click')
    await flushPromises()
    const report = wrapper.get('[aria-labelledby="recovery-title"]')
    const reportText = [report.get('h2').text(), ...report.findAll('li').map((item) => item.text())]
    await buttonNamed(wrapper, 'Continuer').trigger('click')
    await flushPromises()

    expect({ afterOtherFailure, confirmation, callsAfterCancel, offline, reportText, stillOffered: recoverButton() !== undefined, calls: vi.mocked(schoolsApi.recover).mock.calls, path: router.currentRoute.value.fullPath }).toEqual({
      afterOtherFailure: false,
      confirmation: 'Récupérer depuis le service\u00a0?',
      callsAfterCancel: 0,
      offline: 'La récupération depuis le service nécessite une connexion. Rien n’a été modifié.',
      reportText: ['École récupérée depuis le service', 'student (modification)\u00a0: 2'],
      stillOffered: false,
      calls: [['s1'], ['s1']],
      path: '/poste',
    })
  })
})
