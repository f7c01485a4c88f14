// The interface's HTML-to-PDF path in Chromium, on documents of its own: the module is bundled
// from client/ui/src/output/htmlToPdf.ts and served with the test documents from a made-up
// origin (outputModules.ts; no vantrel program involved). The PDFs the page downloads are read
// back with poppler: page count and size (pdfinfo), the images laid on the pages (pdfimages),
// and where ink falls on each page (pdftoppm, grey levels).

import { test, expect, type Page } from '@playwright/test'
import { rmSync } from 'node:fs'
import { ORIGIN, buildOutputModules, poppler, serveDocuments } from './outputModules'

let bundle = ''

test.beforeAll(() => {
  bundle = buildOutputModules()
})

test.afterAll(() => {
  if (bundle) rmSync(bundle, { recursive: true, force: true })
})

// Two A5 sheets, each with a black band: at the top of the first, at the bottom of the second.
const RECEIPT = `<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>R-0001</title><style>
  body { margin: 0; background: #e6edef; font: 14px sans-serif; }
  section { position: relative; width: 148mm; height: 210mm; box-sizing: border-box; margin: 12px auto;
    padding: 40mm 8mm; background: #fff; box-shadow: 0 2px 10px rgba(0, 0, 0, 0.5); }
  .band { position: absolute; left: 0; right: 0; height: 30mm; background: #000; }
</style></head><body>
  <section data-vantrel-receipt-page data-page-format="a5"><div class="band" style="top: 0"></div>
    <p>Exemplaire élève · Reçu R-0001</p><img src="/logo.svg" width="80" height="80" alt="Logo"></section>
  <section data-vantrel-receipt-page data-page-format="a5" style="display: block"><div class="band" style="bottom: 0"></div>
    <p>Exemplaire école · Reçu R-0001</p></section>
</body></html>`

// A document 776 px wide and 3 600 px tall whose drawing stops 2 600 px down (a black rule),
// followed by blank space that the trimming must drop.
const LONG = `<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>Bulletin</title><style>
  body { margin: 0; padding: 8px; background: #e6edef; font: 15px/1.5 sans-serif; }
  .paper { width: 776px; height: 3600px; box-sizing: border-box; padding: 0 24px; background: #fff;
    box-shadow: 0 0 14px rgba(0, 0, 0, 0.6); }
  .content { height: 2600px; box-sizing: border-box; border-bottom: 4px solid #000; overflow: hidden; }
</style></head><body><div class="paper"><div class="content">
  <img src="/logo.svg" width="120" height="120" alt="Logo">
  ${Array.from({ length: 40 }, (_, i) => `<p>Ligne ${i + 1} : Moyenne générale, appréciation, rang.</p>`).join('')}
</div></div></body></html>`

const LOGO = `<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80"><rect width="80" height="80" fill="#087f75"/></svg>`

const documents: Record<string, string> = {
  '/receipt.html': RECEIPT,
  '/long.html': LONG,
  '/harness.html': '<!doctype html><html><body><iframe title="Document" style="width: 500px; height: 700px"></iframe></body></html>',
}

async function openHarness(page: Page, documentPath: string): Promise<void> {
  await serveDocuments(page, bundle, { ...documents, '/logo.svg': LOGO })
  await page.goto(`${ORIGIN}/harness.html`)
  await page.getByTitle('Document').evaluate(
    (frame: HTMLIFrameElement, src) =>
      new Promise<void>((done) => {
        frame.addEventListener('load', () => done(), { once: true })
        frame.src = src
      }),
    documentPath,
  )
}

// What the page looks like around the capture, to check that everything is put back.
function documentState(page: Page) {
  return page.getByTitle('Document').evaluate((frame: HTMLIFrameElement) => {
    const doc = frame.contentDocument!
    return {
      frameWidth: frame.style.width,
      styles: doc.querySelectorAll('style').length,
      bodyStyle: doc.body.getAttribute('style'),
      images: Array.from(doc.images, (image) => image.getAttribute('src')),
      sheets: Array.from(doc.querySelectorAll('[data-vantrel-receipt-page]'), (sheet) => sheet.getAttribute('style')),
    }
  })
}

// Downloads the frame's document as a PDF; answers the file's path.
async function downloadPdf(page: Page, fileName: string, orientation: 'portrait' | 'landscape'): Promise<string> {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(
      async ([name, side]) => {
        const { downloadHtmlAsPdf } = await import('/htmlToPdf.js' as string)
        await downloadHtmlAsPdf(document.querySelector('iframe'), name, side)
      },
      [fileName, orientation] as const,
    ),
  ])
  expect(download.suggestedFilename()).toBe(fileName)
  const path = test.info().outputPath(fileName)
  await download.saveAs(path)
  return path
}

/** The title and each page's size in points. */
function pdfInfo(path: string): { title: string; pages: [number, number][] } {
  const text = poppler('pdfinfo', ['-f', '1', '-l', '1000', path]).toString()
  const pages = [...text.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map(
    (m) => [Number(m[1]), Number(m[2])] as [number, number],
  )
  return { title: /^Title:\s+(.*)$/m.exec(text)?.[1] ?? '', pages }
}

/** The width and height in pixels of each image laid on the pages, page by page. */
function pdfImages(path: string): { page: number; width: number; height: number }[] {
  const lines = poppler('pdfimages', ['-list', path]).toString().trim().split('\n').slice(2)
  return lines.map((line) => {
    const [page, , , width, height] = line.trim().split(/\s+/)
    return { page: Number(page), width: Number(width), height: Number(height) }
  })
}

/** Mean grey level (0 black, 255 white) of a band of rows of a page, from `from` to `to` (0–1). */
function greyOfBand(path: string, page: number, from: number, to: number): number {
  const pgm = poppler('pdftoppm', ['-gray', '-r', '24', '-f', String(page), '-l', String(page), path])
  // Binary PGM: "P5", width, height, maximum, one whitespace, then the pixels.
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(pgm.subarray(0, 64).toString('latin1'))!
  const [width, height] = [Number(header[1]), Number(header[2])]
  const pixels = pgm.subarray(header[0].length)
  const first = Math.floor(height * from)
  const last = Math.floor(height * to)
  let sum = 0
  for (let i = first * width; i < last * width; i++) sum += pixels[i]
  return sum / ((last - first) * width)
}

const A5_PORTRAIT: [number, number] = [419.53, 595.28]
const A4_PORTRAIT: [number, number] = [595.28, 841.89]

test('a two-sheet A5 receipt gives a two-page A5 PDF, one sheet per page, and the document is put back', async ({ page }) => {
  await openHarness(page, '/receipt.html')
  const before = await documentState(page)
  const path = await downloadPdf(page, 'Recu_R-0001_BELLO-Aicha.pdf', 'portrait')

  const info = pdfInfo(path)
  expect(info.title).toBe('Recu_R-0001_BELLO-Aicha')
  expect(info.pages).toEqual([A5_PORTRAIT, A5_PORTRAIT])

  // Each sheet captured alone at scale 2 and cropped to itself: 148 × 210 mm of CSS pixels.
  const images = pdfImages(path)
  expect(images.map((image) => image.page)).toEqual([1, 2])
  for (const image of images) {
    expect(Math.abs(image.width - Math.round((148 / 25.4) * 96 * 2))).toBeLessThanOrEqual(2)
    expect(Math.abs(image.height - Math.round((210 / 25.4) * 96 * 2))).toBeLessThanOrEqual(2)
  }
  // The first sheet's band at the top of page 1, the second's at the bottom of page 2.
  const bands = [1, 2].map((n) => [greyOfBand(path, n, 0.02, 0.1), greyOfBand(path, n, 0.9, 0.98)])
  expect(bands[0][0]).toBeLessThan(60)
  expect(bands[0][1]).toBeGreaterThan(230)
  expect(bands[1][0]).toBeGreaterThan(230)
  expect(bands[1][1]).toBeLessThan(60)

  // Everything the capture touched (sheets hidden in turn, styles, images) was put back.
  expect(await documentState(page)).toEqual(before)
})

test('a long document gives as many A4 pages as slices of its trimmed capture', async ({ page }) => {
  await openHarness(page, '/long.html')
  const before = await documentState(page)
  const path = await downloadPdf(page, 'Bulletin_2026-2027_Deuxieme-trimestre_BELLO-Aicha.pdf', 'portrait')

  // The capture of the 776 px root at scale 2 is 1 552 px wide; with 8 mm margins a page holds
  // 1 552 × 281 / 194 = 2 248 rows. The drawing ends at row 5 200 (2 600 px), the blank space
  // below it is cut to a 24 px margin: 5 224 rows make 3 slices, where the untrimmed 7 200
  // rows would make 4. (The rasteriser may smooth an edge over a few more rows.)
  const info = pdfInfo(path)
  expect(info.pages).toEqual([A4_PORTRAIT, A4_PORTRAIT, A4_PORTRAIT])
  const images = pdfImages(path)
  expect(images.slice(0, 2)).toEqual([
    { page: 1, width: 1552, height: 2248 },
    { page: 2, width: 1552, height: 2248 },
  ])
  expect(images[2]).toMatchObject({ page: 3, width: 1552 })
  expect(Math.abs(images[2].height - (5224 - 2 * 2248))).toBeLessThanOrEqual(8)
  // Page 3 holds rows 4 496 to about 5 224: blank, then the rule (rows 5 192 to 5 200), 8 mm +
  // 700 / 8 mm = 95.5 mm down the page, then the margin.
  expect(greyOfBand(path, 3, 0.05, 0.3)).toBeGreaterThan(254)
  expect(greyOfBand(path, 3, 0.3, 0.34)).toBeLessThan(245)
  expect(greyOfBand(path, 3, 0.36, 1)).toBeGreaterThan(254)

  expect(await documentState(page)).toEqual(before)
})

test('when the browser cannot draw, the download is refused with its message and the document is put back', async ({ page }) => {
  await openHarness(page, '/long.html')
  const before = await documentState(page)
  const failure = await page.evaluate(async () => {
    const frame = document.querySelector('iframe')!
    const view = frame.contentWindow as Window & typeof globalThis
    view.HTMLCanvasElement.prototype.getContext = () => null
    const { downloadHtmlAsPdf } = await import('/htmlToPdf.js' as string)
    return downloadHtmlAsPdf(frame, 'x.pdf', 'portrait').then(
      () => 'downloaded',
      (error: Error) => error.message,
    )
  })
  expect(failure).toBe('Le navigateur ne peut pas préparer le PDF.')
  expect(await documentState(page)).toEqual(before)
})

test('a frame without a document body is refused before anything is touched', async ({ page }) => {
  await openHarness(page, '/long.html')
  const failure = await page.evaluate(async () => {
    const frame = document.querySelector('iframe')!
    frame.contentDocument!.body.remove()
    const { downloadHtmlAsPdf } = await import('/htmlToPdf.js' as string)
    return downloadHtmlAsPdf(frame, 'x.pdf', 'portrait').then(
      () => 'downloaded',
      (error: Error) => error.message,
    )
  })
  expect(failure).toBe('Le document n’est pas encore prêt à être téléchargé.')
})
