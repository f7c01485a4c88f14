// How the generic resource list draws what the core sends, kept apart from its drawing: the
// page's row selection, the state texts, the avatar tones, the filters offered and the display
// of each kind of cell. Searching, paging, the range text and the export datasets are the
// core's (the list's data port). Everything here is pure.
import { formatCount } from '../../format'
import type {
  ActionTone,
  CellData,
  CellKind,
  CellScalar,
  CellValue,
  FilterOption,
  ResourceRow,
  ScreenAction,
  ScreenFilter,
  ScreenState,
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
  /** The text when a search or filter matches nothing. */
  filteredEmptyLabel?: string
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
    return {
      kind: 'empty',
      title: input.filteredEmptyLabel || DEFAULT_EMPTY_LABEL,
      detail: 'Essayez une autre recherche ou retirez un filtre.',
    }
  }
  return {
    kind: 'empty',
    title: input.emptyLabel || DEFAULT_EMPTY_LABEL,
    detail: 'Les nouveaux éléments apparaîtront ici.',
  }
}

// --- export

export function exportDisabled(busy: boolean, rowCount: number): boolean {
  return busy || rowCount === 0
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
