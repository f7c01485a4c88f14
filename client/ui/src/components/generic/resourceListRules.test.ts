import { describe, expect, it } from 'vitest'
import {
  avatarTone,
  canExport,
  cellText,
  effectiveFilters,
  exportDatasets,
  headerSelection,
  listIsUpdating,
  listStateMessage,
  pageCount,
  rangeText,
  toggleAll,
  totalOf,
  type ListStateInput,
} from './resourceListRules'
import type { ResourceRow, ScreenFilter, TableColumn } from './types'

const NNBSP = '\u202f'

describe('paging', () => {
  it.each([
    { case: 'empty list', count: 0, text: '', page: 1, rows: 0, total: 0, pages: 1, range: 'Affichage de 0 à 0 sur 0' },
    { case: 'exact pages', count: 40, text: '', page: 2, rows: 20, total: 40, pages: 2, range: 'Affichage de 21 à 40 sur 40' },
    { case: 'partial last page', count: 45, text: '', page: 3, rows: 5, total: 45, pages: 3, range: 'Affichage de 41 à 45 sur 45' },
    {
      case: 'count text with a narrow no-break space',
      count: null,
      text: `1${NNBSP}234 élèves`,
      page: 1,
      rows: 20,
      total: 1234,
      pages: 62,
      range: `Affichage de 1 à 20 sur 1${NNBSP}234`,
    },
    { case: 'count text with a no-break space', count: -1, text: '1\u00a0234 élèves', page: 62, rows: 14, total: 1234, pages: 62, range: `Affichage de 1${NNBSP}221 à 1${NNBSP}234 sur 1${NNBSP}234` },
    { case: 'a known count wins over the text', count: 0, text: '12 élèves', page: 1, rows: 0, total: 0, pages: 1, range: 'Affichage de 0 à 0 sur 0' },
    { case: 'count text without digits', count: undefined, text: 'aucun élève', page: 1, rows: 0, total: 0, pages: 1, range: 'Affichage de 0 à 0 sur 0' },
  ])('$case', ({ count, text, page, rows, total, pages, range }) => {
    const read = totalOf(count, text)
    expect({ total: read, pages: pageCount(read, 20), range: rangeText(read, page, 20, rows) }).toEqual({ total, pages, range })
  })
})

describe('page selection', () => {
  // The middle row has no identifier: it counts for nothing.
  const rows: ResourceRow[] = [
    { id: 'a', cells: {} },
    { id: null, cells: {} },
    { id: 'b', cells: {} },
  ]

  it.each([
    { selection: [], checked: false, indeterminate: false },
    { selection: ['a'], checked: false, indeterminate: true },
    { selection: ['a', 'b'], checked: true, indeterminate: false },
    { selection: ['z'], checked: false, indeterminate: false },
  ])('header box with $selection selected', ({ selection, checked, indeterminate }) => {
    expect(headerSelection(rows, selection)).toEqual({ checked, indeterminate })
  })

  it('is never checked on a page without identified rows', () => {
    expect(headerSelection([{ id: null, cells: {} }], [])).toEqual({ checked: false, indeterminate: false })
  })

  it('selects the rest of the page, then deselects it, keeping rows of other pages', () => {
    const all = toggleAll(rows, ['z', 'a'])
    expect(all).toEqual(['z', 'a', 'b'])
    expect(toggleAll(rows, all)).toEqual(['z'])
  })
})

describe('state texts', () => {
  const base: ListStateInput = { state: 'ready', reloading: false, rowCount: 0, search: '', filterValues: {} }

  it.each([
    { case: 'first load', input: { state: 'loading' }, title: 'Chargement des données', detail: '' },
    { case: 'reload of an empty list', input: { reloading: true }, title: 'Chargement des données', detail: '' },
    {
      case: 'search without result',
      input: { search: '  6e ' },
      title: 'Aucune donnée à afficher.',
      detail: 'Essayez une autre recherche ou retirez un filtre.',
    },
    {
      case: 'filter without result, own empty label ignored',
      input: { filterValues: { cycle: 'Primaire' }, emptyLabel: 'Aucune classe.' },
      title: 'Aucune donnée à afficher.',
      detail: 'Essayez une autre recherche ou retirez un filtre.',
    },
    {
      case: 'blank search and all-filters',
      input: { search: '   ', filterValues: { cycle: '' }, emptyLabel: 'Aucune classe pour cette année.' },
      title: 'Aucune classe pour cette année.',
      detail: 'Les nouveaux éléments apparaîtront ici.',
    },
    { case: 'empty list', input: {}, title: 'Aucune donnée à afficher.', detail: 'Les nouveaux éléments apparaîtront ici.' },
    {
      case: 'failure, even with rows',
      input: { state: 'error', rowCount: 3, errorMessage: 'Base locale verrouillée.' },
      title: 'Chargement impossible',
      detail: 'Base locale verrouillée.',
    },
  ] as { case: string; input: Partial<ListStateInput>; title: string; detail: string }[])('$case', ({ input, title, detail }) => {
    expect(listStateMessage({ ...base, ...input })).toMatchObject({ title, detail })
  })

  it('keeps the rows shown while they are reloaded', () => {
    const reloading = { ...base, reloading: true, rowCount: 4 }
    expect(listStateMessage(reloading)).toBeNull()
    expect(listIsUpdating(reloading)).toBe(true)
    expect(listIsUpdating({ ...base, rowCount: 4 })).toBe(false)
  })
})

describe('export', () => {
  it.each([
    { permissions: ['reports.read'], offered: true },
    { permissions: ['exports.run'], offered: true },
    { permissions: ['classes.read', 'results.read'], offered: false },
  ])('is offered with $permissions: $offered', ({ permissions, offered }) => {
    expect(canExport(permissions)).toBe(offered)
  })

  const columns: TableColumn[] = [
    { key: 'full_name', label: 'Élève', cell: 'person', align: 'left' },
    { key: 'class_name', label: 'Classe', cell: 'text', align: 'left' },
    { key: 'status', label: 'Statut', cell: 'status', align: 'left' },
    { key: 'fees', label: 'Scolarité', cell: 'money', align: 'right' },
    { key: 'count', label: 'Notes', cell: 'number', align: 'right' },
    { key: 'progress', label: 'Progression', cell: 'progress', align: 'right' },
  ]
  const filters: ScreenFilter[] = [
    { key: 'classId', label: 'Classe', kind: 'select', options: [{ label: 'Toutes les classes', value: '' }, { label: '6e A', value: 'c6a' }] },
    { key: 'status', label: 'Statut', kind: 'select', options: [{ label: 'Tous', value: '' }, { label: 'Inscrit', value: 'enrolled' }] },
  ]
  // The meta of the first row makes the person column gain a registration column, the second
  // row's a detail column for the class; a row without meta leaves those empty.
  const rows: ResourceRow[] = [
    {
      id: 's1',
      cells: {
        full_name: { value: 'Awa KONÉ', meta: 'MAT-0012', tone: 'blue' },
        class_name: '6e A',
        status: { value: 'Inscrit', tone: 'success' },
        fees: 125000,
        count: 4,
        progress: 75,
      },
      exportCells: { matricule: 'MAT-0012', birth: '2013-04-02' },
    },
    {
      id: 's2',
      cells: { full_name: 'Koffi ADJOVI', class_name: { value: '6e A', meta: 'Salle 3' }, status: 'Inscrit', fees: 0, count: null, progress: 0 },
    },
  ]
  const input = {
    title: 'Élèves',
    description: 'Le registre complet des élèves de l’établissement.',
    schoolName: 'Collège Les Palmiers',
    yearName: '2025-2026',
    search: '  Koné ',
    filters,
    filterValues: { classId: 'c6a', status: '' },
    columns,
    rows,
  }

  it('builds the list as shown, a column of secondary values after each column that has some', () => {
    const [list, ...others] = exportDatasets(input)
    expect(others).toEqual([])
    expect(list.title).toBe('Élèves')
    expect(list.subtitle).toBe('Le registre complet des élèves de l’établissement.')
    expect([list.schoolName, list.yearName]).toEqual(['Collège Les Palmiers', '2025-2026'])
    expect(list.filters).toEqual(['Recherche\u00a0: Koné', '6e A'])
    expect(list.columns.map((column) => [column.label, column.type])).toEqual([
      ['Élève', 'text'],
      ['Matricule', 'text'],
      ['Classe', 'text'],
      ['Classe · détail', 'text'],
      ['Statut', 'status'],
      ['Scolarité', 'money'],
      ['Notes', 'text'],
      ['Progression', 'number'],
    ])
    expect(list.rows.map((row) => list.columns.map((column) => row[column.key]))).toEqual([
      ['Awa KONÉ', 'MAT-0012', '6e A', null, 'Inscrit', 125000, 4, 75],
      ['Koffi ADJOVI', null, '6e A', 'Salle 3', 'Inscrit', 0, null, 0],
    ])
  })

  it('adds the complete data when the page names its export columns', () => {
    const exportColumns = [
      { key: 'matricule', label: 'Matricule', type: 'text' as const },
      { key: 'birth', label: 'Né le', type: 'text' as const },
    ]
    const [, detailed] = exportDatasets({ ...input, search: '', filterValues: {}, exportColumns })
    expect(detailed).toEqual({
      title: 'Élèves',
      subtitle: 'Le registre complet des élèves de l’établissement. · données complètes',
      schoolName: 'Collège Les Palmiers',
      yearName: '2025-2026',
      filters: [],
      columns: exportColumns,
      rows: [
        { matricule: 'MAT-0012', birth: '2013-04-02' },
        { matricule: null, birth: null },
      ],
    })
  })
})

describe('display', () => {
  it.each([
    { kind: 'money', cell: 125000.4, text: `125${NNBSP}000 F` },
    { kind: 'money', cell: '2500', text: `2${NNBSP}500 F` },
    { kind: 'number', cell: 2.5, text: '2,5' },
    { kind: 'number', cell: 1500, text: `1${NNBSP}500` },
    { kind: 'date', cell: '2025-09-08', text: '8 sept. 2025' },
    { kind: 'date', cell: '2026-01-01T00:30:00+01:00', text: '1 janv. 2026' },
    { kind: 'progress', cell: 75, text: '75\u00a0%' },
    { kind: 'text', cell: { value: 'Primaire', meta: 'CP à CM2' }, text: 'Primaire' },
    { kind: 'money', cell: null, text: '' },
  ] as const)('$kind $cell → "$text"', ({ kind, cell, text }) => {
    expect(cellText(kind, cell)).toBe(text)
  })

  it('cycles the avatar tones by row unless the cell names one', () => {
    const tones = [0, 1, 2, 3, 4, 5].map((index) => avatarTone('Awa KONÉ', index))
    expect(tones).toEqual(['coral', 'blue', 'purple', 'green', 'amber', 'coral'])
    expect(avatarTone({ value: 'Awa KONÉ', tone: 'green' }, 0)).toBe('green')
    expect(avatarTone({ value: 'Awa KONÉ', tone: 'success' }, 1)).toBe('blue')
  })

  it('offers the page’s options in place of the declaration’s, all first', () => {
    const declared: ScreenFilter[] = [
      { key: 'classId', label: 'Classe', kind: 'select', options: [{ label: 'Toutes les classes', value: '' }] },
      { key: 'subjectId', label: 'Matière', kind: 'select', options: [{ label: 'Toutes les matières', value: '' }] },
    ]
    const [classes, subjects] = effectiveFilters(declared, {
      classId: [{ label: '6e A', value: 'c1' }],
      subjectId: [
        { label: 'Toutes', value: '' },
        { label: 'Mathématiques', value: 'm1' },
      ],
    })
    expect(classes.options.map((option) => option.label)).toEqual(['Toutes les classes', '6e A'])
    expect(subjects.options.map((option) => option.label)).toEqual(['Toutes', 'Mathématiques'])
  })
})
