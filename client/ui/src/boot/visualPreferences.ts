// Visual preferences of this device, kept by the browser under VISUAL_PREFERENCES_KEY:
// appearance (light, dark, or the system's), and the interface scale. The resolved appearance
// is written on the root element as `data-theme` and `color-scheme`; with "system" it follows
// the platform's dark-mode setting live.
//
// The interface scale is a desktop-window setting (interfaceScale.ts): in a browser it stays 1
// (the browser's own zoom is there for that), with the comfortable density at 100 %.

import { desktopBridge } from './desktopHost'
import { type ScaleHost, bridgeScaleHost, followInterfaceScale, writeScale } from './interfaceScale'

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

export interface VisualEnvironment {
  storage: Pick<Storage, 'getItem'>
  root: HTMLElement
  /** The platform's dark-mode query; absent where the browser has none. */
  darkQuery?: MediaQueryList
  /** The desktop window's side of the scale; absent in a browser. */
  scaleHost?: ScaleHost
}

/** Applies the stored preferences; returns the function that stops following the system. */
export function applyVisualPreferences(environment?: VisualEnvironment): () => void {
  const bridge = environment ? null : desktopBridge()
  const { storage, root, darkQuery, scaleHost } = environment ?? {
    storage: window.localStorage,
    root: document.documentElement,
    darkQuery: window.matchMedia?.('(prefers-color-scheme: dark)'),
    scaleHost: bridge ? bridgeScaleHost(bridge) : undefined,
  }
  const preferences = readVisualPreferences(storage)
  writeAppearance(root, resolveAppearance(preferences.appearance, darkQuery?.matches ?? false))
  writeScale(root, 1)
  const scale = scaleHost ? followInterfaceScale(scaleHost, preferences, root) : null
  const follow = (event: MediaQueryListEvent) => writeAppearance(root, event.matches ? 'dark' : 'light')
  const followsSystem = preferences.appearance === 'system' && darkQuery !== undefined
  if (followsSystem) darkQuery.addEventListener('change', follow)
  return () => {
    scale?.stop()
    if (followsSystem) darkQuery.removeEventListener('change', follow)
  }
}
