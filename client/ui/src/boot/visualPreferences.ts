// Visual preferences of this device, kept by the browser under VISUAL_PREFERENCES_KEY:
// appearance (light, dark, or the system's), and the interface scale. The resolved appearance
// is written on the root element as `data-theme` and `color-scheme`; with "system" it follows
// the platform's dark-mode setting live.
//
// The interface scale is a desktop-window setting: in a browser it stays 1 (the browser's own
// zoom is there for that), so the root always gets the comfortable density at 100 %.

export const VISUAL_PREFERENCES_KEY = 'tembra-vantrel.visual-preferences.v1'

export type Appearance = 'system' | 'light' | 'dark'

export interface VisualPreferences {
  appearance: Appearance
  scaleMode: 'auto' | 'manual'
  manualScale: number
}

export const DEFAULT_VISUAL_PREFERENCES: VisualPreferences = {
  appearance: 'light',
  scaleMode: 'auto',
  manualScale: 0.95,
}

/** Stored preferences, each invalid or missing field falling back to its default. */
export function readVisualPreferences(storage: Pick<Storage, 'getItem'>): VisualPreferences {
  let stored: Record<string, unknown> = {}
  try {
    const parsed: unknown = JSON.parse(storage.getItem(VISUAL_PREFERENCES_KEY) ?? '{}')
    if (typeof parsed === 'object' && parsed !== null) stored = parsed as Record<string, unknown>
  } catch {
    stored = {}
  }
  const appearance = ['system', 'light', 'dark'].includes(stored.appearance as string)
    ? (stored.appearance as Appearance)
    : DEFAULT_VISUAL_PREFERENCES.appearance
  const scaleMode = stored.scaleMode === 'manual' ? 'manual' : DEFAULT_VISUAL_PREFERENCES.scaleMode
  const manualScale =
    typeof stored.manualScale === 'number' && Number.isFinite(stored.manualScale)
      ? stored.manualScale
      : DEFAULT_VISUAL_PREFERENCES.manualScale
  return { appearance, scaleMode, manualScale }
}

export function resolveAppearance(appearance: Appearance, prefersDark: boolean): 'light' | 'dark' {
  if (appearance === 'system') return prefersDark ? 'dark' : 'light'
  return appearance
}

function writeAppearance(root: HTMLElement, theme: 'light' | 'dark'): void {
  root.dataset.theme = theme
  root.style.colorScheme = theme
}

function writeBrowserScale(root: HTMLElement): void {
  root.dataset.density = 'comfortable'
  root.dataset.uiScale = '100'
  root.style.setProperty('--vantrel-ui-scale', '1')
}

export interface VisualEnvironment {
  storage: Pick<Storage, 'getItem'>
  root: HTMLElement
  /** The platform's dark-mode query; absent where the browser has none. */
  darkQuery?: MediaQueryList
}

/** Applies the stored preferences; returns the function that stops following the system. */
export function applyVisualPreferences(environment?: VisualEnvironment): () => void {
  const { storage, root, darkQuery } = environment ?? {
    storage: window.localStorage,
    root: document.documentElement,
    darkQuery: window.matchMedia?.('(prefers-color-scheme: dark)'),
  }
  const preferences = readVisualPreferences(storage)
  writeAppearance(root, resolveAppearance(preferences.appearance, darkQuery?.matches ?? false))
  writeBrowserScale(root)
  if (preferences.appearance !== 'system' || !darkQuery) return () => {}
  const follow = (event: MediaQueryListEvent) => writeAppearance(root, event.matches ? 'dark' : 'light')
  darkQuery.addEventListener('change', follow)
  return () => darkQuery.removeEventListener('change', follow)
}
