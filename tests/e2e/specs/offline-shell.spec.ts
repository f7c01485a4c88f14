// The offline shell of a hosted copy: after a first visit the interface opens without its
// server, the program's API and service APIs never land in the shell cache, and a newly
// published build is offered by the update banner only once no change waits to be sent.

import type { Page } from '@playwright/test'
import { test as base, expect, type Vantrel } from './fixtures'
import { serveHostedCopy, type HostedCopy } from './hostedCopy'
import { schoolWithDirectionPost } from './seed'

const test = base.extend<{ hostedCopyOf: (vantrel: Vantrel) => Promise<HostedCopy> }>({
  hostedCopyOf: async ({}, use) => {
    const copies: HostedCopy[] = []
    await use(async (vantrel) => {
      const copy = await serveHostedCopy(vantrel)
      copies.push(copy)
      return copy
    })
    for (const copy of copies) await copy.close()
  },
})

// Waits until the shell worker is active and controls the page.
async function shellInControl(page: Page): Promise<void> {
  await page.waitForFunction(async () => {
    await navigator.serviceWorker.ready
    return navigator.serviceWorker.controller !== null
  })
}

// Every path stored in the page's caches, as "cache: /path".
function cachedPaths(page: Page): Promise<string[]> {
  return page.evaluate(async () => {
    const paths: string[] = []
    for (const name of await caches.keys()) {
      for (const request of await (await caches.open(name)).keys()) paths.push(`${name}: ${new URL(request.url).pathname}`)
    }
    return paths
  })
}

test('after a first visit, a reload without the server opens the last page stored', async ({ page, vantrel, hostedCopyOf }) => {
  await schoolWithDirectionPost(vantrel)
  const hosted = await hostedCopyOf(vantrel)
  await page.goto(`${hosted.origin}/app/settings`)
  await expect(page.getByRole('heading', { name: 'Paramètres de Vantrel' })).toBeVisible()
  await shellInControl(page)

  // The page as the server serves it now: a load through the worker stores it.
  hosted.rewrite('index.html', (html) => html.replace('</head>', '<meta name="vantrel-copy" content="deuxième chargement"></head>'))
  await page.reload()
  await expect(page.locator('meta[name=vantrel-copy]')).toHaveAttribute('content', 'deuxième chargement')

  await hosted.stop()
  const answer = await page.reload()
  expect(answer?.fromServiceWorker()).toBe(true)
  await expect(page).toHaveTitle('Tembra School Vantrel')
  await expect(page.locator('meta[name=vantrel-copy]')).toHaveAttribute('content', 'deuxième chargement')
  // The interface itself runs from the cache; only the program behind the server is away.
  await expect(page.getByText('Vantrel ne répond pas.', { exact: false }).first()).toBeVisible()
})

test('the program’s API and service APIs never land in the shell cache', async ({ page, vantrel, hostedCopyOf }) => {
  await schoolWithDirectionPost(vantrel)
  const hosted = await hostedCopyOf(vantrel)
  await page.goto(`${hosted.origin}/app/settings`)
  await expect(page.getByRole('heading', { name: 'Paramètres de Vantrel' })).toBeVisible()
  await shellInControl(page)

  const answers = await page.evaluate(async () => {
    const read = async (path: string) => (await fetch(path)).status
    const stream = new AbortController()
    const events = await fetch('/local/events', { signal: stream.signal })
    stream.abort()
    // Each of these is answered by the server; only the last one is a file of the interface.
    return [events.status, await read('/local/rpc'), await read('/api/eleves?page=2'), await read('/app/inconnue')]
  })
  expect(answers).toEqual([200, 404, 200, 200])

  // The worker stores the file it fetched once its answer is given; by then the others would be there too.
  await expect.poll(() => cachedPaths(page)).toContainEqual(expect.stringMatching(/: \/app\/inconnue$/))
  const leaked = (await cachedPaths(page)).filter((entry) => /: \/(api|local)\//.test(entry))
  expect(leaked).toEqual([])
})

test('a new build waits for the pending changes, then installs', async ({ page, network, hostedCopyOf }) => {
  const device = await network.device()
  await schoolWithDirectionPost(device)
  const hosted = await hostedCopyOf(device)
  await page.goto(`${hosted.origin}/app/settings/posts`)
  const syncCard = page.getByRole('link', { name: /^Synchronisation ./ })
  await expect(syncCard).toContainText('Synchronisé')
  await shellInControl(page)

  await network.stopService()
  await device.call('roles.create', { label: 'Surveillance', templateRoleId: 'role-administration' })
  await device.call('roles.create', { label: 'Intendance', templateRoleId: 'role-administration' })
  await expect(syncCard).toContainText('2 en attente')

  hosted.publishBuild('20300101000000000', '0.3.3')
  await page.evaluate(() => window.dispatchEvent(new Event('online')))
  const banner = page.getByRole('region', { name: 'Mise à jour disponible' })
  await expect(banner).toContainText('2 modifications doivent être synchronisées avant la mise à jour.')
  await banner.getByRole('button', { name: 'Résoudre' }).click()
  await expect(page).toHaveURL(/\/app\/status$/)

  // Once the changes have left, the same banner offers the update, without a reload.
  await network.startService()
  await device.call('sync.synchronize')
  await expect(banner).toContainText('Une nouvelle version de Vantrel est prête.')
  await banner.getByRole('button', { name: 'Mettre à jour' }).click()
  await expect(banner).toBeHidden()
  await expect.poll(() => page.evaluate(() => caches.keys())).toEqual(['tembra-vantrel-web-20300101000000000'])
})
