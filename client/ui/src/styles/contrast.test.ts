// @vitest-environment node
// Text colours of base.css against their backgrounds, in the light and the dark theme: every
// pair reads at 4.5:1 or more (the contrast ratio of relative luminances, as accessibility
// checkers compute it). The badges are read from their own rules, so that a rule pointing at
// another colour is checked too.
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { describe, expect, it } from 'vitest'

const css = readFileSync(resolve(import.meta.dirname, 'base.css'), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '')

function block(selector: string): string {
  const start = css.indexOf(`${selector} {`)
  if (start < 0) throw new Error(`no rule ${selector}`)
  return css.slice(start, css.indexOf('}', start))
}

function declarations(body: string): Map<string, string> {
  return new Map([...body.matchAll(/([\w-]+)\s*:\s*([^;{}]+);/g)].map(([, name, value]) => [name!, value!.trim()]))
}

const light = declarations(block(':root'))
const dark = new Map([...light, ...declarations(block(":root[data-theme='dark']"))])

function colour(value: string, theme: Map<string, string>): string {
  const reference = /^var\((--[\w-]+)\)$/.exec(value)
  if (reference) return colour(theme.get(reference[1]!) ?? 'undefined', theme)
  if (!/^#[0-9a-f]{6}$/i.test(value)) throw new Error(`not a six-digit colour: ${value}`)
  return value
}

function luminance(hex: string): number {
  const [red, green, blue] = [1, 3, 5].map((at) => {
    const channel = parseInt(hex.slice(at, at + 2), 16) / 255
    return channel <= 0.04045 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4
  })
  return 0.2126 * red! + 0.7152 * green! + 0.0722 * blue!
}

function ratio(foreground: string, background: string): number {
  const [lighter, darker] = [luminance(foreground), luminance(background)].sort((a, b) => b - a)
  return (lighter! + 0.05) / (darker! + 0.05)
}

const themes = [
  ['light', light],
  ['dark', dark],
] as const

describe('contrast of the interface colours', () => {
  it.each(themes)('status badges, %s theme', (_name, theme) => {
    const weak = ['', '--success', '--warning', '--danger', '--info'].flatMap((tone) => {
      const rule = declarations(block(`.status-badge${tone}`))
      const base = declarations(block('.status-badge'))
      const foreground = colour(rule.get('color') ?? base.get('color')!, theme)
      const background = colour(rule.get('background') ?? base.get('background')!, theme)
      const measured = ratio(foreground, background)
      return measured < 4.5 ? [`status-badge${tone}: ${measured.toFixed(2)}`] : []
    })
    expect(weak).toEqual([])
  })

  it.each(themes)('text on the surfaces, buttons and tones, %s theme', (_name, theme) => {
    const pairs = [
      ['--text', '--background'],
      ['--text', '--surface'],
      ['--text-muted', '--background'],
      ['--text-muted', '--surface'],
      ['--text-muted', '--surface-muted'],
      ['--accent', '--surface'],
      ['--accent', '--accent-soft'],
      ['--accent-contrast', '--accent'],
      ['--danger', '--danger-soft'],
      ['--danger-contrast', '--danger'],
      ...['coral', 'blue', 'purple', 'green', 'amber'].map((tone) => [`--tone-${tone}-fg`, `--tone-${tone}-bg`]),
    ]
    const weak = pairs.flatMap(([foreground, background]) => {
      const measured = ratio(colour(`var(${foreground})`, theme), colour(`var(${background})`, theme))
      return measured < 4.5 ? [`${foreground} on ${background}: ${measured.toFixed(2)}`] : []
    })
    expect(weak).toEqual([])
  })
})
