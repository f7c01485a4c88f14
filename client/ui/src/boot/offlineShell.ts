// The offline shell's registration, at the end of boot: a hosted copy of the interface
// registers /sw.js, which keeps every file of the build so that the interface opens without
// network, and tells the desktop window once that copy is ready. The copy the program serves
// itself never registers: the program is its offline copy.
//
// The browser is then asked to look for a newer build every 15 minutes, when the network
// comes back and when the page is shown again; a new build that installs while this page is
// controlled waits, and the update banner offers it.

import { SYNC_STATE_EVENT } from '../core/events'
import { updateNotice, type UpdateNotice } from '../offline/updateNotice'
import { desktopBridge, isEmbeddedCopy, type DesktopBridge } from './desktopHost'

export const SERVICE_WORKER_URL = '/sw.js'
export const UPDATE_CHECK_INTERVAL_MS = 900_000
export const REGISTRATION_FAILED_MESSAGE = 'Le cache hors connexion de Vantrel n\'a pas pu être initialisé.'
export const HOSTED_READY_FAILED_MESSAGE = 'La disponibilité hors connexion n\'a pas pu être confirmée.'

/** Everything the registration touches, so that tests hand in their own. */
export interface OfflineShellEnvironment {
  window: Pick<Window, 'addEventListener' | 'setInterval'>
  document: Pick<Document, 'readyState' | 'visibilityState' | 'addEventListener'>
  location: Pick<Location, 'protocol' | 'hostname' | 'href' | 'reload'>
  serviceWorker: ServiceWorkerContainer | undefined
  bridge: DesktopBridge | null
  notice: UpdateNotice
  log: (message: string, error: unknown) => void
}

export function shouldRegister(env: Pick<OfflineShellEnvironment, 'serviceWorker' | 'location'>): boolean {
  if (env.serviceWorker === undefined) return false
  if (env.location.protocol !== 'http:' && env.location.protocol !== 'https:') return false
  return !isEmbeddedCopy(env.location)
}

function afterLoad(env: OfflineShellEnvironment, run: () => void): void {
  if (env.document.readyState === 'complete') run()
  else env.window.addEventListener('load', run, { once: true })
}

/** Offers a build that waits now, and any that finishes installing while this page is controlled. */
function watchForWaitingBuild(registration: ServiceWorkerRegistration, env: OfflineShellEnvironment): void {
  const container = env.serviceWorker!
  if (registration.waiting) env.notice.offer(registration.waiting)
  registration.addEventListener('updatefound', () => {
    const installing = registration.installing
    if (!installing) return
    installing.addEventListener('statechange', () => {
      if (installing.state === 'installed' && container.controller) env.notice.offer(installing)
    })
  })
}

function scheduleUpdateChecks(registration: ServiceWorkerRegistration, env: OfflineShellEnvironment): void {
  // A failed check (no network, the server away) is tried again at the next occasion.
  const check = () => {
    registration.update().catch(() => undefined)
  }
  env.window.setInterval(check, UPDATE_CHECK_INTERVAL_MS)
  env.window.addEventListener('online', check)
  env.document.addEventListener('visibilitychange', () => {
    if (env.document.visibilityState === 'visible') check()
  })
}

async function register(env: OfflineShellEnvironment): Promise<void> {
  const container = env.serviceWorker!
  let registration: ServiceWorkerRegistration
  try {
    registration = await container.register(SERVICE_WORKER_URL, { updateViaCache: 'none' })
  } catch (error) {
    env.log(REGISTRATION_FAILED_MESSAGE, error)
    return
  }
  watchForWaitingBuild(registration, env)
  scheduleUpdateChecks(registration, env)

  await container.ready
  if (!env.bridge) return
  try {
    await env.bridge.invoke('mark_hosted_ready', { url: env.location.href })
  } catch (error) {
    env.log(HOSTED_READY_FAILED_MESSAGE, error)
  }
}

/**
 * Registers the worker after the page has loaded, when the page may have one. Resolves once
 * the registration and the hand-off to the desktop window are done (or given up); it never
 * rejects.
 */
export function registerOfflineShell(env: OfflineShellEnvironment): Promise<void> {
  if (!shouldRegister(env)) return Promise.resolve()
  const container = env.serviceWorker!
  // The page reloads into the new build only when it asked for it (the banner's button).
  container.addEventListener('controllerchange', () => {
    if (env.notice.controllerChanged()) env.location.reload()
  })
  env.window.addEventListener(SYNC_STATE_EVENT, (event) => {
    env.notice.syncStateChanged((event as CustomEvent).detail)
  })
  return new Promise((done) => afterLoad(env, () => void register(env).finally(done)))
}

/** The boot's call; the development server has no worker to register. */
export function startOfflineShell(): void {
  if (!import.meta.env.PROD) return
  void registerOfflineShell({
    window,
    document,
    location: window.location,
    serviceWorker: 'serviceWorker' in navigator ? navigator.serviceWorker : undefined,
    bridge: desktopBridge(),
    notice: updateNotice,
    log: (message, error) => console.warn(message, error),
  })
}
