import { describe, expect, it } from 'vitest'
import { classFormTitle, recoveryRate } from './classTexts'

describe('classTexts', () => {
  it.each([
    { kind: 'class', created: 'Nouvelle classe', edited: 'Modifier la classe' },
    { kind: 'group', created: 'Nouveau groupe', edited: 'Modifier le groupe' },
    { kind: 'cohort', created: 'Nouvelle vague', edited: 'Modifier la vague' },
    { kind: 'promotion', created: 'Nouvelle promotion', edited: 'Modifier la promotion' },
    { kind: 'unknown', created: 'Nouvelle classe', edited: 'Modifier la classe' },
  ])('names the form of a $kind group', ({ kind, created, edited }) => {
    expect([classFormTitle(kind, true), classFormTitle(kind, false)]).toEqual([created, edited])
  })

  it.each([
    { paid: 45000, expected: 180000, rate: 25 },
    { paid: 200000, expected: 180000, rate: 100 },
    { paid: 1, expected: 3, rate: 33 },
    { paid: 0, expected: 0, rate: null },
  ])('recovery of $paid over $expected is $rate', ({ paid, expected, rate }) => {
    expect(recoveryRate(paid, expected)).toBe(rate)
  })
})
