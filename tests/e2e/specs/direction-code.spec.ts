// The Direction's code protects every locked session: founding a school asks for it, a
// locked session comes back to the post choice with only the locked post preselected, and
// the Direction's post asks for its code; changing post from the rail's avatar asks first.

import { test, expect } from './fixtures'
import { direction, directionPin } from './seed'

test('the onboarding asks the Direction’s code; after a lock only the locked post is preselected', async ({ page, vantrel }) => {
  await vantrel.call('session.register', { ...direction, confirmation: direction.password })
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/onboarding/school`)

  await page.getByLabel('Nom de l’établissement').fill('EPP Akpakpa')
  await page.getByRole('button', { name: 'Primaire' }).click()
  await expect(page.getByRole('button', { name: 'Primaire' })).toHaveAttribute('aria-pressed', 'true')
  await page.getByText('2026 – 2027', { exact: true }).click()
  await page.getByLabel('Ville').fill('Cotonou')
  await page.getByRole('button', { name: 'Continuer' }).click()

  await expect(page.getByRole('heading', { name: 'Protégez le poste de la Direction.' })).toBeVisible()
  await expect(page.getByRole('listitem').filter({ hasText: 'Compte & accès' })).toHaveAttribute('aria-current', 'step')
  await page.getByRole('button', { name: 'Créer l’école' }).click()
  await expect(page.getByText('Choisissez le code d’accès de la Direction.')).toBeVisible()
  await page.getByLabel('Code d’accès de la Direction').fill(directionPin)
  await page.getByLabel('Confirmez le code').fill('2589')
  await page.getByRole('button', { name: 'Créer l’école' }).click()
  await expect(page.getByText('Les deux codes ne correspondent pas.')).toBeVisible()
  await page.getByLabel('Confirmez le code').fill(directionPin)
  await page.getByRole('button', { name: 'Créer l’école' }).click()

  // A first visit preselects nothing; the Direction's post asks for its code.
  await expect(page).toHaveURL(/\/poste$/, { timeout: 20_000 })
  const directionCard = page.getByRole('radio', { name: /^Direction/ })
  await expect(directionCard).not.toBeChecked()
  await expect(page.getByRole('button', { name: 'Ouvrir Vantrel' })).toBeDisabled()
  await directionCard.check()
  await page.getByRole('button', { name: 'Ouvrir Vantrel' }).click()
  await expect(page.getByText('Code d’accès incorrect.')).toBeVisible()
  await page.getByLabel('Code d’accès').fill(directionPin)
  await page.getByRole('button', { name: 'Ouvrir Vantrel' }).click()
  await expect(page).toHaveURL(/\/app\/departments$/)

  // The secretariat's post, made now that the Direction has its code.
  await vantrel.call('posts.save', {
    label: 'Secrétariat',
    holderName: 'Mme ADJOVI',
    roleId: 'role-administration',
    pin: '4821',
  })
  await vantrel.call('sync.synchronize')

  // The rail's avatar changes post only once confirmed.
  await page.getByRole('button', { name: 'Poste : Direction' }).click()
  const confirmation = page.getByRole('alertdialog')
  await expect(confirmation).toContainText('Changer de poste')
  await confirmation.getByRole('button', { name: 'Annuler' }).click()
  await expect(page).toHaveURL(/\/app\/departments$/)
  await page.getByRole('button', { name: 'Poste : Direction' }).click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Changer de poste' }).click()
  await expect(page).toHaveURL(/\/poste$/)

  await page.getByRole('radio', { name: /^Secrétariat/ }).check()
  await page.getByLabel('Code d’accès').fill('4821')
  await page.getByRole('button', { name: 'Ouvrir Vantrel' }).click()
  await expect(page).toHaveURL(/\/app\/departments$/)

  // Locked: the secretariat comes back preselected, never the Direction, which asks its code.
  await page.goto(`${vantrel.origin}/app/status`)
  await page.getByRole('button', { name: 'Menu du compte' }).click()
  await page.getByRole('button', { name: 'Verrouiller la session' }).click()
  await expect(page).toHaveURL(/\/poste$/)
  await expect(page.getByRole('radio', { name: /^Secrétariat/ })).toBeChecked()
  await expect(page.getByRole('radio', { name: /^Direction/ })).not.toBeChecked()
  await page.getByRole('radio', { name: /^Direction/ }).check()
  await expect(page.getByLabel('Code d’accès')).toBeVisible()
  await page.getByRole('button', { name: 'Ouvrir Vantrel' }).click()
  await expect(page.getByText('Code d’accès incorrect.')).toBeVisible()
  await expect(page).toHaveURL(/\/poste$/)
})
