// Reads what the shipped fonts can draw: the @font-face rules of a style sheet (family, weight,
// file, unicode-range) and the characters a WOFF2 file maps in its cmap table. Used by the tests
// that check the interface's font stack draws the letters of the names it shows, without
// falling back to whatever font the system has.

import { brotliDecompressSync } from 'node:zlib'

export interface FontFace {
  family: string
  weight: number
  file: string
  /** Inclusive [first, last] code point ranges; everything when the rule gives none. */
  ranges: [number, number][]
}

const descriptor = (body: string, name: string): string | undefined =>
  new RegExp(`(?:^|[;{\\s])${name}\\s*:\\s*([^;]+);`).exec(body)?.[1]?.trim()

function unicodeRanges(text: string | undefined): [number, number][] {
  if (text === undefined) return [[0, 0x10ffff]]
  return text.split(',').map((part) => {
    const [first, last = first] = part.trim().replace(/^U\+/i, '').split('-')
    return [parseInt(first!, 16), parseInt(last!, 16)]
  })
}

/** The @font-face rules of a style sheet, in the order they are declared. */
export function fontFaces(css: string): FontFace[] {
  return [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, body]) => ({
    family: descriptor(body!, 'font-family')!.replace(/['"]/g, ''),
    weight: Number(descriptor(body!, 'font-weight') ?? 400),
    file: /url\(['"]?([^'")]+)['"]?\)/.exec(descriptor(body!, 'src') ?? '')![1]!,
    ranges: unicodeRanges(descriptor(body!, 'unicode-range')),
  }))
}

/** The families of a `font-family` declaration, quotes removed. */
export function fontStack(declaration: string): string[] {
  return declaration.split(',').map((family) => family.trim().replace(/['"]/g, ''))
}

// --- WOFF2: the table directory, then one Brotli stream holding every table end to end.

const KNOWN_TAGS = ['cmap', 'head', 'hhea', 'hmtx', 'maxp', 'name', 'OS/2', 'post', 'cvt ', 'fpgm', 'glyf', 'loca']

function readBase128(bytes: Uint8Array, at: { offset: number }): number {
  let value = 0
  for (let index = 0; index < 5; index++) {
    const byte = bytes[at.offset++]!
    value = value * 128 + (byte & 0x7f)
    if ((byte & 0x80) === 0) return value
  }
  throw new Error('UIntBase128 longer than five bytes')
}

/** The cmap table of a WOFF2 file (a single font, not a collection). */
function woff2Cmap(file: Uint8Array): DataView {
  const header = new DataView(file.buffer, file.byteOffset, file.byteLength)
  if (header.getUint32(0) !== 0x774f4632) throw new Error('not a WOFF2 file')
  const tableCount = header.getUint16(12)
  const compressedSize = header.getUint32(20)
  const at = { offset: 48 }
  let start = 0
  let cmap: { start: number; length: number } | null = null
  for (let index = 0; index < tableCount; index++) {
    const flags = file[at.offset++]!
    let tag = KNOWN_TAGS[flags & 0x3f] ?? `#${flags & 0x3f}`
    if ((flags & 0x3f) === 0x3f) {
      tag = String.fromCharCode(...file.subarray(at.offset, at.offset + 4))
      at.offset += 4
    }
    const transform = flags >> 6
    let length = readBase128(file, at)
    const transformed = tag === 'glyf' || tag === 'loca' ? transform === 0 : transform !== 0
    if (transformed) length = readBase128(file, at)
    if (tag === 'cmap') cmap = { start, length }
    start += length
  }
  if (cmap === null) throw new Error('no cmap table')
  const tables = brotliDecompressSync(file.subarray(at.offset, at.offset + compressedSize))
  return new DataView(tables.buffer, tables.byteOffset + cmap.start, cmap.length)
}

/** The code points a WOFF2 file maps to a glyph, from its Unicode cmap subtables. */
export function mappedCodePoints(file: Uint8Array): Set<number> {
  const cmap = woff2Cmap(file)
  const mapped = new Set<number>()
  const subtables = cmap.getUint16(2)
  for (let index = 0; index < subtables; index++) {
    const platform = cmap.getUint16(4 + index * 8)
    const encoding = cmap.getUint16(6 + index * 8)
    if (!(platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10)))) continue
    const table = cmap.getUint32(8 + index * 8)
    const format = cmap.getUint16(table)
    if (format === 4) {
      const segments = cmap.getUint16(table + 6) / 2
      const ends = table + 14
      const starts = ends + segments * 2 + 2
      const deltas = starts + segments * 2
      const rangeOffsets = deltas + segments * 2
      for (let segment = 0; segment < segments; segment++) {
        const first = cmap.getUint16(starts + segment * 2)
        const last = cmap.getUint16(ends + segment * 2)
        const delta = cmap.getUint16(deltas + segment * 2)
        const rangeOffsetAt = rangeOffsets + segment * 2
        const rangeOffset = cmap.getUint16(rangeOffsetAt)
        for (let code = first; code <= last && code !== 0xffff; code++) {
          const indexed = rangeOffset === 0 ? code : cmap.getUint16(rangeOffsetAt + rangeOffset + (code - first) * 2)
          if (rangeOffset !== 0 && indexed === 0) continue
          if (((indexed + delta) & 0xffff) !== 0) mapped.add(code)
        }
      }
    } else if (format === 12) {
      const groups = cmap.getUint32(table + 12)
      for (let group = 0; group < groups; group++) {
        const first = cmap.getUint32(table + 16 + group * 12)
        const last = cmap.getUint32(table + 20 + group * 12)
        const glyph = cmap.getUint32(table + 24 + group * 12)
        for (let code = first; code <= last; code++) if (glyph + code - first !== 0) mapped.add(code)
      }
    }
  }
  return mapped
}
