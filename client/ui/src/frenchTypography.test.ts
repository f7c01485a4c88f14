// @vitest-environment node
// French typography of every text the interface shows: a no-break space (U+00A0), never an
// ordinary one, before « ? ! : ; » and inside « ». The texts are read from the sources as a
// reader gets them — the string literals of the scripts (.ts and the <script> of .vue files),
// the template's text and attribute values, and the string literals of its expressions — so
// that code around them (a ternary's `? :`, types, CSS, style sheets marked css`…`) is never
// taken for text.
import { readdirSync, readFileSync } from 'node:fs'
import { join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { parse as parseSfc } from '@vue/compiler-sfc'
import ts from 'typescript'
import { describe, expect, it } from 'vitest'

const SOURCES = fileURLToPath(new URL('.', import.meta.url))

/** An ordinary space (a line break shows as one) before ? ! : ; » or after «. */
const WRONG_SPACE = /[ \t\r\n][?!:;»]|«[ \t\r\n]/

/** The texts of TypeScript code: its string literals and the pieces of its template literals. */
function scriptTexts(code: string): string[] {
  const texts: string[] = []
  const visit = (node: ts.Node): void => {
    if (
      ts.isStringLiteral(node) ||
      ts.isNoSubstitutionTemplateLiteral(node) ||
      ts.isTemplateHead(node) ||
      ts.isTemplateMiddle(node) ||
      ts.isTemplateTail(node)
    ) {
      texts.push(node.text)
    }
    // Module names, the keys of types and style sheets (css`…`) are code, not text.
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node) || ts.isTypeNode(node)) return
    if (ts.isTaggedTemplateExpression(node) && ts.isIdentifier(node.tag) && node.tag.text === 'css') return
    ts.forEachChild(node, visit)
  }
  visit(ts.createSourceFile('text.ts', code, ts.ScriptTarget.Latest, false, ts.ScriptKind.TS))
  return texts
}

interface TemplateNode {
  type: number
  content?: unknown
  children?: TemplateNode[]
  props?: { type: number; value?: { content: string }; exp?: { content: string } }[]
}

// Node types of the Vue template compiler's parse tree.
const TEXT = 2
const INTERPOLATION = 5
const ATTRIBUTE = 6
const DIRECTIVE = 7

/** The texts of a template: text, static attribute values, and the strings of its expressions. */
function templateTexts(node: TemplateNode, texts: string[] = []): string[] {
  if (node.type === TEXT && typeof node.content === 'string') texts.push(node.content)
  if (node.type === INTERPOLATION) texts.push(...scriptTexts(`(${(node.content as { content: string }).content})`))
  for (const prop of node.props ?? []) {
    if (prop.type === ATTRIBUTE && prop.value) texts.push(prop.value.content)
    if (prop.type === DIRECTIVE && prop.exp) texts.push(...scriptTexts(`(${prop.exp.content})`))
  }
  for (const child of node.children ?? []) templateTexts(child, texts)
  return texts
}

function sourceTexts(path: string, source: string): string[] {
  if (!path.endsWith('.vue')) return scriptTexts(source)
  const { descriptor } = parseSfc(source, { filename: path })
  const scripts = [descriptor.script, descriptor.scriptSetup].flatMap((block) => (block ? scriptTexts(block.content) : []))
  const template = descriptor.template?.ast ? templateTexts(descriptor.template.ast as unknown as TemplateNode) : []
  return [...scripts, ...template]
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name)
    if (entry.isDirectory()) return sourceFiles(path)
    return /\.(ts|vue)$/.test(entry.name) && !entry.name.endsWith('.test.ts') && !entry.name.endsWith('.d.ts') ? [path] : []
  })
}

/** Each text with an ordinary space where French wants a no-break one, as "file: text". */
function wrongTexts(files: Record<string, string>): string[] {
  return Object.entries(files).flatMap(([path, source]) =>
    sourceTexts(path, source)
      .filter((text) => WRONG_SPACE.test(text))
      .map((text) => `${path}: ${text.replace(/\s+/g, ' ').trim()}`),
  )
}

describe('French typography of the interface', () => {
  it('finds ordinary spaces in texts, never in the code around them', () => {
    const files = {
      'texts.ts': [
        "const asked = ready ? 'Prêt\u00a0?' : 'Pas prêt : réessayez.'",
        "type Choice = { value: string; label: string }",
        "const joined = `Poste ${label} ; ${other}`",
        "import { a } from './b ; c'",
        "const css = 'a:hover, b::after'",
      ].join('\n'),
      'Page.vue': [
        '<script setup lang="ts">',
        "const title = 'Changer de poste\u00a0?'",
        '</script>',
        '<template>',
        '  <p :title="ok ? `«\u00a0${name}\u00a0»` : \'Aucun\'">Section&nbsp;: {{ count > 1 ? \'Oui !\' : \'Non\' }}</p>',
        '  <p aria-label="Poste : Direction">Que souhaitez-vous gérer ?</p>',
        '</template>',
        '<style scoped>',
        '.a :is(b) { color: red ; }',
        '</style>',
      ].join('\n'),
    }
    expect(wrongTexts(files)).toEqual([
      'texts.ts: Pas prêt : réessayez.',
      'texts.ts: ;',
      'Page.vue: Oui !',
      'Page.vue: Poste : Direction',
      'Page.vue: Que souhaitez-vous gérer ?',
    ])
  })

  it('holds in every text of the interface', () => {
    const files = Object.fromEntries(
      sourceFiles(SOURCES).map((path) => [relative(SOURCES, path), readFileSync(path, 'utf8')]),
    )
    expect(wrongTexts(files)).toEqual([])
  })
})
