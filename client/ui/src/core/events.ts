// The core's notifications, passed on as window events. One EventSource on /local/events;
// each server-sent event named in CORE_EVENT_NAMES is re-dispatched
// on the window as a CustomEvent of the same name whose detail is the event's parsed data, so
// that screens listen to plain window events and never to the stream itself.
//
// A browser retries a dropped stream by itself, but gives up for good when the server answers
// with an error status; then the source is closed and a new one is opened after a delay that
// doubles up to a ceiling, and is reset by the next successful opening.

import { type LocalApiAccess, remoteLocalApi } from '../boot/desktopHost'

export const SYNC_STATE_EVENT = 'vantrel-sync-state'
export const DATA_CHANGED_EVENT = 'vantrel:data-changed'
// The desktop window saved a download to the Downloads folder ({fileName, path}), or could not
// ({fileName, message}).
export const DOWNLOAD_FINISHED_EVENT = 'download-finished'
export const DOWNLOAD_FAILED_EVENT = 'download-failed'
// A pupils' import is under way: {done, total} rows created or refused so far.
export const STUDENT_IMPORT_PROGRESS_EVENT = 'vantrel:student-import-progress'
export const CORE_EVENT_NAMES = [
  SYNC_STATE_EVENT,
  DATA_CHANGED_EVENT,
  DOWNLOAD_FINISHED_EVENT,
  DOWNLOAD_FAILED_EVENT,
  STUDENT_IMPORT_PROGRESS_EVENT,
] as const

/** The part of EventSource this module uses, so that tests can hand in their own. */
export interface EventSourceLike {
  readonly readyState: number
  onopen: ((event: Event) => unknown) | null
  onerror: ((event: Event) => unknown) | null
  addEventListener(type: string, listener: (event: MessageEvent) => void): void
  close(): void
}

export interface CoreEventsOptions {
  url?: string
  /** Where the events are re-dispatched; the window by default. */
  target?: EventTarget
  createSource?: (url: string) => EventSourceLike
  retryDelayMs?: number
  maxRetryDelayMs?: number
}

const CLOSED = 2

function parseData(data: unknown): unknown {
  if (typeof data !== 'string') return data
  try {
    return JSON.parse(data)
  } catch {
    return data
  }
}

/**
 * The stream's address: same-origin with the secret cookie, or, for a hosted copy in the
 * desktop window, the local API's with the secret in the address (an EventSource cannot send
 * headers).
 */
export function eventsAddress(access: LocalApiAccess | null): string {
  if (!access) return '/local/events'
  return `${access.address}/local/events?cle=${encodeURIComponent(access.secret)}`
}

/** Opens the stream and returns the function that closes it for good. */
export function connectCoreEvents(options: CoreEventsOptions = {}): () => void {
  const access = remoteLocalApi()
  const url = options.url ?? eventsAddress(access)
  const target = options.target ?? window
  const createSource =
    options.createSource ??
    ((address: string) => new EventSource(address, { withCredentials: access === null }))
  const firstDelay = options.retryDelayMs ?? 2_000
  const maxDelay = options.maxRetryDelayMs ?? 30_000

  let source: EventSourceLike | null = null
  let timer: ReturnType<typeof setTimeout> | null = null
  let delay = firstDelay
  let stopped = false

  const open = () => {
    timer = null
    if (stopped) return
    const current = createSource(url)
    source = current
    for (const name of CORE_EVENT_NAMES) {
      current.addEventListener(name, (event) => {
        target.dispatchEvent(new CustomEvent(name, { detail: parseData(event.data) }))
      })
    }
    current.onopen = () => {
      delay = firstDelay
    }
    current.onerror = () => {
      if (stopped || current !== source || current.readyState !== CLOSED) return
      current.close()
      source = null
      timer = setTimeout(open, delay)
      delay = Math.min(delay * 2, maxDelay)
    }
  }

  open()
  return () => {
    stopped = true
    if (timer !== null) clearTimeout(timer)
    source?.close()
    source = null
  }
}
