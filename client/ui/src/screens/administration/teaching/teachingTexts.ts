// How the teaching screens word what the core answers: counts, weekly volumes, coefficients,
// progress, and the labels of a teacher's fields (the values the records keep and the words a
// reader sees for them).
import type { StatusTone } from '../../../components/generic/resourceListRules'

const grouped = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 })
const oneDecimal = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 1 })
const twoDecimals = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 })

/** "<n> <noun>", the noun in the plural from two on ("0 cours", "1 enseignant", "3 matières"). */
export function countOf(count: number, singular: string, plural = `${singular}s`): string {
  return `${grouped.format(count)} ${count > 1 ? plural : singular}`
}

/** A weekly volume in minutes: "2 h", "1 h 30", "45 min"; "Non renseigné" when none. */
export function durationText(minutes: number | null | undefined): string {
  if (minutes === null || minutes === undefined || !Number.isFinite(minutes) || minutes <= 0) return 'Non renseigné'
  const hours = Math.floor(minutes / 60)
  const rest = Math.round(minutes % 60)
  if (hours === 0) return `${rest}\u00a0min`
  return rest === 0 ? `${hours}\u00a0h` : `${hours}\u00a0h\u00a0${String(rest).padStart(2, '0')}`
}

/** A coefficient with one decimal at most ("2", "1,5"). */
export function coefficientText(value: number | null | undefined): string {
  return value === null || value === undefined || !Number.isFinite(value) ? '—' : oneDecimal.format(value)
}

/** A mark or an average with two decimals at most ("12,75"). */
export function averageText(value: number | null | undefined): string {
  return value === null || value === undefined || !Number.isFinite(value) ? 'Non disponible' : twoDecimals.format(value)
}

/** "75 %"; `none` when the progress is unknown. */
export function progressText(value: number | null | undefined, none = 'Non renseignée'): string {
  return value === null || value === undefined || !Number.isFinite(value) ? none : `${grouped.format(Math.round(value))}\u00a0%`
}

/** "<n> an(s)" of service; "Non renseignée" without an arrival date. */
export function seniorityText(years: number | null | undefined): string {
  return years === null || years === undefined ? 'Non renseignée' : countOf(years, 'an')
}

export interface Option {
  value: string
  label: string
}

export const GENDERS: Option[] = [
  { value: 'female', label: 'Féminin' },
  { value: 'male', label: 'Masculin' },
  { value: 'other', label: 'Autre' },
]

export const EDUCATION_LEVELS: Option[] = [
  { value: 'preschool', label: 'Maternelle' },
  { value: 'primary', label: 'Primaire' },
  { value: 'secondary', label: 'Secondaire' },
  { value: 'technical', label: 'Technique' },
  { value: 'training', label: 'Formation professionnelle' },
  { value: 'higher_ed', label: 'Enseignement supérieur' },
]

export const EMPLOYMENT_TYPES: Option[] = [
  { value: 'permanent', label: 'Permanent' },
  { value: 'contract', label: 'Contractuel' },
  { value: 'vacation', label: 'Vacataire' },
  { value: 'intern', label: 'Stagiaire' },
]

/** The statuses the form sets; "archived" comes from archiving only. */
export const EMPLOYMENT_STATUSES: Option[] = [
  { value: 'active', label: 'Actif' },
  { value: 'leave', label: 'En congé' },
  { value: 'inactive', label: 'Inactif' },
]

export const CYCLE_SCOPES = [
  'Tous les cycles',
  'Préscolaire',
  'Primaire',
  'Secondaire',
  'Primaire & secondaire',
  'Formation',
] as const

/** The label of `value` among `options`; "" when it is none of them. */
export function labelOf(options: readonly Option[], value: string | null | undefined): string {
  return options.find((option) => option.value === value)?.label ?? ''
}

const EMPLOYMENT_TONES: Readonly<Record<string, StatusTone>> = {
  active: 'success',
  leave: 'warning',
  inactive: 'neutral',
  archived: 'neutral',
}

export function employmentTone(status: string): StatusTone {
  return EMPLOYMENT_TONES[status] ?? 'neutral'
}
