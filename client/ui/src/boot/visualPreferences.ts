// Visual preferences of this device, kept by the browser under VISUAL_PREFERENCES_KEY:
// appearance (light unless chosen otherwise, dark, or the system's), and the
// interface scale. The resolved appearance is written on the root element as `data-theme` and
// `color-scheme`; with "system" it follows the platform's dark-mode setting live. The account
// menu changes the appearance (chooseAppearance), which takes effect at once.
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

/** Stops following the platform's dark-mode setting; replaced at each showAppearance. */
let stopFollowingPlatform = () => {}

function showAppearance(root: HTMLElement, appearance: Appearance, darkQuery: MediaQueryList | undefined): void {
  stopFollowingPlatform()
  stopFollowingPlatform = () => {}
  writeAppearance(root, resolveAppearance(appearance, darkQuery?.matches ?? false))
  if (appearance !== 'system' || darkQuery === undefined) return
  const follow = (event: MediaQueryListEvent) => writeAppearance(root, event.matches ? 'dark' : 'light')
  darkQuery.addEventListener('change', follow)
  stopFollowingPlatform = () => darkQuery.removeEventListener('change', follow)
}

export interface VisualEnvironment {
  storage: Pick<Storage, 'getItem'>
  root: HTMLElement
  /** The platform's dark-mode query; absent where the browser has none. */
  darkQuery?: MediaQueryList
  /** The desktop window's side of the scale; absent in a browser. */
  scaleHost?: ScaleHost
}

const browserDarkQuery = () => window.matchMedia?.('(prefers-color-scheme: dark)')

/** Applies the stored preferences; returns the function that stops following the system. */
export function applyVisualPreferences(environment?: VisualEnvironment): () => void {
  const bridge = environment ? null : desktopBridge()
  const { storage, root, darkQuery, scaleHost } = environment ?? {
    storage: window.localStorage,
    root: document.documentElement,
    darkQuery: browserDarkQuery(),
    scaleHost: bridge ? bridgeScaleHost(bridge) : undefined,
  }
  const preferences = readVisualPreferences(storage)
  showAppearance(root, preferences.appearance, darkQuery)
  writeScale(root, 1)
  const scale = scaleHost ? followInterfaceScale(scaleHost, preferences, root) : null
  return () => {
    scale?.stop()
    stopFollowingPlatform()
  }
}

export interface AppearanceEnvironment {
  storage: Pick<Storage, 'getItem' | 'setItem'>
  root: HTMLElement
  darkQuery?: MediaQueryList
}

/** Keeps `appearance` as this device's choice, the other preferences as they were, and shows it. */
export function chooseAppearance(appearance: Appearance, environment?: AppearanceEnvironment): void {
  const { storage, root, darkQuery } = environment ?? {
    storage: window.localStorage,
    root: document.documentElement,
    darkQuery: browserDarkQuery(),
  }
  let stored: Record<string, unknown> = {}
  try {
    const parsed: unknown = JSON.parse(storage.getItem(VISUAL_PREFERENCES_KEY) ?? '{}')
    if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) stored = parsed as Record<string, unknown>
  } catch {
    stored = {}
  }
  try {
    storage.setItem(VISUAL_PREFERENCES_KEY, JSON.stringify({ ...stored, appearance }))
  } catch {
    // A browser that keeps nothing (private window, full storage): the choice lasts this visit.
  }
  showAppearance(root, appearance, darkQuery)
}
