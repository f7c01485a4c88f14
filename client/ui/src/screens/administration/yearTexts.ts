// How the school-year screens word what the core sends: dates in the French long format,
// date ranges, counts, the period statuses the period dialog offers and the wording of each
// status change. The core keeps the rules (which change is offered, which label a status
// has); this file only words them. The badges' tones are in components/generic/statusTones.ts.
import type { YearStatus } from '../../api/years'
import { formatCount } from '../../format'

const monthFormat = new Intl.DateTimeFormat('fr-FR', { month: 'long', timeZone: 'UTC' })

/**
 * A calendar date ("2025-09-01") in the French long format ("1er septembre 2025"); the date
 * is read as written, whatever the machine's time zone. Other text is returned as it is.
 */
export function longDate(value: string | null | undefined): string {
  const text = (value ?? '').trim()
  const parts = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text)
  if (!parts) return text
  const [year, month, day] = [Number(parts[1]), Number(parts[2]), Number(parts[3])]
  const date = new Date(Date.UTC(year, month - 1, day))
  if (date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return text
  return `${day === 1 ? '1er' : day} ${monthFormat.format(date)} ${year}`
}

/** "Du 1er septembre 2025 au 30 juin 2026", or what is known of the two dates. */
export function dateRange(startsOn: string | null | undefined, endsOn: string | null | undefined): string {
  const start = longDate(startsOn)
  const end = longDate(endsOn)
  if (start && end) return `Du ${start} au ${end}`
  if (start) return `À partir du ${start}`
  if (end) return `Jusqu’au ${end}`
  return 'Dates non renseignées'
}

/** "1 234 élèves", "1 élève", "0 classe": the singular below two, as French has it. */
export function countText(count: number, singular: string, plural: string): string {
  return `${formatCount(count)} ${count < 2 ? singular : plural}`
}

/** "87 %", with a no-break space before the sign. */
export function percentText(value: number): string {
  return `${formatCount(Math.round(value))}\u00a0%`
}

/** The statuses the period dialog offers, with the labels the core gives them. */
export const PERIOD_STATUS_OPTIONS: readonly { value: string; label: string }[] = [
  { value: 'draft', label: 'À venir' },
  { value: 'open', label: 'En cours' },
  { value: 'locked', label: 'Verrouillée' },
  { value: 'closed', label: 'Clôturée' },
]

export interface StatusChangeTexts {
  /** The year page's button. */
  button: string
  title: string
  message: string
  confirmLabel: string
  busyLabel: string
  /** The toast once the change is made. */
  done: string
  danger: boolean
}

/** The wording of moving a year to each status. */
export const STATUS_CHANGES: Readonly<Record<YearStatus, StatusChangeTexts>> = {
  active: {
    button: 'Activer',
    title: 'Activer cette année\u00a0?',
    message: 'Aucune autre année ne doit être active. La première période sera ouverte si nécessaire.',
    confirmLabel: 'Activer',
    busyLabel: 'Activation…',
    done: 'Année active modifiée',
    danger: false,
  },
  closed: {
    button: 'Clôturer',
    title: 'Clôturer cette année\u00a0?',
    message:
      'Toutes les périodes doivent être verrouillées ou clôturées.',
    confirmLabel: 'Clôturer',
    busyLabel: 'Clôture…',
    done: 'Année clôturée',
    danger: true,
  },
  draft: {
    button: 'Rouvrir en brouillon',
    title: 'Rouvrir cette année\u00a0?',
    message: 'L’année reviendra en brouillon.',
    confirmLabel: 'Rouvrir',
    busyLabel: 'Réouverture…',
    done: 'Année rouverte en brouillon',
    danger: false,
  },
}

/** Text typed in a number field: its number, or the text itself for the core to refuse. */
export function typedNumber(text: string | number): number | string {
  if (typeof text === 'number') return text
  const number = Number(text.trim())
  return text.trim() !== '' && Number.isFinite(number) ? number : text
}
