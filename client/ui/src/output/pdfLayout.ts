// The geometry of a PDF made from a rendered page: which paper, where the trailing blank space
// of a capture starts, how a long capture is cut into pages and how a sheet fits its page.
// Plain arithmetic over sizes and pixels, apart from the page and its canvases (htmlToPdf.ts).

export type PdfOrientation = 'portrait' | 'landscape'
export type PdfPageFormat = 'a4' | 'a5'

/** A5 when the document's first receipt sheet says so (data-page-format), else A4. */
export function pageFormatFor(firstSheetFormat: string | null | undefined): PdfPageFormat {
  return firstSheetFormat?.trim().toLowerCase() === 'a5' ? 'a5' : 'a4'
}

/** The blank band kept under the last drawn row: 0.4 % of the height, from 4 to 24 pixels. */
export function trimMargin(height: number): number {
  return Math.min(24, Math.max(4, Math.round(height * 0.004)))
}

/** RGBA bytes of `count` whole rows of a capture, starting at row `top`. */
export type RowReader = (top: number, count: number) => ArrayLike<number>

// A pixel counts as drawn when it is not fully opaque white: opacity below 250 or a colour
// component below 248. Every second pixel of a row is looked at.
function rowIsDrawn(data: ArrayLike<number>, offset: number, width: number): boolean {
  for (let x = 0; x < width; x += 2) {
    const i = offset + x * 4
    if (data[i + 3] < 250 || data[i] < 248 || data[i + 1] < 248 || data[i + 2] < 248) return true
  }
  return false
}

/**
 * How many rows of a capture to keep: down to its last drawn row plus trimMargin. A capture
 * with no drawn row, or whose drawing reaches its last row, is kept whole. Rows are read from
 * the bottom up, `chunk` at a time, so that a tall capture is never read at once.
 */
export function keptHeight(width: number, height: number, read: RowReader, chunk = 256): number {
  for (let bottom = height; bottom > 0; bottom -= chunk) {
    const top = Math.max(0, bottom - chunk)
    const data = read(top, bottom - top)
    for (let row = bottom - 1; row >= top; row--) {
      if (!rowIsDrawn(data, (row - top) * width * 4, width)) continue
      if (row === height - 1) return height
      return Math.min(height, row + 1 + trimMargin(height))
    }
  }
  return height
}

export interface Slice {
  /** First row of the capture on this page, in pixels. */
  top: number
  /** Rows of the capture on this page. */
  height: number
  /** Height of the slice on the page, in millimetres. */
  placedHeight: number
}

export interface SliceLayout {
  /** Left and top offset of every slice, in millimetres. */
  margin: number
  /** Width of every slice on the page, in millimetres. */
  contentWidth: number
  slices: Slice[]
}

/**
 * Cuts a capture of `imageWidth` × `imageHeight` pixels into pages of `pageWidth` ×
 * `pageHeight` mm: a margin of 5 mm in landscape and 8 mm in portrait, the capture scaled to
 * the width between the margins, one slice of as many rows as fill the height per page.
 */
export function sliceLayout(
  imageWidth: number,
  imageHeight: number,
  pageWidth: number,
  pageHeight: number,
  orientation: PdfOrientation,
): SliceLayout {
  const margin = orientation === 'landscape' ? 5 : 8
  const contentWidth = pageWidth - 2 * margin
  const contentHeight = pageHeight - 2 * margin
  const rowsPerPage = Math.max(1, Math.floor((imageWidth * contentHeight) / contentWidth))
  const slices: Slice[] = []
  for (let top = 0; top < imageHeight; top += rowsPerPage) {
    const height = Math.min(rowsPerPage, imageHeight - top)
    slices.push({ top, height, placedHeight: (height * contentWidth) / imageWidth })
  }
  return { margin, contentWidth, slices }
}

/** A sheet's capture scaled to fit its page whole, in millimetres. */
export function fitOnPage(
  imageWidth: number,
  imageHeight: number,
  pageWidth: number,
  pageHeight: number,
): { width: number; height: number } {
  const scale = Math.min(pageWidth / imageWidth, pageHeight / imageHeight)
  return { width: imageWidth * scale, height: imageHeight * scale }
}

export interface PixelBox {
  x: number
  y: number
  width: number
  height: number
}

/**
 * The pixels of a capture (of `canvasWidth` × `canvasHeight`, drawn at `scale` from the
 * document's top-left corner) that show the box `rect` given in CSS pixels of the document;
 * kept inside the capture, at least one pixel each way.
 */
export function cropBox(
  rect: { left: number; top: number; width: number; height: number },
  scale: number,
  canvasWidth: number,
  canvasHeight: number,
): PixelBox {
  const x = Math.min(canvasWidth - 1, Math.max(0, Math.floor(rect.left * scale)))
  const y = Math.min(canvasHeight - 1, Math.max(0, Math.floor(rect.top * scale)))
  const right = Math.min(canvasWidth, Math.ceil((rect.left + rect.width) * scale))
  const bottom = Math.min(canvasHeight, Math.ceil((rect.top + rect.height) * scale))
  return { x, y, width: Math.max(1, right - x), height: Math.max(1, bottom - y) }
}
