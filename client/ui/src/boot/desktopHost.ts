// The desktop window announces itself by putting its bridge object on the page before any
// script runs; in a plain browser there is none. The bridge carries the host's commands, each
// answering a promise that resolves with the command's answer or rejects with the host's
// error text:
//   open_external_url  {url}    opens an https:// link in the user's browser
//   mark_hosted_ready  {url}    the hosted copy's offline cache is ready (url: this page)
//   window_metrics     {}       → {width, height, scaleFactor}: inner size in device pixels
//   set_zoom           {zoom}   the web view's zoom (1 = 100 %)
//   restart            {}       starts the program again
// The bridge also carries the hosted interface's address as the program is configured with
// (empty when none), and, when the window shows the hosted copy (another origin than the
// program's), where the program's local API is and its launch secret.

export const DESKTOP_BRIDGE_PROPERTY = 'vantrelDesktop'

/**
 * The host name of the program's own origin: the copy embedded in the program is served there,
 * so a page on it never registers the offline shell cache (the program's own files need none).
 */
export const EMBEDDED_COPY_HOST_NAME = '127.0.0.1'

export interface LocalApiAccess {
  /** "http://127.0.0.1:<port>", without a trailing slash. */
  address: string
  secret: string
}

export interface WindowMetrics {
  width: number
  height: number
  scaleFactor: number
}

export interface DesktopBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>
  hostedAddress?: string
  localApi?: LocalApiAccess
}

export function desktopBridge(target: object = window): DesktopBridge | null {
  const bridge = (target as Record<string, unknown>)[DESKTOP_BRIDGE_PROPERTY]
  if (typeof bridge !== 'object' || bridge === null) return null
  return typeof (bridge as DesktopBridge).invoke === 'function' ? (bridge as DesktopBridge) : null
}

export function isInDesktopHost(target: object = window): boolean {
  return desktopBridge(target) !== null
}

/** Whether this page is the copy the program serves itself (not a hosted copy). */
export function isEmbeddedCopy(location: Pick<Location, 'hostname'> = window.location): boolean {
  return location.hostname === EMBEDDED_COPY_HOST_NAME
}

/** The local API of a hosted copy shown in the desktop window; null on the program's origin. */
export function remoteLocalApi(target: object = window): LocalApiAccess | null {
  const access = desktopBridge(target)?.localApi
  if (!access || typeof access.address !== 'string' || typeof access.secret !== 'string') return null
  return access
}

/** Whether the bridge's answer is a usable set of window metrics. */
export function isWindowMetrics(value: unknown): value is WindowMetrics {
  if (typeof value !== 'object' || value === null) return false
  const { width, height, scaleFactor } = value as Record<string, unknown>
  return [width, height, scaleFactor].every((n) => typeof n === 'number' && Number.isFinite(n) && n > 0)
}
