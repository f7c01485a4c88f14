// From the first page to the workspace: registering, signing in, choosing the school, then the
// post with its code, and moving around the shell.

import { test, expect } from './fixtures'
import { direction, schoolWithDirectionPost } from './seed'

test('a signed-out visitor is sent to the sign-in screen', async ({ page, vantrel }) => {
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/finance`)
  await expect(page).toHaveURL(/\/login$/)
  await expect(page.getByRole('heading', { name: 'Heureux de vous revoir' })).toBeVisible()
})

test('a new account is led to the start screen', async ({ page, vantrel }) => {
  await page.goto(vantrel.address)
  await page.getByRole('button', { name: 'Commencer maintenant' }).click()
  await expect(page).toHaveURL(/\/login$/)
  await page.getByRole('tab', { name: 'Créer un compte' }).click()
  await page.getByLabel('Nom', { exact: true }).fill(direction.lastName)
  await page.getByLabel('Prénom').fill(direction.firstName)
  await page.getByLabel('Email').fill(direction.email)
  await page.getByLabel('Mot de passe', { exact: true }).fill(direction.password)
  await page.getByLabel('Confirmer le mot de passe').fill('un-autre-mot')
  await page.getByRole('button', { name: 'Créer mon compte' }).click()
  await expect(page.getByText('Les deux mots de passe ne correspondent pas.')).toBeVisible()
  await page.getByLabel('Confirmer le mot de passe').fill(direction.password)
  await page.getByRole('button', { name: 'Créer mon compte' }).click()
  await expect.poll(async () => (await vantrel.call('app.state')).workstation.currentUserName).toBe('HOUNKPÈ Aïcha')

  // An account without a school starts at the start screen, whatever it asks for.
  await page.goto(`${vantrel.origin}/welcome`)
  await expect(page).toHaveURL(/\/start$/)
  await expect(page.getByRole('button', { name: 'Créer mon école' })).toBeVisible()
})

test('sign in, open the school, choose a post with its code, move around the shell', async ({ page, vantrel }) => {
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

  // The secretariat's department, its navigation, the search and the sync status.
  await page.getByRole('link', { name: /Administration scolaire/ }).click()
  await expect(page).toHaveURL(/\/app\/administration$/)
  const navigation = page.getByRole('navigation', { name: 'Administration scolaire' })
  await expect(navigation.getByRole('link', { name: 'Élèves' })).toBeVisible()
  await expect(navigation.getByRole('link', { name: 'Vue d’ensemble' })).toHaveAttribute('aria-current', 'page')
  await page.keyboard.press('Control+k')
  await expect(page.getByRole('dialog', { name: 'Recherche globale' })).toBeVisible()
  await page.keyboard.press('Escape')
  await expect(page.getByRole('dialog', { name: 'Recherche globale' })).toBeHidden()
  await page.getByRole('link', { name: /^Synchronisation ./ }).click()
  await expect(page).toHaveURL(/\/app\/status$/)
  await expect(page.getByRole('link', { name: /^Synchronisation ./ })).toContainText('Synchronisé')
})
