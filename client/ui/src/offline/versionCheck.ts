// The version check of the About screen: the published /version.json read past every cache
// (the unique `diagnostic` parameter defeats any cache on the way, `no-store` the browser's
// own), compared with the version this page runs.

export const BUILD_ID_MISSING = 'Non renseigné'
export const BUILD_ID_UNREADABLE = 'Disponible après connexion'
export const EMBEDDED_COPY_MESSAGE =
  'Cette installation est utilisée hors connexion. Reconnectez-vous puis relancez Vantrel pour charger l’interface à jour.'
export const UNIDENTIFIED_VERSION_MESSAGE = 'La version publiée n’a pas pu être identifiée.'

/** The manifest as read: its fields (null when absent), or the HTTP status of a failed read (0 without an answer). */
export type ManifestRead =
  | { ok: true; version: string | null; buildId: string | null }
  | { ok: false; status: number }

export interface VersionCheckOutcome {
  message: string
  /** The page runs the published version. */
  current: boolean
}

function textField(body: unknown, name: string): string | null {
  if (typeof body !== 'object' || body === null) return null
  const value = (body as Record<string, unknown>)[name]
  return typeof value === 'string' && value !== '' ? value : null
}

export async function readVersionManifest(
  fetcher: typeof fetch = (input, init) => globalThis.fetch(input, init),
  now: () => number = Date.now,
): Promise<ManifestRead> {
  let response: Response
  try {
    response = await fetcher(`/version.json?diagnostic=${now()}`, { cache: 'no-store' })
  } catch {
    return { ok: false, status: 0 }
  }
  if (!response.ok) return { ok: false, status: response.status }
  let body: unknown
  try {
    body = await response.json()
  } catch {
    body = null
  }
  return { ok: true, version: textField(body, 'version'), buildId: textField(body, 'buildId') }
}

export function versionCheckOutcome(read: ManifestRead, clientVersion: string): VersionCheckOutcome {
  if (!read.ok) return { message: `Version indisponible (${read.status}).`, current: false }
  if (read.version === null) return { message: UNIDENTIFIED_VERSION_MESSAGE, current: false }
  if (read.version === clientVersion) return { message: `La version ${clientVersion} est à jour.`, current: true }
  return {
    message: `La version ${read.version} est disponible. Fermez puis rouvrez Vantrel pour la charger.`,
    current: false,
  }
}

/** Asks the browser to look for a newer build of the offline shell, when the page has one. */
export async function lookForNewBuild(container: ServiceWorkerContainer | undefined): Promise<void> {
  try {
    const registration = await container?.getRegistration()
    await registration?.update()
  } catch {
    // No network or no worker: the manifest read that follows says what can be said.
  }
}
