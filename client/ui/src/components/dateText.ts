// Dates as a French user types and reads them, JJ/MM/AAAA, whatever the browser's language;
// the model and the core only ever see ISO dates (yyyy-mm-dd). Used by DateField.vue.

export const DATE_PLACEHOLDER = 'JJ/MM/AAAA'
export const INCOMPLETE_DATE = 'Saisissez la date au format JJ/MM/AAAA.'
export const IMPOSSIBLE_DATE = 'Cette date n’existe pas.'
export const YEAR_OUT_OF_RANGE = 'L’année doit être comprise entre 1900 et 2199.'

const FIRST_YEAR = 1900
const LAST_YEAR = 2199

/** How a text came into the field: typed key by key, deleted from, or set whole (pasted). */
export type DateEntry = 'typing' | 'deleting' | 'whole'

/**
 * What the field shows: at most eight digits, with a slash after the day and after the month;
 * digits flow across the slashes, so that a digit deleted or inserted in the middle moves the
 * others. A separator typed after a one-digit day or month pads it ("1/" → "01/"); a date set
 * whole is read with its own separators ("1/9/2025" → "01/09/2025", ISO "2025-09-01" →
 * "01/09/2025").
 */
export function maskDate(text: string, entry: DateEntry): string {
  const digits = text.replace(/\D/g, '').slice(0, 8)
  const flowed = [digits.slice(0, 2), digits.slice(2, 4), digits.slice(4)].filter((part) => part !== '').join('/')
  if (entry === 'deleting') return flowed
  const started = /^\s*(\d{1,2})(?:\D(\d{1,2}))?\D$/.exec(text)
  if (started) return `${[started[1], started[2]].filter((part) => part !== undefined).map((part) => part!.padStart(2, '0')).join('/')}/`
  if (entry === 'typing') return flowed
  const iso = /^\s*(\d{4})-(\d{2})-(\d{2})\s*$/.exec(text)
  if (iso) return `${iso[3]}/${iso[2]}/${iso[1]}`
  const whole = /^\s*(\d{1,2})\D(\d{1,2})\D(\d{4})\s*$/.exec(text)
  if (whole) return `${whole[1]!.padStart(2, '0')}/${whole[2]!.padStart(2, '0')}/${whole[3]}`
  return flowed
}

export interface ReadDate {
  /** The ISO date, or '' when the text is empty or not a date. */
  iso: string
  /** Why the text is not a date; '' when it is one or is empty. */
  problem: string
}

/** Reads a JJ/MM/AAAA text as the field shows it. */
export function readDate(text: string): ReadDate {
  const trimmed = text.trim()
  if (trimmed === '') return { iso: '', problem: '' }
  const parts = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(trimmed)
  if (!parts) return { iso: '', problem: INCOMPLETE_DATE }
  const [day, month, year] = [Number(parts[1]), Number(parts[2]), Number(parts[3])]
  if (year < FIRST_YEAR || year > LAST_YEAR) return { iso: '', problem: YEAR_OUT_OF_RANGE }
  const date = new Date(Date.UTC(year, month - 1, day))
  if (month < 1 || month > 12 || date.getUTCDate() !== day) return { iso: '', problem: IMPOSSIBLE_DATE }
  return { iso: `${parts[3]}-${parts[2]}-${parts[1]}`, problem: '' }
}

/** The JJ/MM/AAAA text of an ISO date; '' for anything else. */
export function dateText(iso: string | null | undefined): string {
  const parts = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso ?? '')
  return parts ? `${parts[3]}/${parts[2]}/${parts[1]}` : ''
}

/**
 * Where the caret goes in `masked`: at its end when it was at the end of `typed` (the usual
 * typing, where a slash or a padding zero may have been added), else after the same number of
 * digits as in `typed`.
 */
export function caretAfterMask(typed: string, caret: number, masked: string): number {
  if (caret >= typed.length) return masked.length
  const digitsBefore = typed.slice(0, caret).replace(/\D/g, '').length
  if (digitsBefore === 0) return 0
  let seen = 0
  for (let index = 0; index < masked.length; index++) {
    if (/\d/.test(masked[index]!) && ++seen === digitsBefore) return index + 1
  }
  return masked.length
}
