import { describe, expect, it } from 'vitest'
import { averageText, evolutionText, photoSource } from './studentTexts'

describe('the pupils screens’ texts', () => {
  it.each([
    ['data:image/jpeg;base64,AAAA', 'data:image/jpeg;base64,AAAA'],
    ['blob:http://localhost/1', 'blob:http://localhost/1'],
    ['https://cdn.example/p.jpg', 'https://cdn.example/p.jpg'],
    ['//cdn.example/p.jpg', 'http://cdn.example/p.jpg'],
    ['photos/p.jpg', null],
    ['  ', null],
    [null, null],
  ])('shows the photo %s as %s', (reference, source) => {
    expect(photoSource(reference, 'http:')).toBe(source)
  })

  it.each([
    [12.5, 11, '+1,5'],
    [10, 10.25, '-0,25'],
    [10, 10, '0'],
    [10, null, '—'],
    [null, 9, '—'],
  ])('an average of %s after %s evolves by %s', (current, previous, text) => {
    expect(evolutionText(current, previous)).toBe(text)
  })

  it.each([
    [null, 20, 2, 'Non calculée'],
    [12.456, 20, 2, '12,46 / 20'],
    [12.5, 10, 0, '13 / 10'],
    [7, null, 1, '7,0'],
  ])('writes the average %s on %s with %s decimals as %s', (average, scale, decimals, text) => {
    expect(averageText(average, scale, decimals)).toBe(text)
  })
})
