// Offline work and conflicts, against a service of the test's own: a change made while the
// service cannot be reached waits in the outbox and leaves when it is back; a change made on a
// second device to the same record shows as a conflict the user settles on the status screen.

import { test, expect } from './fixtures'
import { directionOnAnotherDevice, schoolWithDirectionPost } from './seed'

test('a change made without the service waits, then leaves once the service is back', async ({ page, network }) => {
  const device = await network.device()
  await schoolWithDirectionPost(device)
  await page.goto(device.address)
  await page.goto(`${device.origin}/app/settings/posts`)
  const syncCard = page.getByRole('link', { name: /^Synchronisation ./ })
  await expect(syncCard).toContainText('Synchronisé')

  await network.stopService()
  await page.getByRole('button', { name: 'Nouveau poste' }).click()
  const dialog = page.getByRole('dialog')
  await dialog.getByLabel('Nom du poste').fill('Caisse')
  await dialog.getByLabel('Titulaire du poste').fill('M. DOSSOU')
  await dialog.getByLabel('Rôle').selectOption({ label: 'Comptabilité' })
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(page.getByRole('row').filter({ hasText: 'Caisse' })).toBeVisible()
  await expect(syncCard).toContainText('Hors connexion · 1 en attente')

  // The bell says what waits and leads to the status screen.
  await page.getByRole('button', { name: /^Notifications/ }).click()
  await expect(page.getByText('2 éléments à consulter')).toBeVisible()
  await page.getByRole('link', { name: /Données à synchroniser/ }).click()
  await expect(page).toHaveURL(/\/app\/status$/)

  // Back: the next automatic attempt sends the change, with nothing to do for the user.
  await network.startService()
  await expect(syncCard).toContainText('Synchronisé', { timeout: 30_000 })
  const other = await network.device()
  const schoolId = (await device.call('app.state')).workstation.activeSchoolId
  await directionOnAnotherDevice(other, schoolId)
  const { posts } = await other.call('posts.list', { activeOnly: true })
  expect(posts.map((post: { label: string }) => post.label)).toContain('Caisse')
})

test('a conflict made from a second device is settled on the status screen', async ({ page, network }) => {
  const device = await network.device()
  const schoolId = await schoolWithDirectionPost(device)
  const { roleId } = await device.call('roles.create', { label: 'Surveillance', templateRoleId: 'role-administration' })
  await device.call('sync.synchronize')

  // The first device shows the role; it will not hear of the other device's change before
  // it sends its own.
  await page.goto(device.address)
  await page.goto(`${device.origin}/app/settings/access`)
  await page.getByRole('combobox', { name: 'Rôle', exact: true }).selectOption({ label: 'Surveillance' })

  // Meanwhile, a second device changes the role's rights.
  const other = await network.device()
  await directionOnAnotherDevice(other, schoolId)
  await other.call('roles.save', { roleId, permissionKeys: ['students.read'] })
  await other.call('sync.synchronize')

  // The first device changes the same role.
  const unticked = page.getByRole('checkbox', { name: 'Consulter les données financières' })
  await expect(unticked).not.toBeChecked()
  await unticked.check()
  await page.getByRole('button', { name: 'Enregistrer les accès' }).click()
  await expect(page.getByText('Accès du rôle Surveillance enregistrés.')).toBeVisible()

  const syncCard = page.getByRole('link', { name: /^Synchronisation ./ })
  await expect(syncCard).toContainText('À vérifier')
  await syncCard.click()
  const conflicts = page.getByRole('table').filter({ hasText: 'Permissions' })
  await expect(conflicts).toBeVisible()
  await conflicts.getByRole('button', { name: 'Garder la version partagée' }).click()
  await expect(page.getByText('La version serveur a remplacé la modification locale en conflit.')).toBeVisible()
  await expect(syncCard).toContainText('Synchronisé')

  // The second device's rights stand.
  const { roles } = await device.call('roles.list')
  const role = roles.find((candidate: { id: string }) => candidate.id === roleId)
  expect(role.permissions).toEqual(['students.read'])
})
