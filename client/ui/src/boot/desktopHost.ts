// The desktop window announces itself by putting its bridge object on the page before any
// script runs; in a plain browser there is none. What the bridge offers (host commands, window
// size and zoom) is the window's business; boot only needs to know whether it is there.

export const DESKTOP_BRIDGE_PROPERTY = 'vantrelDesktop'

export function isInDesktopHost(target: object = window): boolean {
  const bridge = (target as Record<string, unknown>)[DESKTOP_BRIDGE_PROPERTY]
  return typeof bridge === 'object' && bridge !== null
}
