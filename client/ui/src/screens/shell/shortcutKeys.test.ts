import { describe, expect, it } from 'vitest'
import { searchShortcutLabel } from './shortcutKeys'

describe('searchShortcutLabel', () => {
  it.each([
    ['macOS, from the client hints', { userAgentData: { platform: 'macOS' }, platform: '' }, '⌘\u00a0K'],
    ['macOS, from navigator.platform', { platform: 'MacIntel' }, '⌘\u00a0K'],
    ['iPad', { platform: 'iPad' }, '⌘\u00a0K'],
    ['Windows', { userAgentData: { platform: 'Windows' }, platform: 'Win32' }, 'Ctrl\u00a0K'],
    ['Linux', { platform: 'Linux x86_64' }, 'Ctrl\u00a0K'],
    ['nothing known', {}, 'Ctrl\u00a0K'],
    ['only the user agent', { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)' }, '⌘\u00a0K'],
  ])('%s', (_name, hints, label) => {
    expect(searchShortcutLabel(hints)).toBe(label)
  })
})
