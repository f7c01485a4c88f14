// The build's part of the offline shell: /version.json (the published version and its build
// stamp) and /sw.js (the service worker, with the list of every file of this build and the
// name of this build's cache). Both are made after the rest of the build is written, so that
// the list holds the hashed files and the public folder's files as they landed in dist/.

import { readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join, relative, resolve, sep } from 'node:path'
import type { Plugin } from 'vite'

export const SHELL_CACHE_PREFIX = 'tembra-vantrel-web-'
export const SERVICE_WORKER_FILE = 'sw.js'
export const VERSION_FILE = 'version.json'

const WORKER_SOURCE = resolve(import.meta.dirname, 'shellWorker.js')

export interface VersionManifest {
  version: string
  buildId: string
  generatedAt: string
}

/** The build stamp: the time in UTC as yyyyMMddHHmmssSSS (17 digits). */
export function buildStamp(time: Date): string {
  const two = (n: number) => String(n).padStart(2, '0')
  return (
    String(time.getUTCFullYear()).padStart(4, '0') +
    two(time.getUTCMonth() + 1) +
    two(time.getUTCDate()) +
    two(time.getUTCHours()) +
    two(time.getUTCMinutes()) +
    two(time.getUTCSeconds()) +
    String(time.getUTCMilliseconds()).padStart(3, '0')
  )
}

/**
 * The paths the worker stores at install: "/" and "/index.html" first, then every other file
 * of the build (given relative to dist/, with "/" separators), the worker itself excepted.
 */
export function precacheList(files: readonly string[]): string[] {
  const paths = files
    .map((file) => `/${file}`)
    .filter((path) => path !== `/${SERVICE_WORKER_FILE}` && path !== '/index.html')
    .sort()
  return ['/', '/index.html', ...new Set(paths)]
}

/** The worker's script for a build: its cache name and list, then the worker's code. */
export function serviceWorkerScript(buildId: string, precache: readonly string[]): string {
  return (
    `const SHELL_CACHE_PREFIX = ${JSON.stringify(SHELL_CACHE_PREFIX)}\n` +
    `const CACHE_NAME = ${JSON.stringify(SHELL_CACHE_PREFIX + buildId)}\n` +
    `const PRECACHE = ${JSON.stringify(precache, null, 2)}\n\n` +
    readFileSync(WORKER_SOURCE, 'utf8')
  )
}

function filesUnder(folder: string): string[] {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(folder, join(entry.parentPath, entry.name)).split(sep).join('/'))
}

/**
 * The Vite plugin. The version is package.json's (the client's own, src/version.ts); `now`
 * is the build time (injected by tests).
 */
export function offlineShell(options: { now?: () => Date } = {}): Plugin {
  let outDir = ''
  let version = ''
  let manifest: VersionManifest | null = null
  return {
    name: 'vantrel-offline-shell',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir)
      version = (JSON.parse(readFileSync(join(config.root, 'package.json'), 'utf8')) as { version: string }).version
    },
    generateBundle() {
      const time = options.now?.() ?? new Date()
      manifest = { version, buildId: buildStamp(time), generatedAt: time.toISOString() }
      this.emitFile({ type: 'asset', fileName: VERSION_FILE, source: `${JSON.stringify(manifest, null, 2)}\n` })
    },
    writeBundle: {
      order: 'post',
      handler() {
        if (!manifest) return
        const script = serviceWorkerScript(manifest.buildId, precacheList(filesUnder(outDir)))
        writeFileSync(join(outDir, SERVICE_WORKER_FILE), script)
      },
    },
  }
}
