// A hosted copy of the interface for the browser tests: a copy of client/ui/dist served by a
// small HTTP server on http://localhost:<port> (another host than the program's 127.0.0.1,
// so the page behaves as a hosted copy and registers its offline shell), which passes /local/
// to a running vantrel the way a deployment's proxy does: with the launch secret as header,
// the program's own Host, and no Origin (the local API refuses a foreign one). Every other
// path is a file of the copy, and unknown paths are the page, as on the program itself.
//
// The server can be stopped and started again on the same port (the page then has no network
// for its own origin), and the copy can be changed in place to publish a "new build".

import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { createServer, request as forward, type IncomingMessage, type Server, type ServerResponse } from 'node:http'
import type { AddressInfo } from 'node:net'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import type { Vantrel } from './fixtures'

const dist = process.env.VANTREL_UI_DIST ?? resolve(__dirname, '../../../client/ui/dist')

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
}

export interface HostedCopy {
  /** "http://localhost:<port>" */
  origin: string
  stop(): Promise<void>
  start(): Promise<void>
  /** Rewrites a file of the served copy (path relative to its root, e.g. "sw.js"). */
  rewrite(file: string, change: (text: string) => string): void
  /** Publishes a new build of the same files: a new build stamp in sw.js and version.json. */
  publishBuild(buildId: string, version?: string): void
  close(): Promise<void>
}

function serveFile(root: string, request: IncomingMessage, response: ServerResponse): void {
  const path = new URL(request.url ?? '/', 'http://copy').pathname
  let file = normalize(join(root, decodeURIComponent(path)))
  if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) file = join(root, 'index.html')
  response.writeHead(200, {
    'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
    'Cache-Control': path.startsWith('/assets/') ? 'public, max-age=31536000, immutable' : 'no-cache',
  })
  response.end(request.method === 'HEAD' ? undefined : readFileSync(file))
}

function forwardToVantrel(target: URL, secret: string, request: IncomingMessage, response: ServerResponse): void {
  const headers = { ...request.headers, host: target.host, 'x-vantrel-secret': secret }
  delete headers.origin
  const upstream = forward(
    { host: target.hostname, port: target.port, method: request.method, path: request.url, headers },
    (answer) => {
      response.writeHead(answer.statusCode ?? 502, answer.headers)
      answer.pipe(response)
    },
  )
  upstream.on('error', () => {
    if (!response.headersSent) response.writeHead(502)
    response.end()
  })
  response.on('close', () => upstream.destroy())
  request.pipe(upstream)
}

export async function serveHostedCopy(vantrel: Vantrel): Promise<HostedCopy> {
  const root = mkdtempSync(join(tmpdir(), 'vantrel-hosted-'))
  if (!existsSync(join(dist, 'sw.js'))) throw new Error(`${dist} holds no build: run npm run build in client/ui`)
  cpSync(dist, root, { recursive: true })
  const target = new URL(vantrel.address)
  const secret = target.searchParams.get('cle') ?? ''

  let port = 0
  let server: Server | null = null
  const start = async () => {
    const listening = createServer((request, response) => {
      if ((request.url ?? '').startsWith('/local/')) forwardToVantrel(target, secret, request, response)
      else serveFile(root, request, response)
    })
    await new Promise<void>((done, fail) => {
      listening.once('error', fail)
      listening.listen(port, '127.0.0.1', () => done())
    })
    port = (listening.address() as AddressInfo).port
    server = listening
  }
  const stop = async () => {
    const closing = server
    server = null
    if (!closing) return
    const closed = new Promise((done) => closing.close(done))
    // The page's event stream would hold the server open.
    closing.closeAllConnections()
    await closed
  }
  const rewrite = (file: string, change: (text: string) => string) => {
    const path = join(root, file)
    writeFileSync(path, change(readFileSync(path, 'utf8')))
  }

  await start()
  return {
    origin: `http://localhost:${port}`,
    start,
    stop,
    rewrite,
    publishBuild(buildId, version) {
      rewrite('sw.js', (text) => text.replace(/tembra-vantrel-web-\d{17}/, `tembra-vantrel-web-${buildId}`))
      rewrite('version.json', (text) => {
        const manifest = JSON.parse(text)
        return JSON.stringify({ ...manifest, buildId, version: version ?? manifest.version })
      })
    },
    async close() {
      await stop()
      rmSync(root, { recursive: true, force: true })
    },
  }
}
