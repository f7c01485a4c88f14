// The interface scale inside the desktop window: the window's logical size (its inner size over
// its scale factor) picks a scale in "auto" mode, the stored value is used in "manual" mode,
// and the scale becomes the web view's zoom. A small window (a modest laptop screen) thus
// keeps the dense tables readable without scrolling sideways. In a browser the scale stays 1:
// its own zoom does that job.

import type { DesktopBridge, WindowMetrics } from './desktopHost'
import { isWindowMetrics } from './desktopHost'

export const SCALE_FAILURE =
  'La taille n’a pas pu être appliquée. Une mise à jour de l’application desktop peut être nécessaire.'

/** How long a window must stay the same size before the scale follows it. */
export const RESIZE_CALM_MS = 120

export function autoScale(width: number, height: number): number {
  if (width < 1080 || height < 690) return 0.85
  if (width < 1280 || height < 800) return 0.9
  if (width < 1480 || height < 900) return 0.95
  return 1
}

/** The stored manual scale, within 0.8–1.1 and on a step of 0.05. */
export function manualScale(value: number): number {
  const clamped = Math.min(1.1, Math.max(0.8, value))
  return Math.round(Math.round(clamped / 0.05) * 5) / 100
}

export function scaleFor(
  preferences: { scaleMode: 'auto' | 'manual'; manualScale: number },
  metrics: WindowMetrics,
): number {
  if (preferences.scaleMode === 'manual') return manualScale(preferences.manualScale)
  return autoScale(metrics.width / metrics.scaleFactor, metrics.height / metrics.scaleFactor)
}

export function writeScale(root: HTMLElement, scale: number): void {
  root.dataset.density = scale < 1 ? 'compact' : 'comfortable'
  root.dataset.uiScale = String(Math.round(scale * 100))
  root.style.setProperty('--vantrel-ui-scale', String(scale))
}

/** What the scale needs from the window. */
export interface ScaleHost {
  metrics(): Promise<WindowMetrics>
  setZoom(zoom: number): Promise<void>
}

export function bridgeScaleHost(bridge: DesktopBridge): ScaleHost {
  return {
    async metrics() {
      const answer = await bridge.invoke('window_metrics')
      if (!isWindowMetrics(answer)) throw new Error('window_metrics: réponse inattendue')
      return answer
    },
    async setZoom(zoom) {
      await bridge.invoke('set_zoom', { zoom })
    },
  }
}

/**
 * Applies the scale now and, in "auto" mode, after each resize once the window has been calm
 * for RESIZE_CALM_MS. Applications run one after the other; the zoom is sent only when it
 * changes. Returns the function that stops following the window.
 */
export function followInterfaceScale(
  host: ScaleHost,
  preferences: { scaleMode: 'auto' | 'manual'; manualScale: number },
  root: HTMLElement,
  target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window,
  log: (message: string) => void = (message) => console.warn(message),
): { stop: () => void; settled: () => Promise<void> } {
  let chain = Promise.resolve()
  let zoom: number | null = null
  let timer: ReturnType<typeof setTimeout> | null = null

  const apply = () => {
    chain = chain.then(async () => {
      try {
        const scale = scaleFor(preferences, await host.metrics())
        if (scale !== zoom) {
          await host.setZoom(scale)
          zoom = scale
        }
        writeScale(root, scale)
      } catch {
        log(SCALE_FAILURE)
      }
    })
  }
  const onResize = () => {
    if (timer !== null) clearTimeout(timer)
    timer = setTimeout(() => {
      timer = null
      apply()
    }, RESIZE_CALM_MS)
  }

  apply()
  if (preferences.scaleMode === 'auto') target.addEventListener('resize', onResize)
  return {
    stop: () => {
      if (timer !== null) clearTimeout(timer)
      target.removeEventListener('resize', onResize)
    },
    settled: () => chain,
  }
}
