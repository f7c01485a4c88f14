// Renders vantrel-mark.svg to the PNG icons of the interface (client/ui/public/icons/) with
// Debian's Chromium, through the Playwright of the browser tests:
//   node client/assets/icons/render-icons.mjs
import { createRequire } from 'node:module'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const repository = join(here, '../../..')
const { chromium } = createRequire(join(repository, 'tests/e2e/package.json'))('@playwright/test')

const svg = readFileSync(join(here, 'vantrel-mark.svg'), 'utf8')
const browser = await chromium.launch({ executablePath: process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium' })
try {
  for (const size of [512, 256, 128]) {
    const page = await browser.newPage({ viewport: { width: size, height: size } })
    await page.setContent(
      `<style>html,body{margin:0;background:transparent}svg{display:block;width:${size}px;height:${size}px}</style>${svg}`,
    )
    await page.screenshot({ path: join(repository, `client/ui/public/icons/icon-${size}.png`), omitBackground: true })
    await page.close()
  }
} finally {
  await browser.close()
}
