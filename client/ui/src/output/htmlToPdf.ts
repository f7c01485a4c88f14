// A rendered document (a bulletin, a receipt, a transcript) shown in a same-origin frame,
// turned into a PDF in the page: the document is rasterised with html2canvas and the images
// are laid on pages with jsPDF, both loaded on first use.
//
// Receipts are made of sheets (elements marked data-vantrel-receipt-page): each sheet is
// captured alone and becomes one page, A5 when the first sheet says data-page-format="a5".
// Any other document is captured once, cropped to its root, rid of its trailing blank space
// and cut into A4 slices.
//
// The document is prepared for the capture (frame widened to its content, scrolled to the
// top, white backgrounds, no shadows, images copied inline) and everything touched is put
// back afterwards, even when the capture fails.

import { CoreError } from '../core/client'
import { downloadBlob } from './download'
import {
  type PdfOrientation,
  cropBox,
  fitOnPage,
  keptHeight,
  pageFormatFor,
  sliceLayout,
} from './pdfLayout'
import { css } from '../styles/css'

export type { PdfOrientation } from './pdfLayout'

export const DOCUMENT_NOT_READY_MESSAGE = 'Le document n’est pas encore prêt à être téléchargé.'
export const CANVAS_UNAVAILABLE_MESSAGE = 'Le navigateur ne peut pas préparer le PDF.'

const ROOT_SELECTOR = '[data-vantrel-bulletin], .sheet, .paper'
const SHEET_SELECTOR = '[data-vantrel-receipt-page]'
const CAPTURE_SCALE = 2
const IMAGE_TIMEOUT_MS = 5_000
// Room left around the root when the frame is widened to hold it.
const FRAME_ROOM_PX = 64
const CAPTURE_STYLE = css`
html, body { background: #ffffff !important; }
*, *::before, *::after { box-shadow: none !important; text-shadow: none !important; }
`

function failure(message: string, code: string, cause?: unknown): CoreError {
  return new CoreError({
    message,
    code,
    status: 0,
    details: cause instanceof Error ? cause.message : cause === undefined ? null : String(cause),
  })
}

function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const context = canvas.getContext('2d')
  if (!context) throw failure(CANVAS_UNAVAILABLE_MESSAGE, 'canvas_unavailable')
  return context
}

/** Puts back an element's style attribute as it was (absent stays absent). */
function keepStyle(element: HTMLElement): () => void {
  const style = element.getAttribute('style')
  return () => {
    if (style === null) element.removeAttribute('style')
    else element.setAttribute('style', style)
  }
}

function nextFrames(view: Window, count: number): Promise<void> {
  return new Promise((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : view.requestAnimationFrame(() => step(left - 1)))
    step(count)
  })
}

/** Resolves when a still loading image has loaded or failed, or after the image time-out. */
function settled(image: HTMLImageElement): Promise<void> {
  if (image.complete) return Promise.resolve()
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer)
      image.removeEventListener('load', done)
      image.removeEventListener('error', done)
      resolve()
    }
    const timer = setTimeout(done, IMAGE_TIMEOUT_MS)
    image.addEventListener('load', done)
    image.addEventListener('error', done)
  })
}

interface InlinedImage {
  image: HTMLImageElement
  src: string | null
  srcset: string | null
}

/**
 * Replaces every loaded image's source by a PNG copy, so that the capture needs no fetch.
 * Images that cannot be copied (no size, another origin's pixels) are left as they are.
 * Each replaced image is pushed onto `replaced` as soon as it changes.
 */
async function inlineImages(doc: Document, replaced: InlinedImage[]): Promise<void> {
  const images = Array.from(doc.images)
  await Promise.all(images.map(settled))
  for (const image of images) {
    if (!image.naturalWidth || !image.naturalHeight) continue
    let dataUrl: string
    try {
      const canvas = doc.createElement('canvas')
      canvas.width = image.naturalWidth
      canvas.height = image.naturalHeight
      const context = canvas.getContext('2d')
      if (!context) continue
      context.drawImage(image, 0, 0)
      dataUrl = canvas.toDataURL('image/png')
    } catch {
      continue
    }
    replaced.push({ image, src: image.getAttribute('src'), srcset: image.getAttribute('srcset') })
    // A srcset would take precedence over the new source.
    image.removeAttribute('srcset')
    image.src = dataUrl
    await image.decode().catch(() => undefined)
  }
}

function restoreImages(replaced: InlinedImage[]): void {
  for (const { image, src, srcset } of replaced) {
    if (src === null) image.removeAttribute('src')
    else image.setAttribute('src', src)
    if (srcset !== null) image.setAttribute('srcset', srcset)
  }
}

type Html2Canvas = typeof import('html2canvas').default

async function captureBody(html2canvas: Html2Canvas, doc: Document): Promise<HTMLCanvasElement> {
  try {
    return await html2canvas(doc.body, {
      scale: CAPTURE_SCALE,
      backgroundColor: '#ffffff',
      imageTimeout: IMAGE_TIMEOUT_MS,
      useCORS: true,
      allowTaint: false,
      foreignObjectRendering: true,
      logging: false,
    })
  } catch (cause) {
    if (cause instanceof CoreError) throw cause
    throw failure(CANVAS_UNAVAILABLE_MESSAGE, 'capture_failed', cause)
  }
}

/** The part of a body capture that shows `element`, as a canvas of its own. */
function cropTo(capture: HTMLCanvasElement, element: Element): HTMLCanvasElement {
  const view = element.ownerDocument.defaultView
  const rect = element.getBoundingClientRect()
  const box = cropBox(
    {
      left: rect.left + (view?.scrollX ?? 0),
      top: rect.top + (view?.scrollY ?? 0),
      width: rect.width,
      height: rect.height,
    },
    CAPTURE_SCALE,
    capture.width,
    capture.height,
  )
  const canvas = element.ownerDocument.createElement('canvas')
  canvas.width = box.width
  canvas.height = box.height
  const context = context2d(canvas)
  context.fillStyle = '#ffffff'
  context.fillRect(0, 0, box.width, box.height)
  context.drawImage(capture, box.x, box.y, box.width, box.height, 0, 0, box.width, box.height)
  return canvas
}

/** Each sheet captured alone, the others hidden meanwhile; their display is put back. */
async function captureSheets(
  html2canvas: Html2Canvas,
  doc: Document,
  sheets: HTMLElement[],
): Promise<HTMLCanvasElement[]> {
  const captures: HTMLCanvasElement[] = []
  for (const sheet of sheets) {
    const others = sheets.filter((other) => other !== sheet)
    const restore = others.map(keepStyle)
    try {
      for (const other of others) other.style.setProperty('display', 'none', 'important')
      captures.push(cropTo(await captureBody(html2canvas, doc), sheet))
    } finally {
      for (const put of restore) put()
    }
  }
  return captures
}

interface Captured {
  /** One capture per receipt sheet, or the document's single capture. */
  images: HTMLCanvasElement[]
  sheets: boolean
  firstSheetFormat: string | null
}

async function captureDocument(
  html2canvas: Html2Canvas,
  frame: HTMLIFrameElement,
  doc: Document,
): Promise<Captured> {
  const body = doc.body
  const view = doc.defaultView
  const root = doc.querySelector(ROOT_SELECTOR)
  const host = frame.ownerDocument.defaultView ?? window
  const restoreFrame = keepStyle(frame)
  const restoreBody = keepStyle(body)
  const scroll = { x: view?.scrollX ?? 0, y: view?.scrollY ?? 0 }
  const style = doc.createElement('style')
  style.textContent = CAPTURE_STYLE
  const replaced: InlinedImage[] = []

  try {
    if (root && frame.clientWidth < root.scrollWidth + FRAME_ROOM_PX) {
      frame.style.setProperty('width', `${root.scrollWidth + FRAME_ROOM_PX}px`, 'important')
      await nextFrames(host, 2)
    }
    view?.scrollTo(0, 0)
    ;(doc.head ?? doc.documentElement).appendChild(style)
    body.style.setProperty('background-color', '#ffffff', 'important')
    await inlineImages(doc, replaced)

    const sheets = Array.from(doc.querySelectorAll<HTMLElement>(SHEET_SELECTOR))
    if (sheets.length > 0) {
      return {
        images: await captureSheets(html2canvas, doc, sheets),
        sheets: true,
        firstSheetFormat: sheets[0].getAttribute('data-page-format'),
      }
    }
    const capture = await captureBody(html2canvas, doc)
    return { images: [root ? cropTo(capture, root) : capture], sheets: false, firstSheetFormat: null }
  } finally {
    style.remove()
    restoreBody()
    restoreImages(replaced)
    restoreFrame()
    view?.scrollTo(scroll.x, scroll.y)
  }
}

/** The rows of a canvas worth keeping: its trailing blank space cut off. */
function trimmedRows(canvas: HTMLCanvasElement): number {
  const context = context2d(canvas)
  return keptHeight(canvas.width, canvas.height, (top, count) =>
    context.getImageData(0, top, canvas.width, count).data,
  )
}

/**
 * Builds the PDF of the document shown in `frame` (same origin), as a Blob. Rejects with a
 * CoreError: DOCUMENT_NOT_READY_MESSAGE before the frame has a body, CANVAS_UNAVAILABLE_MESSAGE
 * when the browser cannot draw the capture.
 */
export async function htmlToPdfBlob(
  frame: HTMLIFrameElement,
  fileName: string,
  orientation: PdfOrientation = 'portrait',
): Promise<Blob> {
  const doc = frame.contentDocument
  if (!doc?.body) throw failure(DOCUMENT_NOT_READY_MESSAGE, 'document_not_ready')

  const [{ default: html2canvas }, { jsPDF }] = await Promise.all([import('html2canvas'), import('jspdf')])
  const captured = await captureDocument(html2canvas, frame, doc)

  const format = pageFormatFor(captured.firstSheetFormat)
  const pdf = new jsPDF({ orientation, unit: 'mm', format, compress: true })
  pdf.setProperties({ title: fileName.replace(/\.pdf$/i, '') })
  // jsPDF keeps page sizes in points: A4 comes back as 210.0016 mm. Whole hundredths of a
  // millimetre give the paper's own sizes, and slices of a whole number of rows.
  const pageWidth = Math.round(pdf.internal.pageSize.getWidth() * 100) / 100
  const pageHeight = Math.round(pdf.internal.pageSize.getHeight() * 100) / 100

  if (captured.sheets) {
    captured.images.forEach((image, index) => {
      if (index > 0) pdf.addPage(format, orientation)
      const size = fitOnPage(image.width, image.height, pageWidth, pageHeight)
      pdf.addImage(image, 'PNG', 0, 0, size.width, size.height, undefined, 'FAST')
    })
  } else {
    const image = captured.images[0]
    const rows = trimmedRows(image)
    const layout = sliceLayout(image.width, rows, pageWidth, pageHeight, orientation)
    layout.slices.forEach((slice, index) => {
      const canvas = doc.createElement('canvas')
      canvas.width = image.width
      canvas.height = slice.height
      const context = context2d(canvas)
      context.fillStyle = '#ffffff'
      context.fillRect(0, 0, canvas.width, canvas.height)
      context.drawImage(image, 0, slice.top, image.width, slice.height, 0, 0, image.width, slice.height)
      if (index > 0) pdf.addPage(format, orientation)
      pdf.addImage(canvas, 'PNG', layout.margin, layout.margin, layout.contentWidth, slice.placedHeight, undefined, 'FAST')
    })
  }
  return pdf.output('blob')
}

/** Builds the PDF of the document shown in `frame` and downloads it as `fileName`. */
export async function downloadHtmlAsPdf(
  frame: HTMLIFrameElement,
  fileName: string,
  orientation: PdfOrientation = 'portrait',
): Promise<void> {
  downloadBlob(await htmlToPdfBlob(frame, fileName, orientation), fileName)
}
