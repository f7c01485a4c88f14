import { describe, expect, it } from 'vitest'
import { type AverageCell, averageText, rawRowAverage, roundResult, rowAverageText } from './rowAverage'

// The core's cases of the course average (course_averages_test.cpp), written the same way:
// "d1=16 d2=ABS r1=DISP c1=-" — a mark, absent, exempt, or not yet marked. The scales are
// the core's: homeworks on 20, a test on 10, a test on 40, a composition without a scale.
const SCALES: Record<string, number> = { d1: 20, d2: 20, r1: 10, t1: 40, c1: Number.NaN }

function cells(line: string): AverageCell[] {
  const byEvaluation = new Map<string, AverageCell>()
  for (const word of line.split(' ')) {
    const [evaluation, mark] = word.split('=')
    const scale = SCALES[evaluation]
    if (mark === 'ABS') byEvaluation.set(evaluation, { status: 'absent', score: null, scale })
    else if (mark === 'DISP') byEvaluation.set(evaluation, { status: 'exempt', score: null, scale })
    else if (mark === '-') byEvaluation.set(evaluation, { status: 'missing', score: null, scale })
    else byEvaluation.set(evaluation, { status: 'scored', score: Number(mark), scale })
  }
  return [...byEvaluation.values()]
}

function section(defaultScale = 20, absentPolicy = 'zero') {
  return { defaultScale, absentPolicy, roundingMode: 'nearest', decimalPlaces: 2, assessmentMode: 'numeric' }
}

describe('the row average mirrors the core', () => {
  it.each([
    ['absent counts 0', 'd1=16 d2=ABS', section(), '8'],
    ['absent left out', 'd1=16 d2=ABS', section(20, 'exclude'), '16'],
    ['exempt never counts', 'd1=16 d2=DISP', section(), '16'],
    ['not yet marked never counts', 'd1=16 d2=-', section(), '16'],
    ['a 21 on /20 is ignored', 'd1=21 d2=12', section(), '12'],
    ['a negative mark is ignored', 'd1=-1 d2=12', section(), '12'],
    ['a test on 10 rescaled to 20', 'r1=7.5 d1=12', section(), '13,5'],
    ['30 on 40 counts 15', 't1=30', section(), '15'],
    ['no stored scale: the section’s', 'c1=15 d1=10', section(), '12,5'],
    ['on a /10 section', 'd1=15 c1=8', section(10), '7,75'],
    ['rounded, not truncated', 'd1=12 d2=13 r1=6.5', section(), '12,67'],
    ['nothing marked', 'd1=- d2=DISP', section(), '—'],
    ['absent only, left out', 'd1=ABS', section(20, 'exclude'), '—'],
  ])('%s', (_case, line, rules, shown) => {
    expect(rowAverageText(cells(line), rules)).toBe(shown)
  })

  it('keeps the unrounded average and rounds as the section says', () => {
    expect(rawRowAverage(cells('d1=12 d2=13 r1=6.5'), section())).toBeCloseTo(38 / 3, 12)
    // The core's rounding cases (result_rules): a decimal's binary error never moves a step.
    expect([
      roundResult(1.005, section()),
      roundResult(2.3, { ...section(), roundingMode: 'floor' }),
      roundResult(1, { ...section(), roundingMode: 'ceil' }),
      roundResult(12.341, { ...section(), roundingMode: 'ceil', decimalPlaces: 1 }),
    ]).toEqual([1.01, 2.3, 1, 12.4])
  })

  it('reads a level in the competency and observation modes', () => {
    expect([
      averageText(2.5, 'competency'),
      averageText(0.2, 'competency'),
      averageText(7, 'competency'),
      averageText(2.4, 'observation'),
      averageText(null, 'observation'),
    ]).toEqual(['Acquis', 'Non acquis', 'Maîtrisé', 'En progression', '—'])
  })
})
