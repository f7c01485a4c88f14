// A device whose local database was damaged while a change waited to be sent: the school
// choice offers "Récupérer depuis le service", refused without the service, then the file is
// set aside with the list of that change and the school opens afresh from the service.

import { closeSync, openSync, readdirSync, writeSync } from 'node:fs'
import { join } from 'node:path'
import { test, expect } from './fixtures'
import { schoolWithDirectionPost } from './seed'

// Overwrites the root page of the records table (page 3 of the account's database).
function damageAccountDatabase(dataDir: string): void {
  const databases = readdirSync(dataDir).filter((name) => name.startsWith('account-') && name.endsWith('.sqlite'))
  expect(databases).toHaveLength(1)
  const file = openSync(join(dataDir, databases[0]!), 'r+')
  writeSync(file, Buffer.alloc(4096, 0x5a), 0, 4096, 2 * 4096)
  closeSync(file)
}

test('a damaged database is set aside with its unsent change and the school opened from the service', async ({ page, network }) => {
  let device = await network.device()
  await schoolWithDirectionPost(device)
  await device.call('sync.synchronize')
  await network.stopService()
  await device.call('posts.save', { label: 'Caisse', holderName: 'M. DOSSOU', roleId: 'role-accounting', pin: '' })
  device = await network.restartDevice(device, damageAccountDatabase)

  await page.goto(device.address)
  await page.goto(`${device.origin}/welcome`)
  await page.getByRole('button', { name: 'Ouvrir' }).click()
  await expect(page.getByText(/Le fichier de données locales est endommagé/)).toBeVisible()
  const recover = page.getByRole('button', { name: 'Récupérer depuis le service' })
  await recover.click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Récupérer depuis le service' }).click()
  await expect(page.getByText('La récupération depuis le service nécessite une connexion. Rien n’a été modifié.')).toBeVisible()

  await network.startService()
  await recover.click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Récupérer depuis le service' }).click()
  const report = page.getByRole('dialog', { name: 'École récupérée depuis le service' })
  await expect(report).toContainText('1 opération n’avait pas encore été envoyée au service')
  await expect(report.getByRole('listitem')).toHaveText(['post_account (modification) : 1'])
  await expect(report).toContainText(/-endommage-\d{8}-\d{6}\.sqlite/)
  await report.getByRole('button', { name: 'Continuer' }).click()
  await expect(page).toHaveURL(/\/poste$/)
  await expect(page.getByRole('radio', { name: /^Direction/ })).toBeVisible()
})
