// The teaching catalog driven through the page against the real program: a subject and a
// teacher created in their forms, courses created for several classes at once (and refused whole
// when one class already has the subject), a course archived, the teacher's file and the school
// timetable.

import { test, expect } from './fixtures'
import { newClass, schoolWithPrimarySection } from './seed'

test('subjects, teachers and courses of several classes, through their screens', async ({ page, vantrel }) => {
  // An active year, a primary section, which classes need, then three classes.
  await schoolWithPrimarySection(vantrel)
  for (const name of ['6e A', '6e B', '5e A']) await newClass(vantrel, name, name.slice(0, 2))
  await page.goto(vantrel.address)

  // A subject, from the subjects list.
  await page.goto(`${vantrel.origin}/app/administration/subjects`)
  await expect(page.getByText('Aucune matière. Créez la première matière du référentiel.')).toBeVisible()
  await page.getByRole('button', { name: 'Créer une matière' }).click()
  let dialog = page.getByRole('dialog')
  await dialog.getByLabel('Nom', { exact: true }).fill('Mathématiques')
  await dialog.getByLabel('Abréviation').fill('MATH')
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByRole('cell', { name: 'Mathématiques' })).toBeVisible()
  await expect(page.getByText('1 matière', { exact: true })).toBeVisible()

  // A teacher whose form is refused first, then accepted.
  await page.goto(`${vantrel.origin}/app/administration/teachers`)
  await page.getByRole('button', { name: 'Créer un enseignant' }).click()
  dialog = page.getByRole('dialog')
  await dialog.getByLabel('Nom', { exact: true }).fill('DOSSOU')
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(dialog.getByRole('alert')).toContainText('Le prénom est obligatoire.')
  await dialog.getByLabel('Prénom').fill('Awa')
  await dialog.getByLabel('Matière principale').selectOption({ label: 'Mathématiques' })
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByText('DOSSOU Awa')).toBeVisible()

  // Courses for two classes at once.
  await page.goto(`${vantrel.origin}/app/administration/courses`)
  await page.getByRole('button', { name: 'Créer des cours pour plusieurs classes' }).click()
  dialog = page.getByRole('dialog')
  await dialog.getByLabel('Enseignant').selectOption({ label: 'DOSSOU Awa' })
  await dialog.getByLabel('6e A').check()
  await dialog.getByLabel('6e B').check()
  await dialog.getByRole('button', { name: 'Créer les cours' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByText('2 cours', { exact: true })).toBeVisible()

  // Again with every class: 6e A already has the subject, so nothing is created.
  await page.getByRole('button', { name: 'Créer des cours pour plusieurs classes' }).click()
  await dialog.getByRole('button', { name: 'Tout sélectionner' }).click()
  await dialog.getByRole('button', { name: 'Créer les cours' }).click()
  await expect(dialog.getByRole('alert')).toContainText('Aucun nouveau cours n’a été créé.')
  await dialog.getByRole('button', { name: 'Annuler' }).click()
  await expect(page.getByText('2 cours', { exact: true })).toBeVisible()

  // Archiving the course of 6e B.
  const row = page.getByRole('row').filter({ hasText: '6e B' })
  await row.getByRole('button', { name: 'Archiver le cours' }).click()
  dialog = page.getByRole('dialog')
  await expect(dialog).toContainText('6e B · Mathématiques et ses séances actives seront archivés.')
  await dialog.getByRole('button', { name: 'Archiver' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByText('1 cours', { exact: true })).toBeVisible()

  // The teacher's file lists what is left to him.
  await page.goto(`${vantrel.origin}/app/administration/teachers`)
  await page.getByRole('row').filter({ hasText: 'DOSSOU Awa' }).getByRole('button', { name: 'Voir le détail' }).click()
  await expect(page.getByRole('heading', { level: 1, name: 'DOSSOU Awa' })).toBeVisible()
  await page.getByRole('link', { name: 'Affectations' }).click()
  await expect(page.getByRole('table', { name: 'Affectations' }).getByRole('row')).toHaveCount(2)
  await expect(page.getByRole('cell', { name: '6e A', exact: true })).toBeVisible()

  // The course file, its overview and its evaluations tab.
  await page.goto(`${vantrel.origin}/app/administration/courses`)
  await page.getByRole('row').filter({ hasText: '6e A' }).getByRole('button', { name: 'Voir le détail' }).click()
  await expect(page.getByRole('heading', { level: 1, name: 'Mathématiques · 6e A' })).toBeVisible()
  await expect(page.getByText('Cours actif')).toBeVisible()
  await expect(page.getByRole('heading', { name: 'Enseignant responsable' })).toBeVisible()
  await page.getByRole('navigation', { name: 'Sections de la fiche cours' }).getByRole('link', { name: 'Évaluations' }).click()
  await expect(page).toHaveURL(/\/app\/administration\/courses\/[0-9a-f-]+\/assessments$/)
  await expect(page.getByRole('table', { name: 'Évaluations' })).toBeVisible()

  // The subject's page: its courses and classes, with what is left after the archive.
  await page.goto(`${vantrel.origin}/app/administration/subjects`)
  await page.getByRole('row').filter({ hasText: 'Mathématiques' }).getByRole('button', { name: 'Voir le détail' }).click()
  await expect(page.getByRole('heading', { level: 1, name: 'Mathématiques' })).toBeVisible()
  const associated = page.getByRole('table', { name: 'Cours et classes associés' })
  await expect(associated.getByRole('cell', { name: '6e A', exact: true })).toBeVisible()
  await expect(associated.getByRole('cell', { name: '6e B', exact: true })).toHaveCount(0)

  // No session is planned yet.
  await page.goto(`${vantrel.origin}/app/administration/schedule`)
  await expect(page.getByText('Aucune séance planifiée pour ce filtre.')).toBeVisible()
})
