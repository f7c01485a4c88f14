// How the review screen writes a moment: JJ/MM/AAAA HH:MM in the machine's time zone, "—"
// without one.

const two = (value: number) => String(value).padStart(2, '0')

export function dateTimeText(iso: string | null | undefined): string {
  if (!iso) return '—'
  const moment = new Date(iso)
  if (Number.isNaN(moment.getTime())) return iso
  return `${two(moment.getDate())}/${two(moment.getMonth() + 1)}/${moment.getFullYear()} ${two(moment.getHours())}:${two(moment.getMinutes())}`
}
