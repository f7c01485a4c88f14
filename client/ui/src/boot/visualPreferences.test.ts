import { describe, expect, it } from 'vitest'
import {
  DEFAULT_VISUAL_PREFERENCES,
  VISUAL_PREFERENCES_KEY,
  applyVisualPreferences,
  chooseAppearance,
  readVisualPreferences,
} from './visualPreferences'

const storageWith = (value: string | null) => ({
  getItem: (key: string) => (key === VISUAL_PREFERENCES_KEY ? value : null),
})

class FakeDarkQuery extends EventTarget {
  constructor(public matches: boolean) {
    super()
  }
  set(matches: boolean) {
    this.matches = matches
    this.dispatchEvent(Object.assign(new Event('change'), { matches }))
  }
}

describe('readVisualPreferences', () => {
  it.each([
    ['nothing stored', null, DEFAULT_VISUAL_PREFERENCES],
    ['unreadable JSON', '{appearance', DEFAULT_VISUAL_PREFERENCES],
    ['dark', '{"appearance":"dark"}', { ...DEFAULT_VISUAL_PREFERENCES, appearance: 'dark' }],
    [
      'system with a manual scale',
      '{"appearance":"system","scaleMode":"manual","manualScale":1.05}',
      { appearance: 'system', scaleMode: 'manual', manualScale: 1.05 },
    ],
    [
      'invalid fields fall back one by one',
      '{"appearance":"sepia","scaleMode":"zoom","manualScale":"grand"}',
      DEFAULT_VISUAL_PREFERENCES,
    ],
  ])('%s', (_name, stored, expected) => {
    expect(readVisualPreferences(storageWith(stored))).toEqual(expected)
  })
})

describe('applyVisualPreferences', () => {
  function rootAfter(stored: string | null, prefersDark: boolean) {
    const root = document.createElement('html')
    const darkQuery = new FakeDarkQuery(prefersDark)
    const stop = applyVisualPreferences({
      storage: storageWith(stored),
      root,
      darkQuery: darkQuery as unknown as MediaQueryList,
    })
    const seen = () =>
      `${root.dataset.theme} ${root.style.colorScheme} ${root.dataset.density} ${root.dataset.uiScale} ${root.style.getPropertyValue('--vantrel-ui-scale')}`
    return { seen, darkQuery, stop }
  }

  it.each([
    ['the default is light on a dark platform', null, true, 'light light comfortable 100 1'],
    ['system on a light platform', '{"appearance":"system"}', false, 'light light comfortable 100 1'],
    ['light on a dark platform', '{"appearance":"light"}', true, 'light light comfortable 100 1'],
    ['dark', '{"appearance":"dark"}', false, 'dark dark comfortable 100 1'],
    ['system on a dark platform', '{"appearance":"system"}', true, 'dark dark comfortable 100 1'],
    ['a manual scale stays 1 in a browser', '{"scaleMode":"manual","manualScale":0.8}', false, 'light light comfortable 100 1'],
  ])('%s', (_name, stored, prefersDark, expected) => {
    expect(rootAfter(stored, prefersDark).seen()).toBe(expected)
  })

  it('follows the platform live with "system", until stopped', () => {
    const { seen, darkQuery, stop } = rootAfter('{"appearance":"system"}', false)
    darkQuery.set(true)
    const followed = seen()
    stop()
    darkQuery.set(false)
    expect([followed, seen()]).toEqual(['dark dark comfortable 100 1', 'dark dark comfortable 100 1'])
  })

  it('does not follow the platform with a fixed appearance', () => {
    const { seen, darkQuery } = rootAfter('{"appearance":"light"}', false)
    darkQuery.set(true)
    expect(seen()).toBe('light light comfortable 100 1')
  })
})

describe('chooseAppearance', () => {
  function device(stored: string | null, prefersDark: boolean) {
    const values = new Map<string, string>(stored === null ? [] : [[VISUAL_PREFERENCES_KEY, stored]])
    const storage = {
      getItem: (key: string) => values.get(key) ?? null,
      setItem: (key: string, value: string) => void values.set(key, value),
    }
    const root = document.createElement('html')
    const darkQuery = new FakeDarkQuery(prefersDark)
    const environment = { storage, root, darkQuery: darkQuery as unknown as MediaQueryList }
    return { environment, darkQuery, theme: () => root.dataset.theme, kept: () => readVisualPreferences(storage), values }
  }

  it('shows the choice at once and keeps it with the other preferences', () => {
    const { environment, theme, kept, values } = device('{"scaleMode":"manual","manualScale":1.05,"extra":1}', false)
    applyVisualPreferences(environment)
    const before = theme()
    chooseAppearance('dark', environment)
    expect({ before, after: theme(), kept: kept(), raw: JSON.parse(values.get(VISUAL_PREFERENCES_KEY)!) }).toEqual({
      before: 'light',
      after: 'dark',
      kept: { appearance: 'dark', scaleMode: 'manual', manualScale: 1.05 },
      raw: { appearance: 'dark', scaleMode: 'manual', manualScale: 1.05, extra: 1 },
    })
  })

  it('follows the platform only while "system" is the choice', () => {
    const { environment, darkQuery, theme } = device('{"appearance":"system"}', false)
    applyVisualPreferences(environment)
    darkQuery.set(true)
    const followed = theme()
    chooseAppearance('light', environment)
    darkQuery.set(false)
    darkQuery.set(true)
    const fixed = theme()
    chooseAppearance('system', environment)
    const system = theme()
    darkQuery.set(false)
    expect([followed, fixed, system, theme()]).toEqual(['dark', 'light', 'dark', 'light'])
  })

  it('starts afresh from unreadable stored preferences', () => {
    const { environment, kept } = device('[1, 2', false)
    chooseAppearance('dark', environment)
    expect(kept()).toEqual({ ...DEFAULT_VISUAL_PREFERENCES, appearance: 'dark' })
  })
})
