import { describe, expect, it } from 'vitest'
import { cropBox, fitOnPage, keptHeight, pageFormatFor, sliceLayout } from './pdfLayout'

describe('pageFormatFor', () => {
  it.each([
    ['a5', 'a5'],
    [' A5 ', 'a5'],
    ['a4', 'a4'],
    ['', 'a4'],
    [null, 'a4'],
    [undefined, 'a4'],
  ])('%j gives %s', (format, expected) => {
    expect(pageFormatFor(format)).toBe(expected)
  })
})

// A capture `width` pixels wide, white, with the given rows painted in `colour` at `column`.
function capture(width: number, height: number, painted: number[], colour: number[], column = 0) {
  const data = new Uint8ClampedArray(width * height * 4).fill(255)
  for (const row of painted) data.set(colour, (row * width + column) * 4)
  return { data, read: (top: number, count: number) => data.subarray(top * width * 4, (top + count) * width * 4) }
}

describe('keptHeight', () => {
  const black = [0, 0, 0, 255]
  it.each([
    { name: 'content at row 99 of 1000 keeps 100 rows and a 4 px margin', height: 1000, rows: [10, 99], colour: black, kept: 104 },
    { name: 'the margin grows with the height (0.4 %)', height: 5000, rows: [99], colour: black, kept: 120 },
    { name: 'the margin stops at 24 px', height: 10000, rows: [99], colour: black, kept: 124 },
    { name: 'the margin never runs past the last row', height: 102, rows: [99], colour: black, kept: 102 },
    { name: 'content on the last row keeps everything', height: 1000, rows: [999], colour: black, kept: 1000 },
    { name: 'a blank capture is kept whole', height: 1000, rows: [], colour: black, kept: 1000 },
    { name: 'a colour component of 247 is drawn', height: 1000, rows: [300], colour: [255, 247, 255, 255], kept: 305 },
    { name: 'an opacity of 249 is drawn', height: 1000, rows: [300], colour: [255, 255, 255, 249], kept: 305 },
    { name: 'near-white 248 is blank', height: 1000, rows: [10, 300], colour: [248, 248, 248, 250], kept: 1000 },
  ])('$name', ({ height, rows, colour, kept }) => {
    const { read } = capture(8, height, rows, colour)
    expect(keptHeight(8, height, read, 64)).toBe(kept)
  })

  it('samples every second pixel of a row', () => {
    const even = capture(8, 1000, [500], [0, 0, 0, 255], 2)
    const odd = capture(8, 1000, [500], [0, 0, 0, 255], 3)
    expect(keptHeight(8, 1000, even.read)).toBe(505)
    expect(keptHeight(8, 1000, odd.read)).toBe(1000)
  })
})

describe('sliceLayout', () => {
  it.each([
    {
      name: 'A4 portrait: 8 mm margins, 194 × 281 mm of content',
      image: [1940, 6000], page: [210, 297], orientation: 'portrait' as const,
      margin: 8, contentWidth: 194, tops: [0, 2810, 5620], heights: [2810, 2810, 380],
    },
    {
      name: 'A4 landscape: 5 mm margins, 287 × 200 mm of content',
      image: [2870, 2000], page: [297, 210], orientation: 'landscape' as const,
      margin: 5, contentWidth: 287, tops: [0], heights: [2000],
    },
    {
      name: 'an exact multiple leaves no empty last page',
      image: [1940, 5620], page: [210, 297], orientation: 'portrait' as const,
      margin: 8, contentWidth: 194, tops: [0, 2810], heights: [2810, 2810],
    },
    {
      name: 'rows per page are floored',
      image: [1000, 3000], page: [210, 297], orientation: 'portrait' as const,
      margin: 8, contentWidth: 194, tops: [0, 1448, 2896], heights: [1448, 1448, 104],
    },
  ])('$name', ({ image, page, orientation, margin, contentWidth, tops, heights }) => {
    const layout = sliceLayout(image[0], image[1], page[0], page[1], orientation)
    expect(layout.margin).toBe(margin)
    expect(layout.contentWidth).toBe(contentWidth)
    expect(layout.slices.map((slice) => slice.top)).toEqual(tops)
    expect(layout.slices.map((slice) => slice.height)).toEqual(heights)
    for (const slice of layout.slices) {
      expect(slice.placedHeight).toBeCloseTo((slice.height * contentWidth) / image[0], 6)
      expect(slice.placedHeight).toBeLessThanOrEqual(page[1] - 2 * margin + 1e-9)
    }
  })

  it('cuts at least one row per page, however narrow the capture', () => {
    expect(sliceLayout(1, 3, 210, 0.5, 'portrait').slices).toHaveLength(3)
  })
})

describe('fitOnPage', () => {
  it.each([
    { name: 'a sheet barely taller than A5 proportions', image: [1120, 1590], size: [147.92, 210] },
    { name: 'a sheet limited by its height', image: [1000, 2000], size: [105, 210] },
    { name: 'a sheet limited by its width', image: [2000, 1000], size: [148, 74] },
  ])('$name', ({ image, size }) => {
    const fitted = fitOnPage(image[0], image[1], 148, 210)
    expect(fitted.width).toBeCloseTo(size[0], 2)
    expect(fitted.height).toBeCloseTo(size[1], 2)
  })
})

describe('cropBox', () => {
  it.each([
    { name: 'scales the box to the capture', rect: [10, 20, 100, 50.5], box: { x: 20, y: 40, width: 200, height: 101 } },
    { name: 'widens fractional edges outwards', rect: [10.3, 0.2, 5.1, 5.1], box: { x: 20, y: 0, width: 11, height: 11 } },
    { name: 'stays inside the capture', rect: [-5, 450, 1000, 200], box: { x: 0, y: 900, width: 400, height: 100 } },
    { name: 'keeps at least one pixel', rect: [300, 600, 0, 0], box: { x: 399, y: 999, width: 1, height: 1 } },
  ])('$name', ({ rect, box }) => {
    const [left, top, width, height] = rect
    expect(cropBox({ left, top, width, height }, 2, 400, 1000)).toEqual(box)
  })
})
