// Inside the desktop window, the interface may be served by the school's hosted copy rather
// than the one embedded in the program (the hosted copy is updated without reinstalling).
// The hosted address is a deployment value of the program, which the window's bridge passes
// on; empty, or outside the desktop window, nothing happens.

export type HostedRedirect =
  | { kind: 'stay'; log?: string }
  | { kind: 'go'; address: string }
  | { kind: 'go-when-online'; address: string }

export const INVALID_HOSTED_URL = "L'URL de l'interface Vantrel hébergée est invalide."
export const HOSTED_URL_NOT_HTTPS = "L'interface Vantrel hébergée doit utiliser HTTPS."

// Plain HTTP is accepted for the machine itself only.
const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]', '::1'])

/** What boot does with the hosted address, given where the page runs. */
export function hostedRedirect(
  hostedAddress: string,
  page: { origin: string; inDesktopHost: boolean; online: boolean },
): HostedRedirect {
  const configured = hostedAddress.trim()
  if (configured === '' || !page.inDesktopHost) return { kind: 'stay' }
  let url: URL
  try {
    url = new URL(configured)
  } catch {
    return { kind: 'stay', log: INVALID_HOSTED_URL }
  }
  const secure = url.protocol === 'https:' || (url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname))
  if (!secure) return { kind: 'stay', log: HOSTED_URL_NOT_HTTPS }
  if (url.origin === page.origin) return { kind: 'stay' }
  return page.online ? { kind: 'go', address: url.href } : { kind: 'go-when-online', address: url.href }
}

/**
 * Applies the rule to this page. Answers false when the page is being replaced and boot must
 * stop; when offline, the replacement waits for the next "online" event while the embedded
 * copy boots.
 */
export function applyHostedRedirect(
  hostedAddress: string,
  inDesktopHost: boolean,
  target: Pick<Window, 'location' | 'addEventListener'> & { navigator: { onLine: boolean } } = window,
  log: (message: string) => void = (message) => console.warn(message),
): boolean {
  const decision = hostedRedirect(hostedAddress, {
    origin: target.location.origin,
    inDesktopHost,
    online: target.navigator.onLine,
  })
  switch (decision.kind) {
    case 'stay':
      if (decision.log) log(decision.log)
      return true
    case 'go':
      target.location.replace(decision.address)
      return false
    case 'go-when-online':
      target.addEventListener('online', () => target.location.replace(decision.address), { once: true })
      return true
  }
}
