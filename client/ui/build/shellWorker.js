// The offline shell's service worker. The build declares SHELL_CACHE_PREFIX, CACHE_NAME (one
// cache per build, named after its build stamp) and PRECACHE (every file of the build) above
// this text.
//
// Only the interface's own files are kept: the program's local API (/local/) and any service
// API (/api/) always go to the network, so that no record is ever answered from a cache.

const SHELL_PAGE = '/index.html'
const NETWORK_ONLY_PREFIXES = ['/api/', '/local/']

self.addEventListener('install', (event) => {
  // "reload" skips the browser's HTTP cache: a new build must not pick up the files of the last.
  event.waitUntil(
    caches
      .open(CACHE_NAME)
      .then((cache) => cache.addAll(PRECACHE.map((path) => new Request(path, { cache: 'reload' })))),
  )
})

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      const names = await caches.keys()
      const stale = names.filter((name) => name.startsWith(SHELL_CACHE_PREFIX) && name !== CACHE_NAME)
      await Promise.all(stale.map((name) => caches.delete(name)))
      await self.clients.claim()
    })(),
  )
})

// The page asks for this once no local change is waiting and the user has agreed.
self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'SKIP_WAITING') self.skipWaiting()
})

self.addEventListener('fetch', (event) => {
  const request = event.request
  if (request.method !== 'GET') return
  const url = new URL(request.url)
  if (url.origin !== self.location.origin) return
  if (NETWORK_ONLY_PREFIXES.some((prefix) => url.pathname.startsWith(prefix))) return
  if (request.mode === 'navigate') {
    event.respondWith(networkFirstPage(request))
    return
  }
  // A page that asked to bypass caches (the version check) gets the network's answer, and
  // its one-off address is not kept.
  if (request.cache === 'no-store') return
  event.respondWith(cacheFirst(event))
})

// Page loads: the network's page when it answers, so that a published build shows at once;
// the last stored page without network.
async function networkFirstPage(request) {
  const cache = await caches.open(CACHE_NAME)
  try {
    const response = await fetch(request)
    if (response.ok && isHtml(response)) await cache.put(SHELL_PAGE, response.clone())
    return response
  } catch (failure) {
    const stored = (await cache.match(SHELL_PAGE)) ?? (await cache.match('/'))
    if (stored) return stored
    throw failure
  }
}

// Only a page is stored as the shell: a navigation to a file (a JSON, an image) must not
// replace it.
function isHtml(response) {
  return (response.headers.get('Content-Type') ?? '').includes('text/html')
}

async function cacheFirst(event) {
  const cache = await caches.open(CACHE_NAME)
  const stored = await cache.match(event.request)
  if (stored) return stored
  const response = await fetch(event.request)
  if (response.ok) event.waitUntil(cache.put(event.request, response.clone()))
  return response
}
