// The page's connectivity, passed on to the core: the browser's "online" and "offline" events
// (and the flag at start) become sync.setOnline, so that the core stops sending while the
// machine has no network and sends what waits as soon as it is back.

export interface ConnectivityTarget {
  addEventListener(type: 'online' | 'offline', listener: () => void): void
}

/** Binds the events once; the answers' failures go to `report`. */
export function bindConnectivity(
  target: ConnectivityTarget,
  initiallyOnline: boolean,
  setOnline: (online: boolean) => Promise<unknown>,
  report: (error: unknown) => void,
): void {
  const tell = (online: boolean) => {
    setOnline(online).catch(report)
  }
  target.addEventListener('online', () => tell(true))
  target.addEventListener('offline', () => tell(false))
  tell(initiallyOnline)
}
