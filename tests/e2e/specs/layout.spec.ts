// The shell and the settings screens at the window sizes schools use (1 280 × 800, and a
// 1 024 × 690 laptop): a long school name, toasts, the help button, the rail's avatar, the
// post dialog; the appearance; the fonts that draw Beninese names.

import type { Locator, Page } from '@playwright/test'
import { test, expect } from './fixtures'
import { schoolWithDirectionPost } from './seed'

const LONG_NAME = 'Complexe scolaire privé bilingue Les Palmiers de l’Excellence de Godomey-Togoudo'
const SIZES = [
  { width: 1280, height: 800 },
  { width: 1024, height: 690 },
]

type Box = { x: number; y: number; width: number; height: number }

const overlaps = (a: Box, b: Box) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height

/** Whether the element's own text is cut (it is wider than the room it has). */
const isCut = (locator: Locator) =>
  locator.evaluate((element) =>
    [element, ...element.querySelectorAll('*')].some((part) => part.scrollWidth > part.clientWidth + 1),
  )

/** The buttons and links on screen, other than `except`, that `box` covers, by name. */
async function controlsUnder(page: Page, box: Box, except: Locator): Promise<string[]> {
  const exceptBox = await except.boundingBox()
  const covered: string[] = []
  for (const control of [...(await page.getByRole('button').all()), ...(await page.getByRole('link').all())]) {
    const controlBox = await control.boundingBox()
    if (!controlBox || !(await control.isVisible())) continue
    if (exceptBox && JSON.stringify(controlBox) === JSON.stringify(exceptBox)) continue
    if (overlaps(box, controlBox)) covered.push((await control.getAttribute('aria-label')) ?? (await control.innerText()))
  }
  return covered
}

test('a long school name is cut, with its whole name in a tooltip; the search and the department keep their room', async ({
  page,
  vantrel,
}) => {
  await schoolWithDirectionPost(vantrel, LONG_NAME)
  await page.goto(vantrel.address)
  for (const size of SIZES) {
    await page.setViewportSize(size)
    await page.goto(`${vantrel.origin}/app/departments`)
    const school = page.getByRole('link', { name: LONG_NAME })
    await expect(school).toHaveAttribute('title', LONG_NAME)
    expect(await isCut(school)).toBe(true)
    const search = page.getByRole('button', { name: /^Rechercher un élève/ })
    await expect(search).toContainText('Ctrl\u00a0K')
    const searchBox = (await search.boundingBox())!
    // One line, as wide as its placeholder needs, within the window.
    expect(searchBox.height).toBeLessThan(48)
    expect(searchBox.width).toBeGreaterThanOrEqual(300)
    expect(searchBox.x + searchBox.width).toBeLessThanOrEqual(size.width)

    await page.goto(`${vantrel.origin}/app/settings`)
    const breadcrumb = page.getByRole('navigation', { name: 'Fil d’Ariane' })
    await expect(breadcrumb.getByRole('link', { name: LONG_NAME })).toHaveAttribute('title', LONG_NAME)
    const department = breadcrumb.getByText('Configuration', { exact: true })
    await expect(department).toBeVisible()
    expect(await isCut(department)).toBe(false)
    await expect(page.getByRole('button', { name: 'Rechercher', exact: true })).toHaveAttribute(
      'title',
      'Rechercher (Ctrl\u00a0K)',
    )
  }
})

test('at 1 024 × 690 the rail’s avatar shows whole, the help button hides nothing, toasts keep off the buttons', async ({
  page,
  vantrel,
}) => {
  await schoolWithDirectionPost(vantrel)
  await page.setViewportSize({ width: 1024, height: 690 })
  await page.goto(vantrel.address)
  const help = page.getByRole('button', { name: 'Ouvrir le centre d’aide Oru' })

  await page.goto(`${vantrel.origin}/app/departments`)
  const avatar = page.getByRole('button', { name: /^Poste\s:/ })
  await expect(avatar).toBeInViewport({ ratio: 1 })
  // Scrolled to the end, the last shortcuts are clear of the help button.
  await page.mouse.wheel(0, 2000)
  await expect(avatar).toBeInViewport({ ratio: 1 })
  expect(await controlsUnder(page, (await help.boundingBox())!, help)).toEqual([])

  await page.goto(`${vantrel.origin}/app/settings`)
  await page.mouse.wheel(0, 2000)
  expect(await controlsUnder(page, (await help.boundingBox())!, help)).toEqual([])

  await page.goto(`${vantrel.origin}/app/settings/access`)
  await page.getByRole('combobox', { name: 'Rôle', exact: true }).selectOption({ label: 'Comptabilité' })
  await page.getByRole('button', { name: 'Enregistrer les accès' }).click()
  const toast = page.getByRole('status').filter({ hasText: 'Matrice à jour' })
  await expect(toast).toBeVisible()
  expect(await controlsUnder(page, (await toast.boundingBox())!, toast)).toEqual([])
})

test('the post dialog takes digits only for the code and sets a refusal’s title above its message', async ({
  page,
  vantrel,
}) => {
  await schoolWithDirectionPost(vantrel)
  await page.setViewportSize({ width: 1024, height: 690 })
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/settings/posts`)
  await page.getByRole('button', { name: 'Nouveau poste' }).click()
  const dialog = page.getByRole('dialog')
  await dialog.getByLabel('Nom du poste').fill('Caisse')
  await dialog.getByLabel('Code d’accès').pressSequentially('12ab3-4')
  await expect(dialog.getByLabel('Code d’accès')).toHaveValue('1234')

  // No holder: the core refuses, and says why under a title of its own.
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  const refusal = dialog.getByRole('alert')
  const title = (await refusal.getByText('Opération impossible').boundingBox())!
  const message = (await refusal.getByText('Le titulaire du poste est obligatoire.').boundingBox())!
  expect(message.y).toBeGreaterThanOrEqual(title.y + title.height)
  await expect(refusal).toBeInViewport({ ratio: 1 })
  await expect(dialog.getByRole('button', { name: 'Enregistrer' })).toBeInViewport({ ratio: 1 })
})

test('the appearance is light until the user picks one, then follows that choice', async ({ page, vantrel }) => {
  await schoolWithDirectionPost(vantrel)
  await page.emulateMedia({ colorScheme: 'dark' })
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/settings`)
  const theme = () => page.evaluate(() => document.documentElement.dataset.theme)
  expect(await theme()).toBe('light')

  await page.getByRole('button', { name: 'Menu du compte' }).click()
  const appearance = page.getByRole('group', { name: 'Apparence' })
  await expect(appearance.getByRole('radio', { name: 'Clair' })).toBeChecked()
  await appearance.getByText('Système', { exact: true }).click()
  await expect.poll(theme).toBe('dark')
  await page.emulateMedia({ colorScheme: 'light' })
  await expect.poll(theme).toBe('light')
  await appearance.getByText('Sombre', { exact: true }).click()
  await expect.poll(theme).toBe('dark')
  await page.reload()
  expect(await theme()).toBe('dark')
  await page.getByRole('button', { name: 'Menu du compte' }).click()
  await expect(page.getByRole('radio', { name: 'Sombre' })).toBeChecked()
})

test('Beninese letters in a school’s name are drawn by the interface’s own fonts', async ({ page, vantrel }) => {
  const name = 'Complexe scolaire Ɖɔkpɛ Ẹ̀dẹ́ Ɔ̀ɖɛ Ɛ'
  await schoolWithDirectionPost(vantrel, name)
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/departments`)
  await expect(page.getByRole('link', { name })).toBeVisible()
  await page.evaluate(() => document.fonts.ready)

  // The fonts Chromium drew the name with, as its developer tools report them.
  const devtools = await page.context().newCDPSession(page)
  await devtools.send('DOM.enable')
  await devtools.send('CSS.enable')
  await devtools.send('DOM.getDocument', { depth: -1 })
  const { searchId, resultCount } = await devtools.send('DOM.performSearch', { query: name })
  const { nodeIds } = await devtools.send('DOM.getSearchResults', { searchId, fromIndex: 0, toIndex: resultCount })
  const drawnWith = new Set<string>()
  for (const nodeId of nodeIds) {
    const { node } = await devtools.send('DOM.describeNode', { nodeId })
    if (node.nodeType !== 3) continue
    // The element that holds the text: the fonts are reported for an element's own text.
    const { object } = await devtools.send('DOM.resolveNode', { nodeId })
    const { result } = await devtools.send('Runtime.callFunctionOn', {
      objectId: object.objectId!,
      functionDeclaration: 'function () { return this.parentElement }',
    })
    const { nodeId: elementId } = await devtools.send('DOM.requestNode', { objectId: result.objectId! })
    const { fonts } = await devtools.send('CSS.getPlatformFontsForNode', { nodeId: elementId })
    for (const font of fonts) drawnWith.add(`${font.familyName}${font.isCustomFont ? '' : ' (system)'}`)
  }
  expect(drawnWith.size).toBeGreaterThan(0)
  expect([...drawnWith].filter((family) => family.endsWith('(system)'))).toEqual([])
  expect([...drawnWith].some((family) => family.startsWith('Vantrel Benin'))).toBe(true)
})
