// A school founded from the interface and set up: the onboarding with two kinds of teaching,
// the Direction's post, a section added in the settings, the next school year created and
// made active; then a second device of the same account finds it all.

import { test, expect } from './fixtures'
import { direction, directionPin } from './seed'

test('found a school, add a section, prepare and activate the next year, find it all on a second device', async ({
  page,
  network,
}) => {
  const device = await network.device()
  await page.goto(device.address)
  await page.goto(`${device.origin}/login`)
  await page.getByRole('tab', { name: 'Créer un compte' }).click()
  await page.getByLabel('Nom', { exact: true }).fill(direction.lastName)
  await page.getByLabel('Prénom').fill(direction.firstName)
  await page.getByLabel('Email').fill(direction.email)
  await page.getByLabel('Mot de passe', { exact: true }).fill(direction.password)
  await page.getByLabel('Confirmer le mot de passe').fill(direction.password)
  await page.getByRole('button', { name: 'Créer mon compte' }).click()

  // Onboarding: the school step.
  await expect(page).toHaveURL(/\/onboarding\/school$/)
  await page.getByLabel('Nom de l’établissement').fill('Complexe scolaire Les Palmiers')
  await page.getByRole('button', { name: 'Primaire' }).click()
  await page.getByRole('button', { name: 'Secondaire général' }).click()
  await expect(page.getByRole('button', { name: 'Secondaire général' })).toHaveAttribute('aria-pressed', 'true')
  await page.getByText('2026 – 2027', { exact: true }).click()
  await expect(page.getByRole('radio', { name: '2026 – 2027' })).toBeChecked()
  await page.getByLabel('Ville').fill('Cotonou')
  await page.getByRole('button', { name: 'Continuer' }).click()

  // The access step: the Direction's code, typed twice.
  await page.getByLabel('Code d’accès de la Direction').fill(directionPin)
  await page.getByLabel('Confirmez le code').fill(directionPin)
  await page.getByRole('button', { name: 'Créer l’école' }).click()

  // The Direction's post with its code, then the launcher.
  await expect(page).toHaveURL(/\/poste$/, { timeout: 20_000 })
  await page.getByText('Direction', { exact: true }).click()
  await page.getByLabel('Code d’accès').fill(directionPin)
  await page.getByRole('button', { name: 'Ouvrir Vantrel' }).click()
  await expect(page).toHaveURL(/\/app\/departments$/)
  await expect(page.getByText('Complexe scolaire Les Palmiers').first()).toBeVisible()

  // Settings: a nursery section.
  await page.goto(`${device.origin}/app/settings/school`)
  await page.getByRole('button', { name: 'Ajouter une section' }).click()
  const added = page
    .getByRole('article')
    .filter({ has: page.getByRole('button', { name: 'Retirer cette nouvelle section' }) })
  await added.getByLabel('Nom de la section').fill('Maternelle')
  await added.getByLabel('Secteur').selectOption({ label: 'Petite enfance' })
  await added.getByRole('button', { name: 'Maternelle' }).click()
  await expect(added.getByRole('button', { name: 'Maternelle' })).toHaveAttribute('aria-pressed', 'true')
  await page.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(page.getByText('Configuration enregistrée et journalisée.')).toBeVisible()
  // Its periods and evaluation types came with it.
  const grading = await device.call('grading.sections')
  const nursery = grading.sections.find((section: { name: string }) => section.name === 'Maternelle')
  expect(nursery.periods.map((period: { name: string }) => period.name)).toEqual(['Période 1', 'Période 2', 'Période 3'])
  const { types } = await device.call('grading.evaluationTypes', { profileId: nursery.id })
  expect(types.map((type: { code: string }) => type.code)).toEqual(['OBSERVATION', 'ACTIVITE', 'BILAN'])

  // Years: the next one with its three proposed periods, then made active.
  await page.goto(`${device.origin}/app/administration/years`)
  await page.getByRole('button', { name: 'Créer une année scolaire' }).click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByLabel('Nom', { exact: true })).toHaveValue('2027 – 2028')
  await dialog.getByRole('button', { name: 'Créer le brouillon' }).click()
  await expect(page).toHaveURL(/\/app\/administration\/years\/[0-9a-f-]+$/)
  await page.getByRole('button', { name: 'Activer' }).click()
  await page.getByRole('dialog').getByRole('button', { name: 'Activer' }).click()
  await expect(page.getByText('Année active modifiée')).toBeVisible()

  // The switcher shows it as the active year, and the previous one closed.
  await page.getByRole('button', { name: /Contexte de travail/ }).click()
  const switcher = page.getByRole('dialog', { name: 'Contexte de travail' })
  await expect(switcher.getByRole('button', { name: /2027 – 2028/ })).toContainText('Année active par défaut')
  const { years } = await device.call('years.list')
  expect(years.map((year: { name: string; status: string }) => [year.name, year.status])).toEqual([
    ['2027 – 2028', 'active'],
    ['2026 – 2027', 'closed'],
  ])
  await device.call('sync.synchronize')

  // A second device of the same account opens the same school with everything in it.
  const other = await network.device()
  await other.call('session.login', { identifier: direction.email, password: direction.password })
  const { workstation } = await other.call('app.state')
  await other.call('schools.open', { schoolId: workstation.schools[0].id })
  const { posts } = await other.call('posts.choices')
  await other.call('posts.select', { roleKey: 'direction', postId: posts[0].id, pin: directionPin })
  const settings = await other.call('settings.school')
  expect(settings.sections.map((section: { name: string }) => section.name)).toEqual([
    'Primaire',
    'Secondaire général',
    'Maternelle',
  ])
  const state = await other.call('app.state')
  expect(state.context.year.name).toBe('2027 – 2028')
  expect(state.context.year.status).toBe('active')
})
