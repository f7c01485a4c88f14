// The pupil's photo: what may be chosen, and the geometry of the 7:9 cropping frame. The image
// is drawn on a 350 × 450 frame, scaled by the larger of 350/width and 450/height (so that it
// covers the frame) times the zoom, centred at first; dragging moves it, but never so far that
// a strip of the frame is left uncovered. The cropped frame is saved as a JPEG.

export const FRAME_WIDTH = 350
export const FRAME_HEIGHT = 450
export const ZOOM_MIN = 1
export const ZOOM_MAX = 3
export const ZOOM_STEP = 0.05
export const JPEG_QUALITY = 0.9
export const MAX_PHOTO_BYTES = 20 * 1024 * 1024
export const PHOTO_TYPES = ['image/jpeg', 'image/png', 'image/webp'] as const

export const PHOTO_TYPE_ERROR = 'La photo doit être au format JPG, PNG ou WebP.'
export const PHOTO_SIZE_ERROR = 'La photo ne peut pas dépasser 20 Mo avant recadrage.'
export const PHOTO_OPEN_ERROR = 'Cette image ne peut pas être ouverte.'
export const PHOTO_CROP_ERROR = 'Le recadrage n’a pas pu être généré.'

/** Why a chosen file cannot be cropped, or '' when it can. */
export function photoProblem(file: { type: string; size: number }): string {
  if (!(PHOTO_TYPES as readonly string[]).includes(file.type)) return PHOTO_TYPE_ERROR
  if (file.size > MAX_PHOTO_BYTES) return PHOTO_SIZE_ERROR
  return ''
}

/** "<name without extension>-7x9.jpg", or "photo-7x9.jpg" for a file without a name. */
export function croppedFileName(original: string): string {
  const base = original.trim().replace(/\.[^./\\]*$/, '')
  return `${base || 'photo'}-7x9.jpg`
}

/** The image's scale on the frame at `zoom` (clamped to the slider's range). */
export function cropScale(width: number, height: number, zoom: number): number {
  const bounded = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom))
  return Math.max(FRAME_WIDTH / width, FRAME_HEIGHT / height) * bounded
}

/** Where the image is drawn on the frame: its top-left corner and its drawn size. */
export interface Placement {
  x: number
  y: number
  width: number
  height: number
}

/** `value` within [low, high]. */
const within = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value))

/** The placement with its corner moved so that the image covers the whole frame. */
export function clampPlacement(placement: Placement): Placement {
  return {
    ...placement,
    x: within(placement.x, FRAME_WIDTH - placement.width, 0),
    y: within(placement.y, FRAME_HEIGHT - placement.height, 0),
  }
}

/** The image at `zoom`, centred on the frame. */
export function centredPlacement(width: number, height: number, zoom: number): Placement {
  const scale = cropScale(width, height, zoom)
  const drawnWidth = width * scale
  const drawnHeight = height * scale
  return { x: (FRAME_WIDTH - drawnWidth) / 2, y: (FRAME_HEIGHT - drawnHeight) / 2, width: drawnWidth, height: drawnHeight }
}

/** The placement moved by a drag of (dx, dy) pixels of the frame, kept covering it. */
export function dragPlacement(placement: Placement, dx: number, dy: number): Placement {
  return clampPlacement({ ...placement, x: placement.x + dx, y: placement.y + dy })
}

/**
 * The placement at a new zoom: the point of the image under the frame's centre stays there
 * while the frame stays covered.
 */
export function zoomPlacement(placement: Placement, width: number, height: number, zoom: number): Placement {
  const scale = cropScale(width, height, zoom)
  const ratio = (width * scale) / placement.width
  const centreX = FRAME_WIDTH / 2
  const centreY = FRAME_HEIGHT / 2
  return clampPlacement({
    x: centreX - (centreX - placement.x) * ratio,
    y: centreY - (centreY - placement.y) * ratio,
    width: width * scale,
    height: height * scale,
  })
}
