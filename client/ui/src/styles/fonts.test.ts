// @vitest-environment node
// The shipped fonts draw the letters of Beninese names in every weight the interface uses: some
// face of the interface's font stack covers each letter in its unicode-range and its file maps
// it. A letter no face draws is drawn from whatever font the system has, out of place in a name.
import { readFileSync } from 'node:fs'
import { dirname, resolve } from 'node:path'
import { describe, expect, it } from 'vitest'
import { fontFaces, fontStack, mappedCodePoints } from './fontCoverage'

const fontsCss = resolve(import.meta.dirname, '../../../assets/fonts/source-sans-3.css')
const baseCss = readFileSync(resolve(import.meta.dirname, 'base.css'), 'utf8')

const faces = fontFaces(readFileSync(fontsCss, 'utf8'))
const stack = fontStack(/:root\s*\{[^}]*?font-family:\s*([^;]+);/.exec(baseCss)![1]!)
const mapped = new Map(faces.map((face) => [face.file, mappedCodePoints(readFileSync(resolve(dirname(fontsCss), face.file)))]))

/** The family of the stack whose face draws `letter` at `weight`; '' when the system's would. */
function drawnBy(letter: string, weight: number): string {
  const code = letter.codePointAt(0)!
  for (const family of stack) {
    const drawing = faces.find(
      (face) =>
        face.family === family &&
        face.weight === weight &&
        face.ranges.some(([first, last]) => code >= first && code <= last) &&
        mapped.get(face.file)!.has(code),
    )
    if (drawing) return family
  }
  return ''
}

describe('the interface fonts', () => {
  it.each([400, 600, 700])('draw the Beninese letters and French in weight %i', (weight) => {
    const letters = [...'ƉɖẸẹƐɛƆɔỌọéèêëçàâîïôûùœÉÈÇŒ\u0300\u0301\u0323']
    const undrawn = letters.filter((letter) => drawnBy(letter, weight) === '')
    expect(undrawn).toEqual([])
  })

  it('reads a font file’s own map, not only the ranges the style sheet claims', () => {
    // Source Sans 3's extended-Latin subset claims U+0100-02BA but has no African D.
    const extended = faces.find((face) => face.family === 'Source Sans 3' && face.file.includes('latin-ext'))!
    expect([mapped.get(extended.file)!.has(0x0189), mapped.get(extended.file)!.has(0x0254)]).toEqual([false, true])
  })
})
