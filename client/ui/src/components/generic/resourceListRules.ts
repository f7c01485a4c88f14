// The rules of the generic resource list, kept apart from its drawing: paging and the range
// text, the page's row selection, the state texts, the export datasets, the avatar tones, the
// filters and the display of each kind of cell. Everything here is pure.
import { formatCount } from '../../format'
import type {
  ActionTone,
  CellData,
  CellKind,
  CellScalar,
  CellValue,
  DatasetColumn,
  DatasetColumnType,
  ExportDataset,
  FilterOption,
  ResourceRow,
  ScreenAction,
  ScreenFilter,
  ScreenState,
  TableColumn,
} from './types'

// --- cells

function isCellData(cell: CellValue | undefined): cell is CellData {
  return typeof cell === 'object' && cell !== null
}

/** The cell in its full form, whether the row gave a plain value or an object. */
export function cellData(cell: CellValue | undefined): CellData {
  if (isCellData(cell)) return cell
  return { value: cell ?? null }
}

export function cellValue(cell: CellValue | undefined): CellScalar {
  return cellData(cell).value
}

function isBlank(value: CellScalar | undefined): boolean {
  return value === null || value === undefined || (typeof value === 'string' && value.trim() === '')
}

function numeric(value: CellScalar): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value.trim())
    return Number.isFinite(parsed) ? parsed : null
  }
  return null
}

const numberFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 })
const dateFormat = new Intl.DateTimeFormat('fr-FR', { dateStyle: 'medium', timeZone: 'UTC' })

/** Whole FCFA francs with French grouping: 125000 → "125 000 F". */
export function formatMoney(value: CellScalar): string {
  const amount = numeric(value)
  return amount === null ? String(value ?? '') : `${formatCount(Math.round(amount))} F`
}

export function formatNumber(value: CellScalar): string {
  const number = numeric(value)
  return number === null ? String(value ?? '') : numberFormat.format(number)
}

/**
 * A calendar date ("2025-09-08", or the date part of a timestamp) in the French medium format
 * ("8 sept. 2025"). The date is read as written, whatever the machine's time zone.
 */
export function formatDate(value: CellScalar): string {
  const text = String(value ?? '')
  const parts = /^(\d{4})-(\d{2})-(\d{2})/.exec(text)
  if (!parts) return text
  const date = new Date(Date.UTC(Number(parts[1]), Number(parts[2]) - 1, Number(parts[3])))
  return Number.isNaN(date.getTime()) ? text : dateFormat.format(date)
}

/**
 * A progress value is a percentage; the bar is bounded to 0–100, the text is not ("75 %", with
 * a no-break space before the sign).
 */
export function progressOf(value: CellScalar): { width: number; text: string } {
  const percent = numeric(value) ?? 0
  return {
    width: Math.min(100, Math.max(0, percent)),
    text: `${formatCount(Math.round(percent))}\u00a0%`,
  }
}

/** The text a cell shows for its kind; empty for a missing value. */
export function cellText(kind: CellKind, cell: CellValue | undefined): string {
  const value = cellValue(cell)
  if (isBlank(value)) return ''
  switch (kind) {
    case 'money':
      return formatMoney(value)
    case 'number':
      return formatNumber(value)
    case 'date':
      return formatDate(value)
    case 'progress':
      return progressOf(value).text
    default:
      return String(value)
  }
}

// --- paging

/**
 * The number of rows the list holds: the total count when it is known (zero or more), else
 * the digits of the count text ("1 234 élèves" → 1234).
 */
export function totalOf(totalCount: number | null | undefined, countText: string | null | undefined): number {
  if (typeof totalCount === 'number' && Number.isFinite(totalCount) && totalCount >= 0) {
    return Math.floor(totalCount)
  }
  const digits = (countText ?? '').replace(/\D/g, '')
  return digits === '' ? 0 : Number(digits)
}

export function pageCount(total: number, pageSize: number): number {
  return Math.max(1, Math.ceil(total / Math.max(1, pageSize)))
}

/** The positions of the first and last rows shown, counted from 1; 0 and 0 for an empty list. */
export function shownRange(
  total: number,
  page: number,
  pageSize: number,
  rowsOnPage: number,
): { first: number; last: number } {
  const before = (page - 1) * pageSize
  return {
    first: total > 0 ? before + 1 : 0,
    last: Math.min(total, before + rowsOnPage),
  }
}

/** "Affichage de 21 à 40 sur 1 234", every number with French grouping. */
export function rangeText(total: number, page: number, pageSize: number, rowsOnPage: number): string {
  const { first, last } = shownRange(total, page, pageSize, rowsOnPage)
  return `Affichage de ${formatCount(first)} à ${formatCount(last)} sur ${formatCount(total)}`
}

// --- selection

export const SELECT_ALL_LABEL = 'Sélectionner tous les élèves affichés'

function hasIdentifier(row: ResourceRow): row is ResourceRow & { id: string } {
  return typeof row.id === 'string' && row.id !== ''
}

/** The identifiers of the page's rows that have one. */
export function identifiedRows(rows: readonly ResourceRow[]): string[] {
  return rows.filter(hasIdentifier).map((row) => row.id)
}

/**
 * The header box: checked when every identified row of the page is selected, half-checked
 * when only some are.
 */
export function headerSelection(
  rows: readonly ResourceRow[],
  selection: readonly string[],
): { checked: boolean; indeterminate: boolean } {
  const ids = identifiedRows(rows)
  const selected = ids.filter((id) => selection.includes(id)).length
  const checked = ids.length > 0 && selected === ids.length
  return { checked, indeterminate: selected > 0 && !checked }
}

/**
 * The header box pressed: deselects the page's identified rows when all are selected, else
 * selects them all. Rows selected on other pages stay selected.
 */
export function toggleAll(rows: readonly ResourceRow[], selection: readonly string[]): string[] {
  const ids = identifiedRows(rows)
  if (headerSelection(rows, selection).checked) return selection.filter((id) => !ids.includes(id))
  return [...selection, ...ids.filter((id) => !selection.includes(id))]
}

export function toggleRow(selection: readonly string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((selected) => selected !== id) : [...selection, id]
}

// --- state texts

export const DEFAULT_EMPTY_LABEL = 'Aucune donnée à afficher.'
export const UPDATING_TEXT = 'La liste se met à jour…'
export const EXPORT_FAILED_TITLE = 'Export impossible'

export interface StateMessage {
  /** What the message stands for: the rows are missing for this reason. */
  kind: 'access-denied' | 'offline' | 'error' | 'loading' | 'empty'
  title: string
  detail: string
}

export interface ListStateInput {
  state: ScreenState
  /** A new load is under way while the previous rows are still shown. */
  reloading: boolean
  rowCount: number
  search: string
  filterValues: Readonly<Record<string, string>>
  emptyLabel?: string
  errorMessage?: string
}

export function searchOrFilterActive(search: string, filterValues: Readonly<Record<string, string>>): boolean {
  return search.trim() !== '' || Object.values(filterValues).some((value) => value !== '')
}

function isBusy(input: ListStateInput): boolean {
  return input.state === 'loading' || input.reloading
}

/** Whether the rows shown are being replaced by a new load. */
export function listIsUpdating(input: ListStateInput): boolean {
  return isBusy(input) && input.rowCount > 0 && listStateMessage(input) === null
}

/** The message shown instead of the rows, or null when the rows are shown. */
export function listStateMessage(input: ListStateInput): StateMessage | null {
  switch (input.state) {
    case 'access-denied':
      return { kind: 'access-denied', title: 'Accès refusé', detail: 'Ce poste n’a pas accès à cette liste.' }
    case 'offline':
      return {
        kind: 'offline',
        title: 'Données hors connexion indisponibles',
        detail: 'Cette liste n’est pas encore disponible sur ce poste hors connexion.',
      }
    case 'error':
      return {
        kind: 'error',
        title: 'Chargement impossible',
        detail: input.errorMessage || 'Les données de la liste n’ont pas pu être lues.',
      }
    default:
      break
  }
  if (input.rowCount > 0) return null
  if (isBusy(input)) return { kind: 'loading', title: 'Chargement des données', detail: '' }
  if (searchOrFilterActive(input.search, input.filterValues)) {
    return { kind: 'empty', title: DEFAULT_EMPTY_LABEL, detail: 'Essayez une autre recherche ou retirez un filtre.' }
  }
  return {
    kind: 'empty',
    title: input.emptyLabel || DEFAULT_EMPTY_LABEL,
    detail: 'Les nouveaux éléments apparaîtront ici.',
  }
}

// --- export

export function canExport(permissions: readonly string[]): boolean {
  return permissions.includes('reports.read') || permissions.includes('exports.run')
}

export function exportDisabled(busy: boolean, rowCount: number): boolean {
  return busy || rowCount === 0
}

export function datasetColumnType(cell: CellKind): DatasetColumnType {
  switch (cell) {
    case 'money':
      return 'money'
    case 'status':
      return 'status'
    case 'progress':
      return 'number'
    default:
      return 'text'
  }
}

/** The key of the column that carries a column's secondary values. */
export function metaColumnKey(key: string): string {
  return `${key}.meta`
}

export interface ListDatasetInput {
  title: string
  description: string
  schoolName: string
  yearName: string
  search: string
  /** The filters as shown, with the page's options. */
  filters: readonly ScreenFilter[]
  filterValues: Readonly<Record<string, string>>
  columns: readonly TableColumn[]
  rows: readonly ResourceRow[]
  /** The page's own columns for a complete export, read from each row's export cells. */
  exportColumns?: readonly DatasetColumn[]
}

/** "Recherche\u00a0: …" first when there is a search, then the label of each chosen filter option. */
export function datasetFilters(
  search: string,
  filters: readonly ScreenFilter[],
  filterValues: Readonly<Record<string, string>>,
): string[] {
  const texts: string[] = []
  if (search.trim() !== '') texts.push(`Recherche\u00a0: ${search.trim()}`)
  for (const filter of filters) {
    const value = filterValues[filter.key] ?? ''
    if (value === '') continue
    texts.push(filter.options.find((option) => option.value === value)?.label ?? value)
  }
  return texts
}

/**
 * The datasets of an export: the list as shown (a column whose cells carry a secondary value is
 * followed by a column of those values) and, when the page names its own export columns, the
 * complete data.
 */
export function exportDatasets(input: ListDatasetInput): ExportDataset[] {
  const common = {
    title: input.title,
    schoolName: input.schoolName,
    yearName: input.yearName,
    filters: datasetFilters(input.search, input.filters, input.filterValues),
  }
  const columns: DatasetColumn[] = []
  const withMeta = new Set<string>()
  for (const column of input.columns) {
    columns.push({ key: column.key, label: column.label, type: datasetColumnType(column.cell) })
    const hasMeta = input.rows.some((row) => !isBlank(cellData(row.cells[column.key]).meta ?? null))
    if (hasMeta) {
      withMeta.add(column.key)
      columns.push({
        key: metaColumnKey(column.key),
        label: column.cell === 'person' ? 'Matricule' : `${column.label} · détail`,
        type: 'text',
      })
    }
  }
  const rows = input.rows.map((row) => {
    const values: Record<string, CellScalar> = {}
    for (const column of input.columns) {
      const cell = cellData(row.cells[column.key])
      values[column.key] = cell.value
      if (withMeta.has(column.key)) values[metaColumnKey(column.key)] = cell.meta ?? null
    }
    return values
  })
  const datasets: ExportDataset[] = [{ ...common, subtitle: input.description, columns, rows }]

  if (input.exportColumns && input.exportColumns.length > 0) {
    const detailed = input.exportColumns.map((column) => ({ ...column }))
    datasets.push({
      ...common,
      subtitle: `${input.description} · données complètes`,
      columns: detailed,
      rows: input.rows.map((row) =>
        Object.fromEntries(detailed.map((column) => [column.key, row.exportCells?.[column.key] ?? null])),
      ),
    })
  }
  return datasets
}

// --- tones

export const AVATAR_TONES = ['coral', 'blue', 'purple', 'green', 'amber'] as const
export type AvatarTone = (typeof AVATAR_TONES)[number]

/** The tone the cell names when it is an avatar tone, else the next one by row index. */
export function avatarTone(cell: CellValue | undefined, rowIndex: number): AvatarTone {
  const named = cellData(cell).tone
  const tone = AVATAR_TONES.find((candidate) => candidate === named)
  return tone ?? AVATAR_TONES[((rowIndex % AVATAR_TONES.length) + AVATAR_TONES.length) % AVATAR_TONES.length]
}

export const STATUS_TONES = ['success', 'warning', 'danger', 'info', 'neutral'] as const
export type StatusTone = (typeof STATUS_TONES)[number]

export function statusTone(tone: string | null | undefined): StatusTone {
  return STATUS_TONES.find((candidate) => candidate === tone) ?? 'neutral'
}

// --- filters

/**
 * The filters as offered: the declaration's options, or those the page supplies for the
 * filter's key. The first option stands for all: when the page's options do not start with an
 * option of empty value, the declaration's first option is put before them.
 */
export function effectiveFilters(
  filters: readonly ScreenFilter[],
  supplied: Readonly<Record<string, readonly FilterOption[]>> = {},
): ScreenFilter[] {
  return filters.map((filter) => {
    const own = supplied[filter.key]
    if (!own) return filter
    const all = filter.options[0]
    const startsWithAll = own.length > 0 && own[0].value === ''
    const options = startsWithAll || !all || all.value !== '' ? [...own] : [all, ...own]
    return { ...filter, options }
  })
}

// --- actions

/** The action when the catalog has it and the active post is offered it, else null. */
export function offeredAction(
  actions: readonly ScreenAction[],
  actionId: string | null | undefined,
): ScreenAction | null {
  if (!actionId) return null
  const action = actions.find((candidate) => candidate.actionId === actionId)
  return action?.allowed ? action : null
}

export function actionButtonClass(tone: ActionTone): string {
  if (tone === 'primary') return 'button button--primary'
  if (tone === 'danger') return 'button button--danger'
  return 'button'
}
