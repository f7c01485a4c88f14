import { describe, expect, it } from 'vitest'
import {
  avatarTone,
  cellText,
  effectiveFilters,
  headerSelection,
  listIsUpdating,
  listStateMessage,
  toggleAll,
  type ListStateInput,
} from './resourceListRules'
import type { ResourceRow, ScreenFilter } from './types'

const NNBSP = '\u202f'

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
