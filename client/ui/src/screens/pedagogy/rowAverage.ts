// The pupil's course average as the grade sheet shows it while marks are typed, before they
// are saved and the core answers its own. This file mirrors the core's rule of the period
// averages (client/domain/pedagogy/course_averages.cpp and result_rules.cpp) and nothing else:
// rowAverage.test.ts checks it against the core's own cases. Every saved figure is the core's.
import type { GradingProfile } from '../../api/grading'

/** A cell as the average reads it: its status, its mark and its evaluation's scale. */
export interface AverageCell {
  status: string
  score: number | null
  scale: number
}

type AverageRules = Pick<GradingProfile, 'defaultScale' | 'absentPolicy' | 'roundingMode' | 'decimalPlaces' | 'assessmentMode'>

/**
 * What a cell adds, on the section's scale, or null: absent counts 0 unless the section
 * excludes absences; a mark counts rescaled unless it is out of its scale; nothing else counts.
 */
function contribution(cell: AverageCell, rules: AverageRules): number | null {
  if (cell.status === 'absent') return rules.absentPolicy === 'exclude' ? null : 0
  if (cell.status !== 'scored') return null
  const scale = Number.isFinite(cell.scale) && cell.scale > 0 ? cell.scale : rules.defaultScale
  const score = cell.score
  if (score === null || !Number.isFinite(score) || score < 0 || score > scale) return null
  return (rules.defaultScale * score) / scale
}

/** The unrounded mean of what the cells add; null when none adds anything. */
export function rawRowAverage(cells: readonly AverageCell[], rules: AverageRules): number | null {
  let sum = 0
  let count = 0
  for (const cell of cells) {
    const value = contribution(cell, rules)
    if (value === null) continue
    sum += value
    count += 1
  }
  return count === 0 ? null : sum / count
}

function roundHalfUp(value: number): number {
  const whole = Math.floor(value)
  return value - whole >= 0.5 ? whole + 1 : whole
}

/** The value rounded by the section's mode and decimals, snapped to a millionth of a step first. */
export function roundResult(value: number | null, rules: AverageRules): number | null {
  if (value === null || !Number.isFinite(value)) return null
  const factor = 10 ** rules.decimalPlaces
  const scaled = Math.round(value * factor * 1e6) / 1e6
  const rounded =
    rules.roundingMode === 'floor' ? Math.floor(scaled) : rules.roundingMode === 'ceil' ? Math.ceil(scaled) : roundHalfUp(scaled)
  return rounded / factor
}

const LEVELS: Record<string, readonly string[]> = {
  competency: ['Non acquis', 'En cours d’acquisition', 'Acquis', 'Maîtrisé'],
  observation: ['À accompagner', 'En progression', 'Acquis'],
}

const averageFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 })

/**
 * A rounded average as the sheet writes it: "—" without one; the level it reaches in the
 * competency and observation modes; else at most 2 decimals in French notation ("12,67").
 */
export function averageText(value: number | null, assessmentMode: string): string {
  if (value === null) return '—'
  const levels = LEVELS[assessmentMode]
  if (levels) return levels[Math.min(Math.max(1, roundHalfUp(value)), levels.length) - 1]
  return averageFormat.format(value)
}

/** The row's average as the sheet shows it. */
export function rowAverageText(cells: readonly AverageCell[], rules: AverageRules): string {
  return averageText(roundResult(rawRowAverage(cells, rules), rules), rules.assessmentMode)
}
