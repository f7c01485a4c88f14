// What the grading screens call the values of a section's rules and of a type's status.
// Display only: the core checks every value sent.

export interface Choice<T extends string | number = string> {
  value: T
  label: string
  /** Shown after the label, after " · ", and never cut across two lines. */
  example?: string
}

export const RANKING_CHOICES: Choice[] = [
  { value: 'competition', label: 'Laisser le rang suivant libre', example: '1, 2, 2, 4' },
  { value: 'dense', label: 'Enchaîner les rangs', example: '1, 2, 2, 3' },
]

export const ABSENCE_CHOICES: Choice[] = [
  { value: 'zero', label: 'Compter l’absence comme zéro' },
  { value: 'exclude', label: 'Ne pas compter cette évaluation' },
]

export const ROUNDING_CHOICES: Choice[] = [
  { value: 'nearest', label: 'Au plus proche' },
  { value: 'floor', label: 'Toujours inférieur' },
  { value: 'ceil', label: 'Toujours supérieur' },
]

export const DECIMAL_CHOICES: Choice<number>[] = [
  { value: 0, label: 'Aucune' },
  { value: 1, label: '1 décimale' },
  { value: 2, label: '2 décimales' },
  { value: 3, label: '3 décimales' },
]

export const TYPE_STATUS_CHOICES: Choice[] = [
  { value: 'active', label: 'Actif' },
  { value: 'archived', label: 'Archivé' },
]

export const typeStatusLabel = (status: string) => (status === 'archived' ? 'Archivé' : 'Actif')
