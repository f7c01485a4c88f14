// Printing rendered documents.
//
// - A single document lives in its own frame (a bulletin, a receipt): printFrame asks that
//   frame to print itself, so that only the document reaches the printer, with its own page
//   rules. The frame must be same-origin with the page (sandbox "allow-same-origin
//   allow-modals" when sandboxed), as for the PDF download.
// - A batch page (every bulletin of a class) prints the whole page: printBatch marks the root
//   element for the time of the print, and the print stylesheet below then shows only the
//   elements marked data-print-document (and what they hold), flattens the elements around
//   them (the shell's grid and scroll boxes) to plain blocks, hides everything else (the
//   navigation, the top bar, the page's own buttons) and starts each document on a new sheet.

import { CoreError } from '../core/client'
import { css } from '../styles/css'

export const PRINT_DOCUMENT_ATTRIBUTE = 'data-print-document'
export const BATCH_PRINT_CLASS = 'vantrel-print-batch'
export const DOCUMENT_NOT_READY_FOR_PRINT_MESSAGE = 'Le document n’est pas encore prêt à être imprimé.'

const STYLE_ID = 'vantrel-print-batch-style'
// The last document gets no break after it: an engine that honours a forced break at the very
// end would print a blank sheet.
const LAST_ATTRIBUTE = 'data-print-last'

const doc = `[${PRINT_DOCUMENT_ATTRIBUTE}]`
const batch = `html.${BATCH_PRINT_CLASS}`
export const BATCH_PRINT_STYLE = css`@media print {
  ${batch} body :not(${doc}, ${doc} *, :has(${doc})) { display: none !important; }
  ${batch}, ${batch} body, ${batch} body :has(${doc}) {
    display: block !important; position: static !important; float: none !important;
    width: auto !important; max-width: none !important; height: auto !important;
    min-height: 0 !important; max-height: none !important; overflow: visible !important;
    margin: 0 !important; padding: 0 !important; border: 0 !important;
    background: #ffffff !important; box-shadow: none !important; transform: none !important;
  }
  ${batch} ${doc} { break-after: page; page-break-after: always; break-inside: avoid; }
  ${batch} ${doc}[${LAST_ATTRIBUTE}] { break-after: auto; page-break-after: auto; }
}`

/** Prints the document shown in `frame`, and only it. */
export function printFrame(frame: HTMLIFrameElement): void {
  const view = frame.contentWindow
  if (!view || !frame.contentDocument?.body) {
    throw new CoreError({
      message: DOCUMENT_NOT_READY_FOR_PRINT_MESSAGE,
      code: 'document_not_ready',
      status: 0,
      details: null,
    })
  }
  view.focus()
  view.print()
}

function installStyle(document: Document): void {
  if (document.getElementById(STYLE_ID)) return
  const style = document.createElement('style')
  style.id = STYLE_ID
  style.textContent = BATCH_PRINT_STYLE
  document.head.appendChild(style)
}

/**
 * Prints the batch page shown in `view`: its documents only, one after another, each starting
 * a sheet. The page is put back as it was once the print dialog closes ("afterprint").
 */
export function printBatch(view: Window = window): void {
  const document = view.document
  installStyle(document)
  const root = document.documentElement
  const documents = document.querySelectorAll(`[${PRINT_DOCUMENT_ATTRIBUTE}]`)
  const last = documents[documents.length - 1]

  const hadClass = root.hasAttribute('class')
  const restore = () => {
    root.classList.remove(BATCH_PRINT_CLASS)
    if (!hadClass && root.classList.length === 0) root.removeAttribute('class')
    last?.removeAttribute(LAST_ATTRIBUTE)
  }
  root.classList.add(BATCH_PRINT_CLASS)
  last?.setAttribute(LAST_ATTRIBUTE, '')
  view.addEventListener('afterprint', restore, { once: true })
  try {
    view.print()
  } catch (error) {
    view.removeEventListener('afterprint', restore)
    restore()
    throw error
  }
}
