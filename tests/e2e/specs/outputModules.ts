// For browser tests of the interface's output modules (client/ui/src/output/) on documents of
// their own, without the vantrel program: the modules bundled for the browser with the
// interface's Vite (their lazily loaded libraries as chunks beside them), served with the test
// documents from a made-up origin through page.route.

import type { Page } from '@playwright/test'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { extname, join, resolve } from 'node:path'
import { pathToFileURL } from 'node:url'

export const ORIGIN = 'http://documents.test'

const ui = resolve(__dirname, '../../../client/ui')

/**
 * Bundles htmlToPdf.ts and printing.ts into a new temporary folder, as /htmlToPdf.js and
 * /printing.js; answers the folder (the caller removes it).
 */
export function buildOutputModules(): string {
  const outDir = mkdtempSync(join(tmpdir(), 'vantrel-output-modules-'))
  const vite = pathToFileURL(join(ui, 'node_modules/vite/dist/node/index.js')).href
  const options = {
    root: ui,
    configFile: false,
    logLevel: 'warn',
    publicDir: false,
    define: {
      'process.env.NODE_ENV': '"production"',
      __VUE_OPTIONS_API__: 'false',
      __VUE_PROD_DEVTOOLS__: 'false',
      __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false',
    },
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      target: 'es2022',
      lib: {
        entry: {
          htmlToPdf: join(ui, 'src/output/htmlToPdf.ts'),
          printing: join(ui, 'src/output/printing.ts'),
        },
        formats: ['es'],
        fileName: '[name]',
      },
    },
  }
  execFileSync(
    process.execPath,
    ['--input-type=module', '-e', `import { build } from ${JSON.stringify(vite)}; await build(${JSON.stringify(options)})`],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  )
  return outDir
}

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.js': 'text/javascript',
}

/** Serves `documents` (path → content) and the bundle's scripts on ORIGIN; 404 for the rest. */
export async function serveDocuments(page: Page, bundle: string, documents: Record<string, string>): Promise<void> {
  await page.route(`${ORIGIN}/**`, async (route) => {
    const path = new URL(route.request().url()).pathname
    const contentType = TYPES[extname(path)] ?? 'application/octet-stream'
    if (path in documents) return route.fulfill({ contentType, body: documents[path] })
    if (extname(path) === '.js' && !path.slice(1).includes('/')) {
      try {
        return route.fulfill({ contentType, body: readFileSync(join(bundle, path)) })
      } catch {
        // Not a file of the bundle.
      }
    }
    return route.fulfill({ status: 404 })
  })
}

/** Runs a poppler tool; a clear failure when poppler-utils is missing. */
export function poppler(tool: string, args: string[]): Buffer {
  try {
    return execFileSync(tool, args, { maxBuffer: 64 << 20 })
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === 'ENOENT') {
      throw new Error(`${tool} (poppler-utils) est nécessaire à ce test ; ./scripts/setup l’installe.`)
    }
    throw error
  }
}
