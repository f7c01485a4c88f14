import { describe, expect, it } from 'vitest'
import { money, pageWindow } from './financeScreens'

describe('pageWindow', () => {
  it.each([
    { page: 1, pageCount: 1, shown: [1] },
    { page: 2, pageCount: 3, shown: [1, 2, 3] },
    { page: 1, pageCount: 9, shown: [1, 2, 3, 4, 5] },
    { page: 5, pageCount: 9, shown: [3, 4, 5, 6, 7] },
    { page: 9, pageCount: 9, shown: [5, 6, 7, 8, 9] },
    { page: 8, pageCount: 9, shown: [5, 6, 7, 8, 9] },
    { page: 12, pageCount: 9, shown: [5, 6, 7, 8, 9] },
    { page: 1, pageCount: 0, shown: [1] },
  ])('page $page of $pageCount shows $shown', ({ page, pageCount, shown }) => {
    expect(pageWindow(page, pageCount)).toEqual(shown)
  })
})

describe('money', () => {
  it.each([
    { amount: 160000, text: '160\u202f000 F' },
    { amount: '45000', text: '45\u202f000 F' },
    { amount: 0, text: '0 F' },
    { amount: null, text: '—' },
    { amount: 'abc', text: '—' },
  ])('$amount reads $text', ({ amount, text }) => {
    expect(money(amount)).toBe(text)
  })
})
