// Downloads: every file the interface hands to the user leaves through here.
//
// - downloadBlob: content the page holds (a PDF made in the page, a text file) becomes a
//   browser download under the given name.
// - downloadFile: a file the core built, served by the local API at "/local/files/<id>" (the
//   address the core hands back) with its name in Content-Disposition. On the program's own origin a hidden link does it: the
//   request carries the secret cookie and the browser streams the file to disk. A hosted copy
//   shown in the desktop window is on another origin, where a link's `download` attribute is
//   ignored (a failed answer would replace the page) and no header can be set: there the file
//   is fetched with the secret header, as core.call does, and handed to downloadBlob.
//
// Inside the desktop window the host saves downloads to the user's Downloads folder and tells
// the page through the core's event stream ("download-finished" {fileName, path},
// "download-failed" {fileName, message}); these become toasts. The listener is put in place by
// the first download, since only a download started here can finish or fail.

import { type LocalApiAccess, remoteLocalApi } from '../boot/desktopHost'
import { CORE_UNREACHABLE_MESSAGE, CoreError, unexpectedReplyMessage } from '../core/client'
import { DOWNLOAD_FAILED_EVENT, DOWNLOAD_FINISHED_EVENT } from '../core/events'
import { type ToastInput, notify } from '../feedback/feedback'

/** How long an object URL outlives the click that started its download. */
export const OBJECT_URL_LIFETIME_MS = 1_000

export const DOWNLOAD_FINISHED_TITLE = 'Téléchargement terminé'
export const DOWNLOAD_FAILED_TITLE = 'Téléchargement impossible'

/** Makes a hidden link to `href` that downloads as `fileName`, clicks it and takes it away. */
function clickHiddenLink(href: string, fileName: string): void {
  const link = document.createElement('a')
  link.href = href
  link.download = fileName
  link.rel = 'noopener'
  link.style.display = 'none'
  document.body.appendChild(link)
  try {
    link.click()
  } finally {
    link.remove()
  }
}

/** Starts the browser download of `content` under `fileName`. */
export function downloadBlob(content: Blob, fileName: string): void {
  ensureDownloadNotices()
  const url = URL.createObjectURL(content)
  try {
    clickHiddenLink(url, fileName)
  } finally {
    // The browser reads the content after the click returns: the URL must live a little longer.
    setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS)
  }
}

export interface DownloadFileOptions {
  /** The local API of a hosted copy; by default the one the desktop bridge gives, if any. */
  access?: LocalApiAccess | null
  /** Defaults to the global fetch, looked up at call time. */
  fetch?: typeof fetch
}

/** Where to ask for a file the local API serves at `path`: on the local API's own origin. */
export function fileAddress(path: string, access: LocalApiAccess | null): string {
  return access && path.startsWith('/') ? `${access.address}${path}` : path
}

async function failureFromAnswer(response: Response): Promise<CoreError> {
  let body: unknown
  try {
    body = JSON.parse(await response.text())
  } catch {
    body = null
  }
  const error =
    typeof body === 'object' && body !== null ? (body as Record<string, unknown>).error : null
  const fields = typeof error === 'object' && error !== null ? (error as Record<string, unknown>) : {}
  return new CoreError({
    message:
      typeof fields.message === 'string' && fields.message !== ''
        ? fields.message
        : unexpectedReplyMessage(response.status),
    code: typeof fields.code === 'string' ? fields.code : 'unexpected_reply',
    status: 0,
    details: null,
  })
}

/**
 * Downloads the file the local API serves at `url` ("/local/files/<id>") as `fileName`.
 * Resolves once the download is handed to the browser; a hosted copy's failed fetch rejects
 * with a CoreError carrying the local API's message.
 */
export async function downloadFile(
  url: string,
  fileName: string,
  options: DownloadFileOptions = {},
): Promise<void> {
  const access = options.access === undefined ? remoteLocalApi() : options.access
  const address = fileAddress(url, access)
  if (!access) {
    ensureDownloadNotices()
    clickHiddenLink(address, fileName)
    return
  }

  const send = options.fetch ?? ((input, init) => globalThis.fetch(input, init))
  let response: Response
  try {
    response = await send(address, {
      method: 'GET',
      credentials: 'omit',
      headers: { 'X-Vantrel-Secret': access.secret },
    })
  } catch (cause) {
    throw new CoreError({
      message: CORE_UNREACHABLE_MESSAGE,
      code: 'unreachable',
      status: 0,
      details: cause instanceof Error ? cause.message : null,
    })
  }
  if (!response.ok) throw await failureFromAnswer(response)
  downloadBlob(await response.blob(), fileName)
}

/** The toast for one of the desktop window's download events; null for anything else. */
export function downloadNotice(name: string, detail: unknown): ToastInput | null {
  const fields = typeof detail === 'object' && detail !== null ? (detail as Record<string, unknown>) : {}
  const text = (value: unknown) => (typeof value === 'string' ? value : '')
  if (name === DOWNLOAD_FINISHED_EVENT) {
    const where = text(fields.path) || text(fields.fileName)
    return { title: DOWNLOAD_FINISHED_TITLE, message: `Fichier enregistré\u00a0: ${where}`, tone: 'success' }
  }
  if (name === DOWNLOAD_FAILED_EVENT) {
    const fileName = text(fields.fileName)
    const reason = text(fields.message) || 'Le fichier n’a pas pu être enregistré.'
    return {
      title: DOWNLOAD_FAILED_TITLE,
      message: fileName ? `${fileName}\u00a0: ${reason}` : reason,
      tone: 'error',
    }
  }
  return null
}

/** Shows the desktop window's download events as toasts; returns the function that stops. */
export function listenToDownloadEvents(
  target: EventTarget = window,
  show: (toast: ToastInput) => unknown = notify,
): () => void {
  const names = [DOWNLOAD_FINISHED_EVENT, DOWNLOAD_FAILED_EVENT]
  const onEvent = (event: Event) => {
    const toast = downloadNotice(event.type, (event as CustomEvent).detail)
    if (toast) show(toast)
  }
  for (const name of names) target.addEventListener(name, onEvent)
  return () => {
    for (const name of names) target.removeEventListener(name, onEvent)
  }
}

let noticesInstalled = false

function ensureDownloadNotices(): void {
  if (noticesInstalled || typeof window === 'undefined') return
  noticesInstalled = true
  listenToDownloadEvents(window)
}
