import { describe, expect, it } from 'vitest'
import { countText, dateRange, longDate, typedNumber } from './yearTexts'

describe('yearTexts', () => {
  it.each([
    ['2025-09-01', '1er septembre 2025'],
    ['2026-06-30', '30 juin 2026'],
    // Not a calendar date: shown as the core sent it.
    ['2027-02-29', '2027-02-29'],
    ['bientôt', 'bientôt'],
    [null, ''],
  ])('longDate(%s) → %s', (value, text) => {
    expect(longDate(value)).toBe(text)
  })

  it.each([
    ['2025-09-01', '2026-06-30', 'Du 1er septembre 2025 au 30 juin 2026'],
    ['2025-09-01', null, 'À partir du 1er septembre 2025'],
    ['', '2026-06-30', 'Jusqu’au 30 juin 2026'],
    [null, '', 'Dates non renseignées'],
  ])('dateRange(%s, %s)', (start, end, text) => {
    expect(dateRange(start, end)).toBe(text)
  })

  it('counts in the singular below two and groups thousands', () => {
    expect([countText(0, 'élève', 'élèves'), countText(1, 'classe', 'classes'), countText(1234, 'élève', 'élèves')]).toEqual([
      '0 élève',
      '1 classe',
      '1\u202f234 élèves',
    ])
  })

  it.each([
    ['3', 3],
    [2, 2],
    ['', ''],
    ['trois', 'trois'],
  ])('typedNumber(%s) sends %s', (typed, sent) => {
    expect(typedNumber(typed)).toBe(sent)
  })
})
