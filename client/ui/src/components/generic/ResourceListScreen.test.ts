import { flushPromises, mount } from '@vue/test-utils'
import { describe, expect, it, vi } from 'vitest'
import { CoreError } from '../../core/client'
import { downloadFile } from '../../output/download'
import ResourceListScreen from './ResourceListScreen.vue'
import type { ActionDefinition, ResourceListSpecification, ResourceRow, ScreenAction } from './types'

vi.mock('../../output/download', () => ({ downloadFile: vi.fn().mockResolvedValue(undefined) }))

// The class list as `screens.specification` sends it.
const classList: ResourceListSpecification = {
  screenId: 'CLA-001',
  route: '/app/administration/classes',
  shell: 'workspace',
  pattern: 'resource-list',
  variant: 'standard-table',
  dataPort: 'classes.list',
  states: ['loading', 'ready', 'empty', 'error', 'offline', 'access-denied'],
  header: {
    eyebrow: 'Administration scolaire',
    title: 'Classes',
    description: 'Niveaux, effectifs et capacités des classes.',
  },
  search: { placeholder: 'Rechercher une classe…' },
  filters: [
    {
      key: 'cycle',
      label: 'Cycle',
      kind: 'select',
      options: [
        { label: 'Tous les cycles', value: '' },
        { label: 'Primaire', value: 'Primaire' },
        { label: 'Secondaire', value: 'Secondaire' },
        { label: 'Premier cycle', value: 'Premier cycle' },
        { label: 'Second cycle', value: 'Second cycle' },
      ],
    },
  ],
  table: {
    selectable: false,
    personRows: false,
    columns: [
      { key: 'name', label: 'Classe', cell: 'text', align: 'left' },
      { key: 'cycle', label: 'Cycle', cell: 'text', align: 'left' },
      { key: 'teacher_name', label: 'Professeur principal', cell: 'text', align: 'left' },
      { key: 'student_count', label: 'Élèves', cell: 'number', align: 'right' },
      { key: 'tuition_amount', label: 'Scolarité', cell: 'money', align: 'right' },
      { key: 'occupancy', label: 'Occupation', cell: 'progress', align: 'left' },
    ],
  },
  pagination: { pageSize: 20 },
  actions: { primary: 'class.create', row: { view: 'class.open', edit: 'class.edit', more: 'class.archive' } },
}

const queued = { offline: 'queued', audit: 'required', sync: 'outbox' } as const
const catalog: ActionDefinition[] = [
  { actionId: 'class.create', label: 'Nouvelle classe', ariaLabel: 'Créer une classe', icon: 'plus', tone: 'primary', effect: 'modal', permissions: ['classes.write'], ...queued },
  { actionId: 'class.open', label: 'Voir la classe', ariaLabel: 'Voir le détail', icon: 'eye', tone: 'secondary', effect: 'navigation', permissions: ['classes.read'], offline: 'local', audit: 'none', sync: 'none' },
  { actionId: 'class.edit', label: 'Modifier la classe', ariaLabel: 'Modifier la classe', icon: 'pen', tone: 'secondary', effect: 'modal', permissions: ['classes.write'], ...queued },
  { actionId: 'class.archive', label: 'Archiver la classe', ariaLabel: 'Archiver la classe', icon: 'archive', tone: 'secondary', effect: 'confirmation', permissions: ['classes.write', 'archives.execute'], ...queued },
]
// What `screens.actions` answers for a post holding `permissions`.
const offeredTo = (permissions: string[]): ScreenAction[] =>
  catalog.map((action) => ({ ...action, allowed: action.permissions.every((key) => permissions.includes(key)) }))

const DIRECTION = ['classes.read', 'classes.write', 'archives.execute', 'reports.read']

const rows: ResourceRow[] = [
  {
    id: 'c1',
    cells: {
      name: '6e A',
      cycle: 'Secondaire',
      teacher_name: { value: 'Mariam DIALLO', meta: 'Mathématiques' },
      student_count: 42,
      tuition_amount: 125000,
      occupancy: 84,
    },
  },
  { id: 'c2', cells: { name: '6e B', cycle: 'Secondaire', teacher_name: null, student_count: 38, tuition_amount: 125000, occupancy: 76 } },
  // A row the core could not identify: shown, but neither selectable nor actionable.
  { id: null, cells: { name: 'Classe sans identifiant', cycle: 'Primaire' } },
]

type Props = InstanceType<typeof ResourceListScreen>['$props']
const mountList = (props: Partial<Props> = {}) =>
  mount(ResourceListScreen, {
    props: { specification: classList, actions: offeredTo(DIRECTION), rows, rangeText: 'Affichage de 1 à 3 sur 3', ...props },
  })

describe('ResourceListScreen', () => {
  it('draws the declaration’s header, search and filters, with the page’s filter options', () => {
    const wrapper = mountList({ filterOptions: { cycle: [{ label: 'Maternelle', value: 'm' }] } })
    expect(wrapper.find('.eyebrow').text()).toBe('Administration scolaire')
    expect(wrapper.find('h1').text()).toBe('Classes')
    expect(wrapper.find('input[type="search"]').attributes('placeholder')).toBe('Rechercher une classe…')
    expect(wrapper.findAll('select option').map((option) => option.text())).toEqual(['Tous les cycles', 'Maternelle'])
  })

  it.each([
    {
      post: 'Direction',
      permissions: DIRECTION,
      header: ['Créer une classe'],
      row: ['Voir le détail', 'Modifier la classe', 'Archiver la classe'],
    },
    // Archiving needs archives.execute besides the write permission.
    { post: 'Secrétariat', permissions: ['classes.read', 'classes.write'], header: ['Créer une classe'], row: ['Voir le détail', 'Modifier la classe'] },
    { post: 'Consultation', permissions: ['classes.read'], header: [], row: ['Voir le détail'] },
  ])('offers $post only the buttons its permissions allow', ({ permissions, header, row }) => {
    const wrapper = mountList({ actions: offeredTo(permissions) })
    const labels = (selector: string) => wrapper.findAll(selector).map((button) => button.attributes('aria-label'))
    expect(labels('.list-header button')).toEqual(header)
    expect(labels('tbody tr:first-child .row-actions button')).toEqual(row)
    expect(wrapper.findAll('tbody tr')[2].findAll('.row-actions button')).toHaveLength(0)
  })

  it('shows the primary button with the catalog’s look or the page’s label, and reports the actions', async () => {
    const wrapper = mountList({ primaryLabel: 'Nouvelle classe de 6e' })
    const primary = wrapper.find('.list-header button')
    expect({ text: primary.text(), primary: primary.classes('button--primary') }).toEqual({ text: 'Nouvelle classe de 6e', primary: true })
    await primary.trigger('click')
    await wrapper.find('tbody tr:first-child button[aria-label="Modifier la classe"]').trigger('click')
    expect(wrapper.emitted('action')).toEqual([['class.create'], ['class.edit', rows[0]]])
  })

  it('draws each cell by its kind', () => {
    const cells = mountList().findAll('tbody tr:first-child td')
    const byColumn = Object.fromEntries(classList.table.columns.map((column, index) => [column.key, cells[index]]))
    expect(byColumn.teacher_name.text()).toBe('Mariam DIALLOMathématiques')
    expect(byColumn.student_count.classes()).toContain('right')
    expect(byColumn.tuition_amount.text()).toBe('125\u202f000 F')
    expect(byColumn.tuition_amount.classes()).toContain('right')
    expect(byColumn.occupancy.text()).toBe('84\u00a0%')
    expect(byColumn.occupancy.find('.progress__fill').attributes('style')).toContain('width: 84%')
  })

  it('shows the range the core worded and moves between its pages', async () => {
    const wrapper = mountList({ rangeText: 'Affichage de 41 à 42 sur 42', pageCount: 3, page: 3, rows: rows.slice(0, 2) })
    expect(wrapper.find('.range').text()).toBe('Affichage de 41 à 42 sur 42')
    expect(wrapper.find('.pager__page').text()).toBe('Page 3 sur 3')
    expect(wrapper.find('button[aria-label="Page suivante"]').attributes('disabled')).toBeDefined()
    await wrapper.find('button[aria-label="Page précédente"]').trigger('click')
    expect(wrapper.emitted('update:page')).toEqual([[2]])
  })

  it('emits the search, the filters and the selection without keeping them', async () => {
    const selectable = { ...classList, table: { ...classList.table, selectable: true } }
    const wrapper = mountList({ specification: selectable, selection: ['c1'] })
    const header = wrapper.find('thead input[type="checkbox"]')
    expect(header.attributes('aria-label')).toBe('Sélectionner tous les élèves affichés')
    const box = header.element as HTMLInputElement
    expect({ checked: box.checked, indeterminate: box.indeterminate }).toEqual({ checked: false, indeterminate: true })
    // The row without an identifier has no box.
    const rowBoxes = wrapper.findAll('tbody input[type="checkbox"]')
    expect(rowBoxes).toHaveLength(2)

    await rowBoxes[1].trigger('change')
    await rowBoxes[0].trigger('change')
    await header.trigger('change')
    expect(wrapper.emitted('update:selection')).toEqual([[['c1', 'c2']], [[]], [['c1', 'c2']]])

    await wrapper.find('input[type="search"]').setValue('6e')
    await wrapper.find('select').setValue('Primaire')
    expect(wrapper.emitted('update:search')).toEqual([['6e']])
    expect(wrapper.emitted('update:filter')).toEqual([['cycle', 'Primaire']])
  })

  it.each([
    { case: 'first load', props: { state: 'loading', rows: [] }, table: false, message: 'Chargement des données', updating: '' },
    { case: 'reload', props: { reloading: true }, table: true, message: '', updating: 'La liste se met à jour…' },
    {
      case: 'search without result',
      props: { rows: [], search: 'zz' },
      table: false,
      message: 'Aucune donnée à afficher.Essayez une autre recherche ou retirez un filtre.',
      updating: '',
    },
    {
      case: 'empty year',
      props: { rows: [], emptyLabel: 'Aucune classe cette année.' },
      table: false,
      message: 'Aucune classe cette année.Les nouveaux éléments apparaîtront ici.',
      updating: '',
    },
  ] as { case: string; props: Partial<Props>; table: boolean; message: string; updating: string }[])(
    'state: $case',
    ({ props, table, message, updating }) => {
      const wrapper = mountList(props)
      expect({
        table: wrapper.find('table').exists(),
        message: wrapper.find('.state').exists() ? wrapper.find('.state').text() : '',
        updating: wrapper.find('.updating').text(),
      }).toEqual({ table, message, updating })
    },
  )

  const build = () => vi.fn().mockResolvedValue({ url: '/local/files/f1', name: 'classes-2027-03-31.pdf' })
  it.each([
    { case: 'when the core does not offer it', props: {}, menu: 'absent' },
    { case: 'while loading', props: { exportBuild: build(), reloading: true }, menu: 'disabled' },
    { case: 'without rows', props: { exportBuild: build(), rows: [] }, menu: 'disabled' },
    { case: 'with rows', props: { exportBuild: build() }, menu: 'enabled' },
  ] as { case: string; props: Partial<Props>; menu: string }[])('export menu $case: $menu', ({ props, menu }) => {
    const found = mountList(props).findAll('button').find((button) => button.text() === 'Exporter')
    const state = !found ? 'absent' : found.attributes('disabled') === undefined ? 'enabled' : 'disabled'
    expect(state).toBe(menu)
  })

  it('draws the card-list variant as one card per row, the page’s own content in its slots', async () => {
    const cards = { ...classList, variant: 'card-list' as const }
    const wrapper = mountList({ specification: cards, actions: offeredTo(['classes.read']) })
    expect(wrapper.find('table').exists()).toBe(false)
    const first = wrapper.findAll('li.resource-card')[0]
    expect({
      title: first.get('h2').text(),
      named: first.attributes('aria-labelledby') === first.get('h2').attributes('id'),
      details: first.findAll('.resource-card__detail').map((detail) => detail.text()),
      buttons: first.findAll('footer button').map((button) => button.text()),
    }).toEqual({
      title: '6e A',
      named: true,
      details: ['CycleSecondaire', 'Professeur principalMariam DIALLO', 'Élèves42', 'Scolarité125 000 F', 'Occupation84 %'],
      buttons: ['Voir la classe'],
    })
    // The row without an identifier has no buttons.
    expect(wrapper.findAll('li.resource-card')[2].find('footer').exists()).toBe(false)
    await first.get('footer button').trigger('click')
    expect(wrapper.emitted('action')).toEqual([['class.open', rows[0]]])

    const drawn = mount(ResourceListScreen, {
      props: { specification: cards, actions: [], rows: rows.slice(0, 1) },
      slots: {
        card: `<template #card="{ row, titleId }"><h2 :id="titleId">Classe {{ row.cells.name }}</h2></template>`,
        'card-actions': `<template #card-actions="{ row }"><button type="button">Agir sur {{ row.id }}</button></template>`,
      },
    })
    const card = drawn.get('li.resource-card')
    expect([card.get('h2').text(), card.get('footer').text(), card.attributes('aria-labelledby') === card.get('h2').attributes('id')]).toEqual([
      'Classe 6e A',
      'Agir sur c1',
      true,
    ])
  })

  it('tells why an export failed under "Export impossible", until an export succeeds', async () => {
    const exportBuild = vi
      .fn()
      .mockRejectedValueOnce(new CoreError({ message: 'Le disque est plein.', code: 'write_failed', status: 500, details: null }))
      .mockResolvedValueOnce({ url: '/local/files/f2', name: 'classes-2027-03-31.xlsx' })
    const wrapper = mountList({ exportBuild, exportDetailed: true })
    const notice = () => wrapper.find('.export-error')
    const choose = async (entry: string) => {
      await wrapper.findAll('button').find((button) => button.text() === 'Exporter')!.trigger('click')
      await wrapper.findAll('[role="menuitem"]').find((item) => item.text().startsWith(entry))!.trigger('click')
      await flushPromises()
    }
    await choose('PDF')
    expect([notice().attributes('role'), notice().text()]).toEqual(['alert', 'Export impossibleLe disque est plein.'])
    await choose('Excel')
    expect([notice().exists(), exportBuild.mock.calls, vi.mocked(downloadFile).mock.calls]).toEqual([
      false,
      [
        ['pdf', false],
        ['xlsx', false],
      ],
      [['/local/files/f2', 'classes-2027-03-31.xlsx']],
    ])
  })
})
