// The Direction's configuration screens: posts with their code, locking and switching post,
// and custom roles in the access matrix.

import { test, expect } from './fixtures'
import { schoolWithDirectionPost } from './seed'

test('create a post with a code, lock the session, open that post, switch back', async ({ page, vantrel }) => {
  await schoolWithDirectionPost(vantrel)
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/settings/posts`)

  await page.getByRole('button', { name: 'Nouveau poste' }).click()
  const dialog = page.getByRole('dialog')
  await dialog.getByLabel('Nom du poste').fill('Caisse')
  await dialog.getByLabel('Titulaire du poste').fill('M. DOSSOU')
  await dialog.getByLabel('Rôle').selectOption({ label: 'Comptabilité' })
  await dialog.getByLabel('Code d’accès').fill('2468')
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  const row = page.getByRole('row').filter({ hasText: 'Caisse' })
  await expect(row).toContainText('Code activé')
  await expect(row).toContainText('Comptabilité')

  await page.getByRole('button', { name: 'Menu du compte' }).click()
  await page.getByRole('button', { name: 'Verrouiller la session' }).click()
  await expect(page).toHaveURL(/\/poste$/)

  await page.getByText('Caisse', { exact: true }).click()
  await page.getByLabel('Code d’accès').fill('2468')
  await page.getByRole('button', { name: 'Ouvrir Vantrel' }).click()
  await expect(page).toHaveURL(/\/app\/departments$/)

  // The cash desk may not open the posts screen: the guard sends it home.
  await page.goto(`${vantrel.origin}/app/settings/posts`)
  await expect(page).not.toHaveURL(/\/app\/settings\/posts$/)

  await page.goto(`${vantrel.origin}/app/status`)
  await page.getByRole('button', { name: 'Menu du compte' }).click()
  await page.getByRole('button', { name: 'Changer de poste' }).first().click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Changer de poste' }).click()
  await expect(page).toHaveURL(/\/poste$/)
})

test('create a custom role in the access matrix', async ({ page, vantrel }) => {
  await schoolWithDirectionPost(vantrel)
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/settings/access`)
  await expect(page.getByRole('heading', { name: 'Matrice des permissions' })).toBeVisible()

  await page.getByRole('button', { name: 'Nouveau rôle' }).click()
  const dialog = page.getByRole('dialog')
  await dialog.getByLabel('Nom du rôle').fill('Surveillant général')
  await dialog.getByRole('button', { name: 'Créer le rôle' }).click()
  await expect(page.getByText('Le rôle Surveillant général a été créé.')).toBeVisible()
  // The new role exists in the core and is the one now selected.
  const { roles } = await vantrel.call('roles.list')
  const created = roles.find((role: { label: string }) => role.label === 'Surveillant général')
  expect(created).toBeTruthy()
  await expect(page.getByRole('combobox', { name: 'Rôle', exact: true })).toHaveValue(created.id)
})
