// Dates are typed and read day first (JJ/MM/AAAA) even in a browser set to English, whose own
// date input would ask for the month first.

import { test, expect } from './fixtures'
import { schoolWithDirectionPost } from './seed'

test.use({ locale: 'en-US' })

test('a new year’s dates typed day first in an English browser reach the core as they were meant', async ({
  page,
  vantrel,
}) => {
  await schoolWithDirectionPost(vantrel)
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/administration/years`)
  await page.getByRole('button', { name: 'Créer une année scolaire' }).first().click()
  const dialog = page.getByRole('dialog')

  // The core's proposal shows day first: a day above 12 leaves no doubt.
  const field = (label: string) => dialog.getByRole('textbox', { name: label, exact: true })
  await expect(field('Fin')).toHaveValue(/^30\/06\/\d{4}$/)

  const typeDate = async (label: string, keys: string) => {
    await field(label).fill('')
    await field(label).pressSequentially(keys)
    return field(label)
  }
  await field('Nom').fill('2031 – 2032')
  await expect(await typeDate('Début', '1/9/2031')).toHaveValue('01/09/2031')
  await expect(await typeDate('Fin', '30062032')).toHaveValue('30/06/2032')
  // One period is enough: each removal waits for the form to come back with one period fewer,
  // or a click on a list not yet redrawn would take one period too many.
  const remove = dialog.getByRole('button', { name: 'Retirer la période' })
  for (let count = await remove.count(); count > 1; count--) {
    await remove.last().click()
    await expect(remove).toHaveCount(count - 1)
  }
  await typeDate('Début de la période', '01/09/2031')
  // An impossible date says so before anything is sent.
  const end = await typeDate('Fin de la période', '31/06/2032')
  await expect(end).toHaveAccessibleDescription('Cette date n’existe pas.')
  await typeDate('Fin de la période', '30/6/2032')
  await dialog.getByRole('button', { name: 'Créer le brouillon' }).click()

  await expect(page.getByRole('heading', { level: 1, name: '2031 – 2032' })).toBeVisible()
  await expect(page.getByText('Du 1er septembre 2031 au 30 juin 2032', { exact: false }).first()).toBeVisible()
})
