// From the first page to the launcher: signing in, choosing the school, then the post with its
// code.

import { test, expect } from './fixtures'
import { direction, schoolWithDirectionPost } from './seed'

test('a signed-out visitor is sent to the sign-in screen', async ({ page, vantrel }) => {
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/finance`)
  await expect(page).toHaveURL(/\/login$/)
  await expect(page.getByRole('heading', { name: 'Heureux de vous revoir' })).toBeVisible()
})

test('sign in, open the school, choose a post with its code', async ({ page, vantrel }) => {
  // The school and its posts are made through the program's own API, then the account signs out.
  await schoolWithDirectionPost(vantrel)
  await vantrel.call('posts.save', {
    id: '',
    label: 'Secrétariat',
    holderName: 'Mme ADJOVI',
    receiptPrintLimit: 1,
    roleId: 'role-administration',
    status: 'active',
    sectionIds: [],
    pin: '4821',
    keepCurrentPin: false,
  })
  await vantrel.call('sync.synchronize')
  await vantrel.call('session.logout')

  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/login`)
  await page.getByLabel('Email').fill(direction.email)
  await page.getByLabel('Mot de passe').fill(direction.password)
  await page.getByRole('button', { name: 'Se connecter' }).click()

  await expect(page).toHaveURL(/\/welcome$/)
  await expect(page.getByText('Complexe scolaire Les Palmiers')).toBeVisible()
  await page.getByRole('button', { name: 'Ouvrir' }).click()

  await expect(page).toHaveURL(/\/poste$/)
  await page.getByText('Secrétariat', { exact: true }).click()
  await page.getByLabel('Code d’accès').fill('1111')
  await page.getByRole('button', { name: 'Ouvrir Vantrel' }).click()
  await expect(page.getByText('Code d’accès incorrect.')).toBeVisible()
  await expect(page).toHaveURL(/\/poste$/)

  await page.getByLabel('Code d’accès').fill('4821')
  await page.getByRole('button', { name: 'Ouvrir Vantrel' }).click()
  await expect(page).toHaveURL(/\/app\/departments$/)
  await expect(page.getByText('Votre espace de travail')).toBeVisible()
})
