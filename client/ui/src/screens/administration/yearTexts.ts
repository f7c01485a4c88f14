// How the school-year screens draw what the core sends: dates in the French long format, date
// ranges, counts and percentages. The core keeps the rules and their words (which change is
// offered, which label a status has, how a status change reads: the years store holds them);
// the badges' tones are in components/generic/statusTones.ts.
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

/** Text typed in a number field: its number, or the text itself for the core to refuse. */
export function typedNumber(text: string | number): number | string {
  if (typeof text === 'number') return text
  const number = Number(text.trim())
  return text.trim() !== '' && Number.isFinite(number) ? number : text
}
