import { flushPromises, mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import RecordTabsScreen from './RecordTabsScreen.vue'
import type { ActionDefinition, RecordIdentity, RecordTabsSpecification, ScreenAction, ScreenState } from './types'

// The class record as `screens.specification` sends it.
const classRecord: RecordTabsSpecification = {
  screenId: 'CLA-010',
  route: '/app/administration/classes/:id',
  shell: 'record',
  pattern: 'record-tabs',
  variant: 'class-record',
  dataPort: 'classes.workspace',
  states: ['loading', 'ready', 'empty', 'error', 'offline', 'access-denied'],
  header: {
    eyebrow: 'Administration scolaire',
    title: 'Fiche classe',
    description: 'Effectif, enseignement et résultats de la classe.',
  },
  entityLabel: 'classe',
  navigationLabel: 'Sections de la fiche classe',
  backLabel: 'Retour aux classes',
  tabs: [
    {
      screenId: 'CLA-010',
      key: 'overview',
      path: '',
      label: 'Vue d’ensemble',
      icon: 'eye',
      description: 'Présence, recouvrement, organisation et encadrement de la classe.',
      actions: ['class.edit'],
    },
    {
      screenId: 'CLA-011',
      key: 'students',
      path: 'students',
      label: 'Élèves',
      icon: 'users',
      description: 'Élèves inscrits, avec leur responsable et leur statut.',
      actions: ['class.student.assign', 'class.students.export'],
    },
    {
      screenId: 'CLA-012',
      key: 'courses',
      path: 'courses',
      label: 'Enseignement',
      icon: 'book',
      description: 'Matières, enseignants, coefficients et volumes de la classe.',
      actions: ['class.course.create'],
    },
    {
      screenId: 'CLA-014',
      key: 'results',
      path: 'results',
      label: 'Résultats',
      icon: 'chart',
      description: 'Taux de réussite et notes saisies de la classe.',
      actions: ['class.results.open-bulletins', 'class.results.export'],
    },
  ],
}

const queued = { effect: 'modal', offline: 'queued', audit: 'required', sync: 'outbox' } as const
const catalog: ActionDefinition[] = [
  { actionId: 'class.edit', label: 'Modifier la classe', ariaLabel: 'Modifier la classe', icon: 'pen', tone: 'secondary', permissions: ['classes.write'], ...queued },
  { actionId: 'class.student.assign', label: 'Ajouter un élève', ariaLabel: 'Ajouter un élève', icon: 'plus', tone: 'primary', permissions: ['enrollments.write'], ...queued },
  {
    actionId: 'class.students.export',
    label: 'Exporter',
    busyLabel: 'Export…',
    ariaLabel: 'Exporter les élèves',
    icon: 'upload',
    tone: 'secondary',
    effect: 'export',
    permissions: ['reports.read'],
    offline: 'local',
    audit: 'required',
    sync: 'none',
  },
]
const offeredTo = (permissions: string[]): ScreenAction[] =>
  catalog.map((action) => ({ ...action, allowed: action.permissions.every((key) => permissions.includes(key)) }))

const identity: RecordIdentity = {
  title: '6e A',
  kicker: 'Classe · Secondaire',
  status: { label: 'Ouverte', tone: 'success' },
  meta: 'Salle 12 · Mariam DIALLO',
}

type Props = InstanceType<typeof RecordTabsScreen>['$props']
async function mountRecord(props: Partial<Props> = {}) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/administration/classes/c1/students')
  const wrapper = mount(RecordTabsScreen, {
    props: {
      specification: classRecord,
      actions: offeredTo(['classes.write', 'enrollments.write', 'reports.read']),
      basePath: '/app/administration/classes/c1/',
      identity,
      ...props,
    },
    slots: { default: '<p class="tab-content">Liste des élèves</p>' },
    global: { plugins: [router] },
  })
  await flushPromises()
  return wrapper
}

describe('RecordTabsScreen', () => {
  it.each([
    { state: 'loading', identity: null, title: 'Chargement du classe' },
    { state: 'empty', identity: null, title: 'Fiche indisponible' },
    { state: 'offline', identity, title: 'Données hors connexion indisponibles' },
    { state: 'access-denied', identity, title: 'Accès refusé' },
    { state: 'ready', identity: null, title: 'Fiche indisponible' },
  ] as { state: ScreenState; identity: RecordIdentity | null; title: string }[])(
    '$state without a record to show: "$title" and the way back',
    async ({ state, identity: shown, title }) => {
      const wrapper = await mountRecord({ state, identity: shown })
      const back = wrapper.find('.record-state a')
      expect({
        title: wrapper.find('.record-state__title').text(),
        back: back.text(),
        to: back.attributes('href'),
        tabs: wrapper.find('nav').exists(),
        content: wrapper.find('.tab-content').exists(),
      }).toEqual({ title, back: 'Retour aux classes', to: '/app/administration/classes', tabs: false, content: false })
    },
  )

  it('shows the record, its facts and one link per tab below the record’s path', async () => {
    const wrapper = await mountRecord({ currentTab: 'students', facts: [{ label: 'Effectif', value: '42 / 45' }] })
    expect(wrapper.find('.eyebrow').text()).toBe('Classe · Secondaire')
    expect(wrapper.find('h1').text()).toBe('6e A')
    expect(wrapper.find('.status-badge').classes()).toContain('status-badge--success')
    expect(wrapper.find('.facts').text()).toBe('Effectif42 / 45')
    const nav = wrapper.find('nav')
    expect(nav.attributes('aria-label')).toBe('Sections de la fiche classe')
    expect(nav.findAll('a').map((link) => [link.text(), link.attributes('href'), link.attributes('aria-current') ?? ''])).toEqual([
      ['Vue d’ensemble', '/app/administration/classes/c1', ''],
      ['Élèves', '/app/administration/classes/c1/students', 'page'],
      ['Enseignement', '/app/administration/classes/c1/courses', ''],
      ['Résultats', '/app/administration/classes/c1/results', ''],
    ])
    expect(wrapper.find('.tab-panel__header p').text()).toBe('Élèves inscrits, avec leur responsable et leur statut.')
    expect(wrapper.find('.tab-content').text()).toBe('Liste des élèves')
  })

  it.each([
    { tab: '', permissions: ['classes.write'], buttons: ['Modifier la classe'] },
    { tab: '', permissions: ['classes.read'], buttons: [] },
    { tab: 'students', permissions: ['enrollments.write', 'reports.read'], buttons: ['Ajouter un élève', 'Exporter les élèves'] },
    { tab: 'students', permissions: ['enrollments.write'], buttons: ['Ajouter un élève'] },
  ])('tab "$tab" offers $permissions: $buttons', async ({ tab, permissions, buttons }) => {
    const wrapper = await mountRecord({ currentTab: tab, actions: offeredTo(permissions) })
    expect(wrapper.findAll('.tab-panel__header button').map((button) => button.attributes('aria-label'))).toEqual(buttons)
  })

  it('waits on a running action, with its busy label, and reports the others', async () => {
    const wrapper = await mountRecord({ currentTab: 'students', runningActions: ['class.students.export'] })
    const [assign, exporting] = wrapper.findAll('.tab-panel__header button')
    expect([exporting.text(), exporting.attributes('disabled')]).toEqual(['Export…', ''])
    expect(assign.attributes('disabled')).toBeUndefined()
    await assign.trigger('click')
    expect(wrapper.emitted('action')).toEqual([['class.student.assign']])
  })
})
