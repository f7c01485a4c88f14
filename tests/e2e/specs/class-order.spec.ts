// Classes created through their form list in the order of their levels, whatever the order of
// their names; a post limited to the primary section sees the primary classes only.

import { test, expect } from './fixtures'
import { schoolWithSections } from './seed'

test('classes list by level; a post of the primary section sees only its classes', async ({ page, vantrel }) => {
  const { primaryId } = await schoolWithSections(vantrel)
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/administration/classes`)

  const dialog = page.getByRole('dialog')
  const classes: [name: string, cycle: string, level: string][] = [
    ['CM2 B', 'Primaire', 'CM2'],
    ['6e A', 'Secondaire', '6e'],
    ['CI', 'Primaire', 'CI'],
    ['Tle D', 'Secondaire', 'Tle'],
    ['Seconde C', 'Secondaire', 'Seconde'],
  ]
  for (const [name, cycle, level] of classes) {
    await page.getByRole('button', { name: 'Créer une classe' }).click()
    await dialog.getByLabel('Cycle').selectOption({ label: cycle })
    await dialog.getByLabel('Nom de la classe').fill(name)
    await dialog.getByLabel('Niveau').fill(level)
    await dialog.getByRole('button', { name: 'Enregistrer' }).click()
    await expect(dialog).toBeHidden()
    await expect(page.getByRole('row', { name: new RegExp(name) })).toBeVisible()
  }
  await expect(page.getByText('5 classes', { exact: true })).toBeVisible()
  // The class names of the rows shown, top to bottom.
  const listed = async () => {
    const names: string[] = []
    for (const row of await page.getByRole('row').filter({ has: page.getByRole('cell') }).all()) {
      names.push((await row.getByRole('cell').first().innerText()).split('\n')[0].trim())
    }
    return names
  }
  await expect.poll(listed).toEqual(['CI', 'CM2 B', '6e A', 'Seconde C', 'Tle D'])

  // A secretariat post limited to the primary section, opened on this device.
  const postPin = '1357'
  const { postId } = await vantrel.call('posts.save', {
    label: 'Secrétariat primaire',
    holderName: 'Mme ZINSOU',
    roleId: 'role-administration',
    sectionIds: [primaryId],
    pin: postPin,
  })
  await vantrel.call('posts.select', { roleKey: 'administration', postId, pin: postPin })
  await page.goto(`${vantrel.origin}/app/administration/classes`)
  await expect(page.getByText('2 classes', { exact: true })).toBeVisible()
  await expect.poll(listed).toEqual(['CI', 'CM2 B'])
})
