// How the classes screens word what the core sends: the kind of group in titles, durations,
// amounts and rates, a student's sex and enrollment status, the file's status, the search of a
// tab of the class file, and saving an exported file. Everything but the last is pure.
import type { ExportedFile, GroupKind } from '../../../api/classes'
import { formatMoney, progressOf } from '../../../components/generic/resourceListRules'
import { formatCount } from '../../../format'

const NBSP = '\u00a0'

/** What a group of each kind is called, with its article. */
const GROUP_NOUNS: Record<GroupKind, { noun: string; feminine: boolean }> = {
  class: { noun: 'classe', feminine: true },
  group: { noun: 'groupe', feminine: false },
  cohort: { noun: 'vague', feminine: true },
  promotion: { noun: 'promotion', feminine: true },
}

const nounOf = (kind: string) => GROUP_NOUNS[kind as GroupKind] ?? GROUP_NOUNS.class

/** "Nouvelle classe", "Nouveau groupe", "Modifier la vague"… */
export function classFormTitle(kind: string, isNew: boolean): string {
  const { noun, feminine } = nounOf(kind)
  if (isNew) return `${feminine ? 'Nouvelle' : 'Nouveau'} ${noun}`
  return `Modifier ${feminine ? 'la' : 'le'} ${noun}`
}

/** Waves and promotions have a program and dates of their own. */
export function hasProgramAndDates(kind: string): boolean {
  return kind === 'cohort' || kind === 'promotion'
}

/** A weekly volume in minutes: "2 h", "1 h 30", or "Non renseigné" for none. */
export function durationText(minutes: number | null | undefined): string {
  const total = Math.round(Number(minutes) || 0)
  if (total <= 0) return 'Non renseigné'
  const hours = Math.floor(total / 60)
  const rest = total % 60
  return rest === 0 ? `${hours}${NBSP}h` : `${hours}${NBSP}h${NBSP}${String(rest).padStart(2, '0')}`
}

/** Whole francs: "125 000 F". */
export const amountText = (amount: number | null | undefined) => formatMoney(Math.round(Number(amount) || 0))

/** "75 %", or `none` when there is no rate. */
export function rateText(rate: number | null | undefined, none = 'Non disponible'): string {
  if (rate === null || rate === undefined || !Number.isFinite(Number(rate))) return none
  return progressOf(Math.round(Number(rate))).text
}

/** Paid ÷ expected in percent, rounded and at most 100; null when nothing is expected. */
export function recoveryRate(paid: number, expected: number): number | null {
  if (!(expected > 0)) return null
  return Math.min(100, Math.round((100 * paid) / expected))
}

/** "1 élève", "32 élèves". */
export const studentCountText = (count: number) => `${formatCount(count)} ${count > 1 ? 'élèves' : 'élève'}`

/** "40 places", or "Non définie" without capacity. */
export const capacityText = (capacity: number | null | undefined) =>
  capacity && capacity > 0 ? `${formatCount(capacity)} ${capacity > 1 ? 'places' : 'place'}` : 'Non définie'

export function genderLabel(gender: string | null | undefined): string {
  const value = (gender ?? '').trim().toLocaleLowerCase('fr-FR')
  if (['f', 'female', 'féminin'].includes(value)) return 'Féminin'
  if (['m', 'male', 'masculin'].includes(value)) return 'Masculin'
  return 'Non renseigné'
}

const ENROLLMENT_STATUSES: Record<string, string> = {
  active: 'En cours',
  completed: 'Terminée',
  withdrawn: 'Retirée',
  cancelled: 'Annulée',
  transferred: 'Transférée',
}

/** An enrollment's status; a value the screens do not know is shown as stored. */
export const enrollmentStatusLabel = (status: string) => ENROLLMENT_STATUSES[status] ?? status

const CLASS_STATUSES: Record<string, { label: string; tone: string }> = {
  active: { label: 'Classe active', tone: 'success' },
  closed: { label: 'Classe clôturée', tone: 'neutral' },
  archived: { label: 'Classe archivée', tone: 'warning' },
}

export const classStatus = (status: string) => CLASS_STATUSES[status] ?? CLASS_STATUSES.active

/** Lower-case, without accents: "Élève" and "eleve" read the same. */
function folded(text: string): string {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLocaleLowerCase('fr-FR')
}

/**
 * The rows of a tab of the class file that contain the search in one of their texts (accents and
 * case aside); every row for an empty search.
 */
export function rowsMatching<Row>(rows: readonly Row[], search: string, texts: (row: Row) => (string | null)[]): Row[] {
  const wanted = folded(search.trim())
  if (wanted === '') return [...rows]
  return rows.filter((row) => texts(row).some((text) => text !== null && folded(text).includes(wanted)))
}

/** Saves an exported file under its name, as the browser saves a download. */
export function saveFile(file: ExportedFile, target: Document = document): void {
  const url = URL.createObjectURL(new Blob([file.content], { type: file.mimeType }))
  const link = target.createElement('a')
  link.href = url
  link.download = file.fileName
  link.hidden = true
  target.body.append(link)
  try {
    link.click()
  } finally {
    link.remove()
    setTimeout(() => URL.revokeObjectURL(url), 0)
  }
}
