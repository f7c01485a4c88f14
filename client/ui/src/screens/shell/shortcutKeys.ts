// How the search shortcut is written for the user's system: ⌘ K on Apple systems, Ctrl K
// elsewhere. The shortcut itself answers to both keys everywhere (searchDialog.ts).

export interface PlatformHints {
  userAgentData?: { platform?: string }
  platform?: string
  userAgent?: string
}

export function isApplePlatform(hints: PlatformHints = navigator as PlatformHints): boolean {
  const platform = hints.userAgentData?.platform || hints.platform || hints.userAgent || ''
  return /mac|iphone|ipad|ipod/i.test(platform)
}

/** "⌘ K" or "Ctrl K". */
export function searchShortcutLabel(hints?: PlatformHints): string {
  return isApplePlatform(hints) ? '⌘\u00a0K' : 'Ctrl\u00a0K'
}
