// The classes screens driven through the page against the real program: a class refused, then
// created in its form, the list's search, the class file and its students' export, and the class
// archived.

import { test, expect } from './fixtures'
import { schoolWithActiveYearAndSections } from './seed'

test('a secondary class created, searched, opened, exported and archived through its screens', async ({ page, vantrel }) => {
  // An active year, and a primary and a secondary section.
  await schoolWithActiveYearAndSections(vantrel, [
    { name: 'Primaire', type: 'Primaire' },
    { name: 'Secondaire', type: 'Secondaire' },
  ])
  await page.goto(vantrel.address)

  await page.goto(`${vantrel.origin}/app/administration/classes`)
  await expect(page.getByText('Aucune classe pour cette année. Créez la première classe.')).toBeVisible()

  // The form answers the core's first problem, then creates the class.
  await page.getByRole('button', { name: 'Créer une classe' }).click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByRole('heading', { name: 'Nouvelle classe' })).toBeVisible()
  await dialog.getByLabel('Cycle').selectOption({ label: 'Secondaire' })
  await expect(dialog.getByLabel('Professeur principal')).toBeVisible()
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(dialog.getByRole('alert')).toContainText('Le nom de la classe est obligatoire.')
  await dialog.getByLabel('Nom de la classe').fill('6e A')
  await dialog.getByLabel('Niveau').fill('6e')
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(dialog).toBeHidden()

  const row = page.getByRole('row', { name: /6e A/ })
  await expect(row.getByRole('cell', { name: 'Non affecté' })).toBeVisible()
  await expect(page.getByText('1 classe', { exact: true })).toBeVisible()

  // A search that matches nothing says so.
  await page.getByRole('searchbox').fill('CM2')
  await expect(page.getByText('Aucune classe ne correspond aux filtres.')).toBeVisible()
  await page.getByRole('searchbox').fill('')
  await expect(row).toBeVisible()

  // The class file, its students tab and their export, named after the class.
  await row.getByRole('button', { name: 'Voir le détail' }).click()
  await expect(page.getByRole('heading', { name: '6e A' })).toBeVisible()
  await expect(page.getByText('Classe active')).toBeVisible()
  await page.getByRole('navigation', { name: 'Sections de la fiche classe' }).getByRole('link', { name: 'Élèves' }).click()
  await expect(page).toHaveURL(/\/app\/administration\/classes\/[0-9a-f-]+\/students$/)
  await expect(page.getByText('Aucun élève inscrit dans cette classe.')).toBeVisible()
  const download = page.waitForEvent('download')
  await page.getByRole('button', { name: 'Exporter les élèves' }).click()
  expect((await download).suggestedFilename()).toBe('6e A-students.csv')
  const tabs = page.getByRole('navigation', { name: 'Sections de la fiche classe' })
  await tabs.getByRole('link', { name: 'Enseignement' }).click()
  await expect(page.getByText('Aucun cours pour cette classe.')).toBeVisible()
  await tabs.getByRole('link', { name: 'Résultats' }).click()
  await expect(page.getByText('Taux de réussite', { exact: true })).toBeVisible()

  // Archived, the class leaves the list.
  await page.goto(`${vantrel.origin}/app/administration/classes`)
  await page.getByRole('row', { name: /6e A/ }).getByRole('button', { name: 'Archiver la classe' }).click()
  await expect(dialog.getByRole('heading', { name: 'Archiver 6e A\u00a0?' })).toBeVisible()
  await dialog.getByRole('button', { name: 'Archiver la classe' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByText('Aucune classe pour cette année. Créez la première classe.')).toBeVisible()
})

test('a program added in the program manager, then a wave of it, whose program can no longer be archived', async ({
  page,
  vantrel,
}) => {
  // An active year and a training centre, whose groups are waves.
  await schoolWithActiveYearAndSections(vantrel, [{ name: 'Formation', type: 'Centre de formation' }])
  await page.goto(vantrel.address)

  await page.goto(`${vantrel.origin}/app/administration/classes`)
  await expect(page.getByRole('heading', { name: 'Programmes et vagues' })).toBeVisible()
  await page.getByRole('button', { name: 'Gérer les programmes' }).click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByRole('heading', { name: 'Programmes & filières' })).toBeVisible()
  await dialog.getByLabel('Nom court').fill('DEV WEB')
  await dialog.getByLabel('Nom du programme').fill('Développement web/mobile')
  await dialog.getByRole('button', { name: 'Ajouter' }).click()
  const programs = dialog.getByRole('list', { name: 'Programmes' })
  await expect(programs.getByText('Formation · 0 groupe actif')).toBeVisible()
  await expect(programs.getByRole('button', { name: 'Archiver le programme Développement web/mobile' })).toBeVisible()
  await dialog.getByRole('button', { name: 'Fermer' }).click()

  // The new group of the section is a wave: it asks for its program and its dates.
  await page.getByRole('button', { name: 'Créer une classe' }).click()
  await expect(dialog.getByRole('heading', { name: 'Nouvelle vague' })).toBeVisible()
  await dialog.getByLabel('Nom de la classe').fill('Vague juillet')
  await dialog.getByLabel('Niveau').fill('N1')
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(dialog.getByRole('alert')).toContainText('Une vague doit être rattachée à un programme.')
  await dialog.getByLabel('Programme').selectOption({ label: 'Développement web/mobile' })
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByRole('row', { name: /Vague juillet/ })).toBeVisible()

  // A program with an active wave is not offered for archiving.
  await page.getByRole('button', { name: 'Gérer les programmes' }).click()
  await expect(programs.getByText('Formation · 1 groupe actif')).toBeVisible()
  await expect(programs.getByRole('button', { name: 'Archiver le programme Développement web/mobile' })).toHaveCount(0)
})
