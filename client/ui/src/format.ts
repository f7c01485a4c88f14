// Display helpers shared by the screens: French number grouping and initials.

const integerFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 })

/** A whole number with French grouping (narrow no-break space between thousands). */
export function formatCount(value: number): string {
  return integerFormat.format(value)
}

/** First letters of the first two words, upper-case ("Les Palmiers" → "LP"). */
export function initialsOf(text: string): string {
  return text
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '')
    .slice(0, 2)
    .map((word) => [...word][0] ?? '')
    .join('')
    .toLocaleUpperCase('fr-FR')
}
