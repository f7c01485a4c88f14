import { describe, expect, it } from 'vitest'
import {
  FRAME_HEIGHT,
  FRAME_WIDTH,
  PHOTO_SIZE_ERROR,
  PHOTO_TYPE_ERROR,
  centredPlacement,
  croppedFileName,
  cropScale,
  dragPlacement,
  photoProblem,
  zoomPlacement,
} from './photoCrop'

const covers = (p: { x: number; y: number; width: number; height: number }) =>
  p.x <= 0 && p.y <= 0 && p.x + p.width >= FRAME_WIDTH - 1e-9 && p.y + p.height >= FRAME_HEIGHT - 1e-9

describe('the cropping frame', () => {
  it.each([
    // width, height, zoom, scale
    [700, 900, 1, 0.5], // already 7:9
    [1000, 500, 1, 0.9], // wide: the height decides
    [350, 1000, 1, 1], // tall: the width decides
    [100, 100, 1, 4.5], // small: enlarged
    [700, 900, 2, 1],
    [700, 900, 5, 1.5], // the zoom stops at 3
    [700, 900, 0.2, 0.5], // and at 1
  ])('scales a %i × %i image at zoom %f by %f', (width, height, zoom, scale) => {
    expect(cropScale(width, height, zoom)).toBeCloseTo(scale)
  })

  it('centres the image, covering the frame', () => {
    expect(centredPlacement(1000, 500, 1)).toEqual({ x: -275, y: 0, width: 900, height: 450 })
    expect(centredPlacement(700, 900, 2)).toEqual({ x: -175, y: -225, width: 700, height: 900 })
  })

  it.each([
    // dx, dy, x, y from the centred wide image (x from -550 to 0, y fixed)
    [100, 0, -175, 0],
    [400, 0, 0, 0], // no strip left uncovered on the left
    [-1000, 0, -550, 0], // nor on the right
    [0, 30, -275, 0], // the height fits exactly: no vertical move
    [-20, -30, -295, 0],
  ])('drags by (%i, %i) to (%i, %i)', (dx, dy, x, y) => {
    const moved = dragPlacement(centredPlacement(1000, 500, 1), dx, dy)
    expect([moved.x, moved.y]).toEqual([x, y])
    expect(covers(moved)).toBe(true)
  })

  it('keeps the centre point when zooming, and the frame covered when zooming out', () => {
    const start = centredPlacement(700, 900, 1)
    const zoomed = zoomPlacement(start, 700, 900, 2)
    expect(zoomed).toEqual({ x: -175, y: -225, width: 700, height: 900 })
    const dragged = dragPlacement(zoomed, 175, 225) // top-left corner on the frame's corner
    const back = zoomPlacement(dragged, 700, 900, 1)
    expect(back).toEqual({ x: 0, y: 0, width: 350, height: 450 })
    expect(covers(zoomPlacement(dragged, 700, 900, 1.3))).toBe(true)
  })
})

describe('the chosen photo', () => {
  it.each([
    ['image/jpeg', 1000, ''],
    ['image/png', 20 * 1024 * 1024, ''],
    ['image/webp', 20 * 1024 * 1024 + 1, PHOTO_SIZE_ERROR],
    ['image/gif', 10, PHOTO_TYPE_ERROR],
    ['', 10, PHOTO_TYPE_ERROR],
  ])('a %s file of %i bytes: "%s"', (type, size, problem) => {
    expect(photoProblem({ type, size })).toBe(problem)
  })

  it.each([
    ['portrait.png', 'portrait-7x9.jpg'],
    ['ma.photo.de.classe.webp', 'ma.photo.de.classe-7x9.jpg'],
    ['sans-extension', 'sans-extension-7x9.jpg'],
    ['', 'photo-7x9.jpg'],
    ['.jpg', 'photo-7x9.jpg'],
  ])('names the crop of "%s" "%s"', (original, name) => {
    expect(croppedFileName(original)).toBe(name)
  })
})
