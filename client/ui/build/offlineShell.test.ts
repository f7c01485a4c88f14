// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { buildStamp, precacheList, serviceWorkerScript } from './offlineShell'

describe('buildStamp', () => {
  it.each([
    ['2026-09-10T14:00:11.568Z', '20260910140011568'],
    ['2027-01-02T03:04:05.006Z', '20270102030405006'],
  ])('%s → %s', (iso, stamp) => {
    expect(buildStamp(new Date(iso))).toBe(stamp)
  })
})

describe('precacheList', () => {
  it('starts with the page, lists every other file once, and leaves the worker out', () => {
    expect(
      precacheList(['sw.js', 'version.json', 'index.html', 'assets/index-a1.js', 'icons/icon-512.png', 'manifest.webmanifest']),
    ).toEqual(['/', '/index.html', '/assets/index-a1.js', '/icons/icon-512.png', '/manifest.webmanifest', '/version.json'])
  })
})

// The generated worker, run against an in-memory cache storage and network.
const ORIGIN = 'https://ecole.example'

interface FakeRequest {
  url: string
  method: string
  mode: string
  cache: string
}

function request(path: string, init: Partial<FakeRequest> = {}): FakeRequest {
  return { url: new URL(path, ORIGIN).href, method: 'GET', mode: 'cors', cache: 'default', ...init }
}

const keyOf = (input: string | FakeRequest) => (typeof input === 'string' ? new URL(input, ORIGIN).href : input.url)
const path = (url: string) => url.slice(ORIGIN.length)

function startWorker(network: (url: string) => Promise<Response>) {
  const stores = new Map<string, Map<string, Response>>()
  const caches = {
    async open(name: string) {
      if (!stores.has(name)) stores.set(name, new Map())
      const store = stores.get(name)!
      return {
        match: async (input: string | FakeRequest) => store.get(keyOf(input))?.clone(),
        put: async (input: string | FakeRequest, response: Response) => void store.set(keyOf(input), response),
        addAll: async (requests: FakeRequest[]) => {
          for (const entry of requests) store.set(entry.url, await network(entry.url))
        },
      }
    },
    keys: async () => [...stores.keys()],
    delete: async (name: string) => stores.delete(name),
  }
  const listeners = new Map<string, (event: unknown) => void>()
  const self = {
    location: { origin: ORIGIN },
    addEventListener: (type: string, listener: (event: unknown) => void) => listeners.set(type, listener),
    clients: { claim: vi.fn(async () => undefined) },
    skipWaiting: vi.fn(),
  }
  class Request {
    url: string
    cache: string
    constructor(url: string, init: { cache?: string } = {}) {
      this.url = new URL(url, ORIGIN).href
      this.cache = init.cache ?? 'default'
    }
  }
  const script = serviceWorkerScript('20260910140011568', ['/', '/index.html', '/assets/app.js'])
  new Function('self', 'caches', 'fetch', 'Request', script)(self, caches, (r: FakeRequest) => network(r.url), Request)

  const lifecycle = async (type: string) => {
    const waits: Promise<unknown>[] = []
    listeners.get(type)!({ waitUntil: (promise: Promise<unknown>) => waits.push(promise) })
    await Promise.all(waits)
  }
  /** The worker's answer as "status body", or "network" when it lets the request through. */
  const fetchEvent = async (entry: FakeRequest): Promise<string> => {
    let answer: Promise<Response> | null = null
    const waits: Promise<unknown>[] = []
    listeners.get('fetch')!({
      request: entry,
      respondWith: (promise: Promise<Response>) => (answer = promise),
      waitUntil: (promise: Promise<unknown>) => waits.push(promise),
    })
    if (answer === null) return 'network'
    const response = await (answer as Promise<Response>).catch(() => null)
    await Promise.all(waits)
    return response ? `${response.status} ${await response.text()}` : 'error'
  }
  const cached = () =>
    [...stores.entries()].map(([name, store]) => `${name}: ${[...store.keys()].map(path).join(' ')}`)
  return { lifecycle, fetchEvent, cached, stores, self, message: (data: unknown) => listeners.get('message')!({ data }) }
}

const CACHE = 'tembra-vantrel-web-20260910140011568'
const html = (body: string) => new Response(body, { headers: { 'Content-Type': 'text/html' } })

describe('shell worker', () => {
  it('stores the whole list at install, and drops only the older builds at activation', async () => {
    const worker = startWorker(async (url) => html(`fresh ${path(url)}`))
    worker.stores.set('tembra-vantrel-web-20250101000000000', new Map())
    worker.stores.set('autre-cache', new Map())
    await worker.lifecycle('install')
    await worker.lifecycle('activate')
    expect(worker.cached()).toEqual(['autre-cache: ', `${CACHE}: / /index.html /assets/app.js`])
    expect(worker.self.clients.claim).toHaveBeenCalled()

    worker.message({ type: 'OTHER' })
    expect(worker.self.skipWaiting).not.toHaveBeenCalled()
    worker.message({ type: 'SKIP_WAITING' })
    expect(worker.self.skipWaiting).toHaveBeenCalled()
  })

  it.each([
    { name: 'the local API', entry: request('/local/events') },
    { name: 'a service API', entry: request('/api/students?page=2') },
    { name: 'a POST', entry: request('/assets/new.js', { method: 'POST' }) },
    { name: 'another origin', entry: request('https://cdn.example/lib.js') },
    { name: 'a no-store read', entry: request('/version.json?diagnostic=1', { cache: 'no-store' }) },
    { name: 'a navigation into the local API', entry: request('/local/files/a1', { mode: 'navigate' }) },
  ])('leaves $name to the network and keeps nothing of it', async ({ entry }) => {
    const worker = startWorker(async () => html('network'))
    expect(await worker.fetchEvent(entry)).toBe('network')
    expect(worker.cached()).toEqual([])
  })

  it('answers files from the cache first, and keeps what the network answered well', async () => {
    let status = 200
    const worker = startWorker(async (url) => new Response(`network ${path(url)}`, { status }))
    await worker.lifecycle('install')
    expect(await worker.fetchEvent(request('/assets/app.js'))).toBe('200 network /assets/app.js')
    expect(await worker.fetchEvent(request('/assets/late.js'))).toBe('200 network /assets/late.js')
    status = 404
    expect(await worker.fetchEvent(request('/assets/missing.js'))).toBe('404 network /assets/missing.js')
    expect(worker.cached()).toEqual([`${CACHE}: / /index.html /assets/app.js /assets/late.js`])
  })

  it('loads pages from the network, keeping the last page, and falls back to it without network', async () => {
    let online = true
    const worker = startWorker(async (url) => {
      if (!online) throw new TypeError('Failed to fetch')
      return url.endsWith('.json') ? Response.json({ version: '0.3.2' }) : html(`page of ${path(url)}`)
    })
    const navigate = (at: string) => worker.fetchEvent(request(at, { mode: 'navigate' }))

    expect(await navigate('/app/students')).toBe('200 page of /app/students')
    // A navigation to a file is not a page: the stored page stays.
    expect(await navigate('/version.json')).toBe('200 {"version":"0.3.2"}')
    online = false
    expect(await navigate('/app/payments')).toBe('200 page of /app/students')

    worker.stores.get(CACHE)!.delete(`${ORIGIN}/index.html`)
    worker.stores.get(CACHE)!.set(`${ORIGIN}/`, html('root page'))
    expect(await navigate('/app')).toBe('200 root page')
    worker.stores.get(CACHE)!.clear()
    expect(await navigate('/app')).toBe('error')
  })
})
