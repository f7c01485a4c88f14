// The pupils' screens driven through the page against the real program: a pupil created in the
// four steps with his guardian and a photo cropped to 7:9, found in the register, opened with
// each tab of his file and edited (a new photo saved at once); then, in a register of three
// pupils, one archived, one created by mistake deleted for good, and the register exported to a
// workbook from its menu; a pupil moved to another class from his file, his enrollment type
// corrected by the Direction, removed from his class in its file and added to a class from its
// file; last, the class's optional cantine given to a pupil from his account.

import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import path from 'node:path'
import { test, expect, type Vantrel } from './fixtures'
import { newClass, schoolWithPrimarySection } from './seed'

const PHOTO = path.join(__dirname, 'pupil-photo.png')

// A school with an active year, a primary section and the class "CM1 A"; answers the class.
async function schoolWithClass(vantrel: Vantrel): Promise<string> {
  await schoolWithPrimarySection(vantrel)
  return newClass(vantrel, 'CM1 A', 'CM1')
}

test('a pupil created in four steps with his guardian and a cropped photo, found in the register, his file opened tab by tab', async ({
  page,
  vantrel,
}) => {
  await schoolWithClass(vantrel)
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/administration/students`)
  await expect(page.getByText('Aucun élève inscrit pour cette année.')).toBeVisible()
  await page.getByRole('button', { name: 'Créer un élève' }).click()
  await expect(page.getByRole('heading', { name: 'Créer un dossier élève' })).toBeVisible()

  // Identity, and the photo cropped in its dialog.
  await page.getByLabel('Nom', { exact: true }).fill('AGOSSOU')
  await page.getByLabel('Prénom(s)').fill('Koffi')
  await page.getByLabel('Sexe').selectOption({ label: 'Masculin' })
  await page.getByLabel('Photo de l’élève').setInputFiles(PHOTO)
  const crop = page.getByRole('dialog')
  await expect(crop.getByRole('heading', { name: 'Recadrer la photo' })).toBeVisible()
  await crop.getByLabel('Zoom').fill('1.5')
  const frame = crop.getByRole('img', { name: 'Aperçu du recadrage' })
  const box = (await frame.boundingBox())!
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
  await page.mouse.down()
  await page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2 + 10, { steps: 4 })
  await page.mouse.up()
  await crop.getByRole('button', { name: 'Utiliser cette photo' }).click()
  await expect(crop).toBeHidden()
  await expect(page.getByRole('img', { name: 'Photo de l’élève' })).toHaveAttribute('src', /^data:image\/jpeg;base64,/)

  // The guardian: a phone without his name is refused by the core at the end.
  await page.getByRole('button', { name: 'Suivant' }).click()
  const guardian = page.getByRole('group', { name: 'Parent de l’élève' })
  await guardian.getByLabel('Téléphone', { exact: true }).fill('+229 97 00 00 01')
  await page.getByRole('button', { name: 'Suivant' }).click()
  await expect(page.getByLabel('Classe')).toHaveValue(/.+/)
  await expect(page.getByRole('radio', { name: /Nouvel élève/ })).toBeChecked()
  await page.getByRole('button', { name: 'Suivant' }).click()
  await expect(page.getByText('Généré automatiquement')).toBeVisible()
  await page.getByRole('button', { name: 'Créer le dossier' }).click()
  await expect(page.getByRole('alert')).toContainText('Le nom du responsable est obligatoire.')
  await page.getByRole('button', { name: 'Parent de l’élève' }).click()
  await guardian.getByLabel('Nom', { exact: true }).fill('AGOSSOU')
  await guardian.getByLabel('Prénom(s)').fill('Rachida')
  await page.getByRole('button', { name: 'Vérification' }).click()
  await expect(page.getByText('AGOSSOU Rachida · +229 97 00 00 01')).toBeVisible()
  await page.getByRole('button', { name: 'Créer le dossier' }).click()

  // His file: the generated matricule, his class, his photo, no average yet.
  await expect(page).toHaveURL(/\/app\/administration\/students\/[0-9a-f-]+$/)
  await expect(page.getByRole('heading', { name: 'AGOSSOU Koffi' })).toBeVisible()
  await expect(page.getByText(/^MAT-\d{4}-[0-9A-F]{6} · CM1 A · /)).toBeVisible()
  await expect(page.getByRole('img', { name: 'Photo de AGOSSOU Koffi' })).toHaveAttribute('src', /^data:image\/jpeg/)
  await expect(page.getByText('Non calculée').first()).toBeVisible()
  await expect(page.getByText('Dossier administratif à compléter')).toBeVisible()
  const tabs = page.getByRole('navigation', { name: 'Sections du dossier élève' })
  await tabs.getByRole('link', { name: 'Dossier' }).click()
  await expect(page.getByText('À compléter', { exact: true })).toBeVisible()
  await tabs.getByRole('link', { name: 'Gestion financière' }).click()
  await expect(page.getByRole('table', { name: 'Historique scolaire' }).getByRole('row', { name: /CM1 A/ })).toContainText(
    'Nouvel élève · Inscription',
  )
  await tabs.getByRole('link', { name: 'Résultats' }).click()
  await expect(page.getByText('Aucune moyenne calculée')).toBeVisible()
  await tabs.getByRole('link', { name: 'Bulletins' }).click()
  await expect(page.getByText('Aucun bulletin généré pour l’élève.')).toBeVisible()
  await tabs.getByRole('link', { name: 'Finances' }).click()
  await expect(page.getByText('Aucun paiement pour l’année.')).toBeVisible()

  // In the register, with his photo; a search that matches nothing says so.
  await page.goto(`${vantrel.origin}/app/administration/students`)
  const row = page.getByRole('row', { name: /AGOSSOU Koffi/ })
  await expect(row.getByRole('cell', { name: 'CM1 A' })).toBeVisible()
  await expect(row.getByRole('img', { name: 'Photo de AGOSSOU Koffi' })).toBeVisible()
  await page.getByRole('searchbox').fill('zz')
  await expect(page.getByText('Aucun élève ne correspond à la recherche.')).toBeVisible()
  await page.getByRole('searchbox').fill('agossou')
  await expect(row).toBeVisible()

  // Edited from the register: the form opens on his records; a new photo is saved at once.
  await row.getByRole('button', { name: 'Modifier le dossier de l’élève' }).click()
  await expect(page).toHaveURL(/\/profile\?edit=1$/)
  const edit = page.getByRole('dialog', { name: 'Modifier le dossier' })
  await edit.getByLabel('Photo de l’élève').setInputFiles(PHOTO)
  await page.getByRole('dialog', { name: 'Recadrer la photo' }).getByRole('button', { name: 'Utiliser cette photo' }).click()
  await expect(page.getByText('Photo enregistrée')).toBeVisible()
  await edit.getByLabel('Lieu de naissance').fill('Porto-Novo')
  await edit.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(edit).toBeHidden()
  await expect(page.getByText('Porto-Novo')).toBeVisible()
  const stored = await vantrel.call('students.formData', { studentId: page.url().split('/').at(-2) })
  expect(stored.birthPlace).toBe('Porto-Novo')
})

test('a pupil archived and one created by mistake deleted from the register, which is exported to a workbook', async ({
  page,
  vantrel,
}) => {
  const classId = await schoolWithClass(vantrel)
  for (const [lastName, firstName] of [
    ['AHOUANDJINOU', 'Mireille'],
    ['BOCOVO', 'Sènan'],
    ['DOSSA', 'Erreur'],
  ]) {
    await vantrel.call('students.create', {
      form: { firstName, lastName, guardian: {}, secondGuardian: {}, enrollment: { classId, enrollmentType: 'registration' } },
    })
  }
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/administration/students`)
  await expect(page.getByText('3 élèves', { exact: true })).toBeVisible()

  // The export of every row, from the list's menu.
  await page.getByRole('button', { name: 'Exporter' }).click()
  const download = page.waitForEvent('download')
  await page.getByRole('menu', { name: 'Exporter' }).getByRole('menuitem', { name: 'Excel' }).click()
  const workbook = await download
  expect(workbook.suggestedFilename()).toMatch(/\.xlsx$/)
  const workbookPath = await workbook.path()
  expect(readFileSync(workbookPath).subarray(0, 2).toString('latin1')).toBe('PK')
  const sheets = execFileSync('unzip', ['-p', workbookPath]).toString('utf8')
  expect(['AHOUANDJINOU', 'BOCOVO', 'DOSSA', 'Téléphone responsable'].map((text) => sheets.includes(text))).toEqual([
    true,
    true,
    true,
    true,
  ])

  // Archived: he leaves the register.
  await page.getByRole('checkbox', { name: 'Sélectionner AHOUANDJINOU Mireille' }).check()
  const bar = page.getByRole('region', { name: 'Élèves sélectionnés' })
  await expect(bar).toContainText('1 élève sélectionné')
  await bar.getByRole('button', { name: 'Archiver' }).click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByRole('heading', { name: /Archiver les élèves sélectionnés/ })).toBeVisible()
  await expect(dialog).toContainText('1 dossier sera retiré du registre actif.')
  await dialog.getByRole('button', { name: 'Archiver les élèves' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByRole('row', { name: /AHOUANDJINOU/ })).toBeHidden()
  await expect(page.getByText('2 élèves', { exact: true })).toBeVisible()

  // Created by mistake: deleted for good by the Direction.
  await page.getByRole('checkbox', { name: 'Sélectionner DOSSA Erreur' }).check()
  await bar.getByRole('button', { name: 'Supprimer définitivement' }).click()
  await expect(dialog.getByRole('heading', { name: /Supprimer définitivement/ })).toBeVisible()
  await expect(dialog).toContainText('1 dossier sélectionné.')
  await dialog.getByRole('button', { name: 'Supprimer définitivement' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByRole('row', { name: /DOSSA/ })).toBeHidden()
  await expect(page.getByText('1 élève', { exact: true })).toBeVisible()
  await expect(page.getByRole('row', { name: /BOCOVO Sènan/ })).toBeVisible()
})

test('a pupil moved to another class from his file, removed from it in the class file, then added to a class from its file', async ({ page, vantrel }) => {
  const firstClassId = await schoolWithClass(vantrel)
  const secondClassId = await newClass(vantrel, 'CM2 B', 'CM2')
  const { studentId } = await vantrel.call('students.create', {
    form: {
      firstName: 'Ayaba',
      lastName: 'SOGLO',
      guardian: {},
      secondGuardian: {},
      enrollment: { classId: firstClassId, enrollmentType: 'registration' },
    },
  })
  await page.goto(vantrel.address)

  // From his file: moved to CM2 B, his former class kept in his history.
  await page.goto(`${vantrel.origin}/app/administration/students/${studentId}/school`)
  await page.getByRole('button', { name: 'Changer la classe de l’élève' }).click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByRole('heading', { name: 'Changer de classe' })).toBeVisible()
  await dialog.getByRole('button', { name: 'Changer de classe' }).click()
  await expect(dialog.getByRole('alert')).toContainText('Sélectionnez la nouvelle classe.')
  await dialog.getByLabel('Nouvelle classe').selectOption({ label: 'CM2 B' })
  await dialog.getByRole('button', { name: 'Changer de classe' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByText(/ · CM2 B · /)).toBeVisible()
  const history = page.getByRole('table', { name: 'Historique scolaire' })
  await expect(history.getByRole('row', { name: /CM1 A/ })).toContainText('Retirée')
  await expect(history.getByRole('row', { name: /CM2 B/ })).toContainText('En cours')

  // The Direction corrects the enrollment type before any payment.
  await page.getByRole('button', { name: 'Modifier le type' }).click()
  const typeDialog = page.getByRole('dialog', { name: 'Modifier le type' })
  await expect(typeDialog).toContainText('Correction réservée à la Direction pour SOGLO Ayaba.')
  await typeDialog.getByRole('radio', { name: 'Ancien élève · Réinscription' }).check()
  await typeDialog.getByRole('button', { name: 'Modifier le type' }).click()
  await expect(typeDialog).toBeHidden()
  await expect(history.getByRole('row', { name: /CM2 B/ })).toContainText('Ancien élève · Réinscription')

  // From CM2 B's file: removed after a confirmation; then added to CM1 A from its file.
  await page.goto(`${vantrel.origin}/app/administration/classes/${secondClassId}/students`)
  const row = page.getByRole('table', { name: 'Élèves de la classe' }).getByRole('row', { name: /SOGLO Ayaba/ })
  await expect(row).toContainText('En cours')
  await row.getByRole('button', { name: 'Retirer SOGLO Ayaba de la classe' }).click()
  const confirmation = page.getByRole('alertdialog', { name: 'Retirer SOGLO Ayaba\u00a0?' })
  await expect(confirmation).toContainText('Son inscription en CM2 B sera clôturée aujourd’hui')
  await confirmation.getByRole('button', { name: 'Retirer de la classe' }).click()
  await expect(row.getByRole('button', { name: 'Retirer SOGLO Ayaba de la classe' })).toBeHidden()
  expect((await vantrel.call('students.workspace', { studentId })).record.class_id).toBeNull()

  await page.goto(`${vantrel.origin}/app/administration/classes/${firstClassId}/students`)
  await page.getByRole('button', { name: 'Ajouter un élève' }).click()
  await expect(dialog.getByText('Sans classe cette année')).toBeVisible()
  await dialog.getByRole('button', { name: 'Ajouter SOGLO Ayaba' }).click()
  await expect(dialog).toBeHidden()
  await expect(
    page.getByRole('table', { name: 'Élèves de la classe' }).getByRole('row', { name: /SOGLO Ayaba/ }).getByText('En cours'),
  ).toBeVisible()
  expect((await vantrel.call('students.workspace', { studentId })).record.class_id).toBe(firstClassId)
})

test('an optional fee of the class given from the pupil’s account', async ({ page, vantrel }) => {
  const classId = await schoolWithClass(vantrel)
  // The class's cantine, given on request only.
  const { configuration } = await vantrel.call('tariffs.classConfiguration', { classId })
  configuration.extras = [
    { id: null, kind: 'extra', label: 'Cantine', amount: 15000, automatic: false, installments: [], assignmentCount: 0 },
  ]
  await vantrel.call('tariffs.save', { configuration })
  const { studentId } = await vantrel.call('students.create', {
    form: {
      firstName: 'Ayaba',
      lastName: 'SOGLO',
      guardian: {},
      secondGuardian: {},
      enrollment: { classId, enrollmentType: 'registration' },
    },
  })
  await page.goto(vantrel.address)

  await page.goto(`${vantrel.origin}/app/administration/students/${studentId}/finance`)
  const assigned = page.getByRole('table', { name: 'Frais affectés' })
  const optional = page.getByRole('region', { name: 'Frais optionnels' })
  await expect(page.getByText('Aucun frais affecté.')).toBeVisible()
  await optional.getByLabel('Frais optionnel').selectOption({ index: 1 })
  await optional.getByRole('button', { name: 'Affecter à cet élève' }).click()
  await expect(assigned.getByRole('row', { name: /Cantine/ })).toContainText('15\u202f000')
  await expect(optional).toBeHidden()
  const { fees } = await vantrel.call('optionalFees.list', { studentId })
  expect(fees).toEqual([])
})
