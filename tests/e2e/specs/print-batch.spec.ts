// Printing a batch page in Chromium (outputModules.ts serves the module and a page laid out
// like the workspace: a navigation column in a grid, a top bar, then the documents). While
// printBatch's mark is on, Chromium's print output (page.pdf, print media) holds the documents
// only, one per sheet; once the print dialog closes, the page is as it was.

import { test, expect } from '@playwright/test'
import { rmSync } from 'node:fs'
import { ORIGIN, buildOutputModules, poppler, serveDocuments } from './outputModules'

let bundle = ''

test.beforeAll(() => {
  bundle = buildOutputModules()
})

test.afterAll(() => {
  if (bundle) rmSync(bundle, { recursive: true, force: true })
})

const names = ['AHOUANDJINOU Ɖɔkpɛ', 'BELLO Aïcha', 'ZINSOU Kɔfi']
const BATCH = `<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>Bulletins</title><style>
  body { margin: 0; font: 14px sans-serif; }
  .workspace { display: grid; grid-template-columns: 16rem 1fr; min-height: 100vh; }
  .workspace__main { height: 100vh; overflow: auto; padding: 24px; }
  .bulletin { width: 180mm; height: 120mm; margin: 12px 0; border: 1px solid #000; }
</style></head><body><div class="workspace">
  <aside><nav aria-label="Navigation principale">Départements · Classes</nav></aside>
  <div><header>Barre du haut <button type="button">Imprimer les bulletins</button></header>
    <main class="workspace__main">
      ${names.map((name) => `<article class="bulletin" data-print-document><h1>Bulletin de ${name}</h1></article>`).join('')}
    </main></div>
</div></body></html>`

test('a batch page prints its documents only, one per sheet, and is put back after the print dialog', async ({ page }) => {
  await serveDocuments(page, bundle, { '/batch.html': BATCH })
  await page.goto(`${ORIGIN}/batch.html`)
  const markup = await page.content()

  // The print dialog stays "open" (no afterprint) while Chromium prints the page to PDF.
  await page.evaluate(async () => {
    window.print = () => {}
    const { printBatch } = await import('/printing.js' as string)
    printBatch()
  })
  const path = test.info().outputPath('bulletins.pdf')
  await page.pdf({ path, format: 'A4' })

  // pdftotext ends every page with a form feed: no blank sheet may follow the last document.
  const pages = poppler('pdftotext', ['-layout', path, '-']).toString().split('\f').slice(0, -1)
  expect(pages).toHaveLength(3)
  pages.forEach((text, index) => {
    expect(text).toContain(`Bulletin de ${names[index]}`)
    expect(text).not.toMatch(/Départements|Barre du haut|Imprimer les bulletins/)
  })

  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')))
  // Only the print stylesheet stays behind, inert outside a batch print.
  expect((await page.content()).replace(/<style id="vantrel-print-batch-style">[^]*?<\/style>/, '')).toBe(markup)
})
