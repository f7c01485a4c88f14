// The pupils' import driven through the page against the real program: the template workbook
// downloaded from the import screen, a filled workbook loaded with one row whose class does not
// exist, the preview checked, the two ready pupils imported; then found in the register and in
// the enrollments register with the registration fee of their class.

import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { test, expect, type Vantrel } from './fixtures'
import { newClass, schoolWithPrimarySection } from './seed'

const money = (amount: number) => `${new Intl.NumberFormat('fr-FR').format(amount)} F`

// The template's columns, then a former pupil, a new one and one of a class the school lacks.
const FILLED_SHEET = [
  'Nom,Prénom(s),Sexe (M/F),Date de naissance (JJ/MM/AAAA),Lieu de naissance,Matricule,Classe,Type (Nouveau/Ancien),Nom du responsable,Prénom du responsable,Lien (Père/Mère/Tuteur),Téléphone du responsable',
  'AGOSSOU,Koffi,M,05/09/2013,Cotonou,,CM1 A,Ancien,AGOSSOU,Rachida,Mère,+229 97 00 00 01',
  'BOCOVO,Sènan,F,12/01/2014,Porto-Novo,,cm1 a,Nouveau,BOCOVO,Rémi,Père,+229 96 00 00 02',
  'DOSSA,Léa,F,,,,CM9 Z,Nouveau,,,,',
].join('\n')

let folder = ''
let workbook = ''

// The filled sheet as a real workbook, written by the office suite from CSV (the date and phone
// columns kept as text, as a secretary types them).
test.beforeAll(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'vantrel-import-'))
  const csv = path.join(folder, 'eleves.csv')
  writeFileSync(csv, `${FILLED_SHEET}\n`)
  execFileSync(
    'soffice',
    [
      '--headless',
      `-env:UserInstallation=file://${path.join(folder, 'profile')}`,
      '--infilter=CSV:44,34,76,1,4/2/12/2',
      '--convert-to',
      'xlsx',
      '--outdir',
      folder,
      csv,
    ],
    { stdio: 'ignore', timeout: 120_000 },
  )
  workbook = path.join(folder, 'eleves.xlsx')
})

test.afterAll(() => {
  if (folder) rmSync(folder, { recursive: true, force: true })
})

// A school with an active year, a primary section and the class "CM1 A" charging 15 000 F at
// registration and 10 000 F at re-registration.
async function schoolWithChargedClass(vantrel: Vantrel): Promise<void> {
  await schoolWithPrimarySection(vantrel)
  const classId = await newClass(vantrel, 'CM1 A', 'CM1')
  const { configuration } = await vantrel.call('tariffs.classConfiguration', { classId })
  configuration.registration.amount = 15000
  configuration.reRegistration.amount = 10000
  await vantrel.call('tariffs.save', { configuration })
}

test('pupils imported from a filled workbook: the template, the checked preview, the ready rows created with their fees', async ({
  page,
  vantrel,
}) => {
  await schoolWithChargedClass(vantrel)
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/administration/students`)
  await page.getByRole('button', { name: 'Importer des élèves' }).click()
  await expect(page).toHaveURL(/\/app\/administration\/students\/import$/)
  await expect(page.getByRole('heading', { name: 'Importer des élèves' })).toBeVisible()
  const panel = page.getByRole('region', { name: 'Canevas' })
  await expect(panel).toContainText('Classes actives1')

  // The template: its name, and the class listed in it.
  const download = page.waitForEvent('download')
  await page.getByRole('button', { name: 'Télécharger le canevas Excel' }).click()
  const template = await download
  expect(template.suggestedFilename()).toBe('Canevas_import_eleves.xlsx')
  const sheets = execFileSync('unzip', ['-p', await template.path()]).toString('utf8')
  expect(['CM1 A', 'Prénom(s)', 'Consignes'].map((text) => sheets.includes(text))).toEqual([true, true, true])

  // The filled workbook: two rows ready, the third's class unknown.
  await page.getByLabel('Sélectionner le canevas rempli (.xlsx ou .csv)').setInputFiles(workbook)
  await expect(page.getByText('3 ligne(s) détectée(s)')).toBeVisible()
  await expect(page.getByText('2 prête(s)')).toBeVisible()
  await expect(page.getByText('1 à corriger')).toBeVisible()
  const preview = page.getByRole('table', { name: 'Aperçu de l’import' })
  await expect(preview.getByRole('row', { name: /AGOSSOU Koffi/ })).toContainText('05/09/2013')
  await expect(preview.getByRole('row', { name: /AGOSSOU Koffi/ })).toContainText('Ancien')
  await expect(preview.getByRole('row', { name: /AGOSSOU Koffi/ })).toContainText('AGOSSOU Rachida · +229 97 00 00 01')
  await expect(preview.getByRole('row', { name: /BOCOVO Sènan/ })).toContainText('Prête')
  const refused = preview.getByRole('row', { name: /DOSSA Léa/ })
  await expect(refused).toContainText('À corriger')
  await expect(refused).toContainText('Classe «\u00a0CM9 Z\u00a0» introuvable dans l’année en cours.')

  // The import: the notice, and only the row to correct left on the page.
  await page.getByRole('button', { name: 'Importer 2 élève(s)' }).click()
  await expect(page.getByText('2 élèves importés.')).toBeVisible()
  await expect(page.getByText('1 ligne(s) détectée(s)')).toBeVisible()
  await expect(preview.getByRole('row')).toHaveCount(2)
  await expect(refused).toBeVisible()
  await expect(page.getByRole('button', { name: 'Importer les élèves' })).toBeDisabled()

  // In the register, in their class; in the enrollments register, charged by their type.
  await page.goto(`${vantrel.origin}/app/administration/students`)
  await expect(page.getByText('2 élèves', { exact: true })).toBeVisible()
  for (const name of ['AGOSSOU Koffi', 'BOCOVO Sènan']) {
    await expect(page.getByRole('row', { name: new RegExp(name) }).getByRole('cell', { name: 'CM1 A' })).toBeVisible()
  }
  await page.goto(`${vantrel.origin}/app/finance/enrollments`)
  const former = page.getByRole('row', { name: /AGOSSOU Koffi/ })
  await expect(former.getByRole('cell', { name: 'Réinscription', exact: true })).toBeVisible()
  await expect(former.getByRole('cell', { name: money(10000) }).first()).toBeVisible()
  const newcomer = page.getByRole('row', { name: /BOCOVO Sènan/ })
  await expect(newcomer.getByRole('cell', { name: 'Inscription', exact: true })).toBeVisible()
  await expect(newcomer.getByRole('cell', { name: money(15000) }).first()).toBeVisible()
})
