// The finance screens driven through the page against the real program: a class's tariff set on
// its tariff screen (registration, and a tuition split in three instalments), a pupil enrolled in
// that class found in the enrollments register with his registration fee, the class's tuition
// changed from the class form and applied to the pupils already charged, and the enrollments
// register exported to a workbook.

import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { test, expect, type Vantrel } from './fixtures'
import { newClass, schoolWithPrimarySection } from './seed'

const money = (amount: number) => `${new Intl.NumberFormat('fr-FR').format(amount)} F`

// A school with an active year, a primary section and the class "CM1 A"; answers the class.
async function schoolWithClass(vantrel: Vantrel): Promise<string> {
  await schoolWithPrimarySection(vantrel)
  return newClass(vantrel, 'CM1 A', 'CM1')
}

// Koffi AGOSSOU, a new pupil of the class, with his guardian.
async function enrollPupil(vantrel: Vantrel, classId: string): Promise<void> {
  await vantrel.call('students.create', {
    form: {
      firstName: 'Koffi',
      lastName: 'AGOSSOU',
      gender: 'M',
      guardian: { firstName: 'Rachida', lastName: 'AGOSSOU', relationship: 'Mère', phone: '+229 97 00 00 01' },
      secondGuardian: {},
      enrollment: { classId, enrolledOn: '2026-09-15', enrollmentType: 'registration' },
    },
  })
}

test('a class tariff configured, a pupil charged, the tuition changed from the class form, the register exported', async ({
  page,
  vantrel,
}) => {
  const classId = await schoolWithClass(vantrel)
  await page.goto(vantrel.address)

  // The tariffs list: the class is still to configure.
  await page.goto(`${vantrel.origin}/app/finance/fees`)
  await expect(page.getByRole('heading', { name: 'Tarifs et échéances' })).toBeVisible()
  const classRow = page.getByRole('row', { name: /CM1 A/ })
  await expect(classRow.getByText('À configurer')).toBeVisible()
  await classRow.getByRole('link', { name: 'Configurer CM1 A' }).click()

  // Its tariff: a registration fee, and a tuition the core splits in three.
  await expect(page).toHaveURL(new RegExp(`/app/finance/fees/class/${classId}$`))
  await expect(page.getByRole('heading', { name: 'CM1 A', level: 1 })).toBeVisible()
  await page.getByLabel('Nouvelle inscription').fill('15000')
  await page.getByLabel('Scolarité annuelle (FCFA)').fill('100000')
  await page.getByLabel('Nombre d’échéances · Scolarité').fill('3')
  await page.getByRole('button', { name: 'Répartir automatiquement · Scolarité' }).click()
  const schedule = page.getByRole('table', { name: 'Échéancier · Scolarité' })
  await expect(schedule.getByRole('row')).toHaveCount(4)
  await expect(schedule.getByLabel('Montant de l’échéance 1 · Scolarité')).toHaveValue('33333')
  await expect(schedule.getByLabel('Montant de l’échéance 3 · Scolarité')).toHaveValue('33334')
  await expect(schedule.getByLabel('Libellé de l’échéance 2 · Scolarité')).toHaveValue('Tranche 2')
  const summary = page.getByRole('region', { name: 'Récapitulatif' })
  await expect(summary.getByText(money(115000))).toBeVisible()

  // A label left blank on an instalment is refused by the core, under "Configuration impossible".
  await schedule.getByLabel('Libellé de l’échéance 2 · Scolarité').fill('')
  await page.getByRole('button', { name: 'Enregistrer les tarifs' }).click()
  const refusal = page.getByRole('alert').filter({ hasText: 'Configuration impossible' })
  await expect(refusal).toContainText('Le libellé de l’échéance 2 est obligatoire.')
  await schedule.getByLabel('Libellé de l’échéance 2 · Scolarité').fill('Tranche 2')
  await page.getByRole('button', { name: 'Enregistrer les tarifs' }).click()
  await expect(page.getByText('Les tarifs de la classe ont été enregistrés.')).toBeVisible()
  await expect(refusal).toBeHidden()

  await page.getByRole('link', { name: 'Toutes les classes' }).click()
  await expect(classRow.getByText('Configurée')).toBeVisible()
  await expect(classRow.getByText('3 échéance(s)')).toBeVisible()

  // A pupil enrolled in the class is charged its registration fee.
  await enrollPupil(vantrel, classId)
  await page.goto(`${vantrel.origin}/app/finance/enrollments`)
  await expect(page.getByRole('heading', { name: 'Inscriptions et réinscriptions' })).toBeVisible()
  const pupilRow = page.getByRole('row', { name: /AGOSSOU Koffi/ })
  await expect(pupilRow.getByRole('cell', { name: 'CM1 A' })).toBeVisible()
  await expect(pupilRow.getByRole('cell', { name: 'Inscription', exact: true })).toBeVisible()
  await expect(pupilRow.getByRole('cell', { name: money(15000) }).first()).toBeVisible()
  await expect(pupilRow.getByText('Non payée')).toBeVisible()
  await page.getByLabel('Type').selectOption({ label: 'Réinscriptions' })
  await expect(page.getByText('Aucune inscription ne correspond aux filtres.')).toBeVisible()
  await page.getByLabel('Type').selectOption({ label: 'Tous les types' })
  await expect(pupilRow).toBeVisible()

  // The register's workbook holds the pupil.
  await page.getByRole('button', { name: 'Exporter' }).click()
  const download = page.waitForEvent('download')
  await page.getByRole('menu', { name: 'Exporter' }).getByRole('menuitem', { name: 'Excel' }).click()
  const file = await download
  expect(file.suggestedFilename()).toMatch(/\.xlsx$/)
  const path = await file.path()
  expect(readFileSync(path).subarray(0, 2).toString('latin1')).toBe('PK')
  const sheets = execFileSync('unzip', ['-p', path]).toString('utf8')
  expect(sheets).toContain('AGOSSOU Koffi')

  // The class form changes the tuition: the pupil already charged makes it ask first.
  await page.goto(`${vantrel.origin}/app/administration/classes`)
  await page.getByRole('row', { name: /CM1 A/ }).getByRole('button', { name: 'Modifier la classe' }).click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByLabel('Scolarité annuelle (FCFA)')).toHaveValue('100000')
  await dialog.getByLabel('Scolarité annuelle (FCFA)').fill('120000')
  await dialog.getByLabel('Nombre d’échéances').fill('3')
  await dialog.getByRole('button', { name: 'Répartir' }).click()
  await expect(dialog.getByLabel('Montant de l’échéance 1')).toHaveValue('40000')
  // The class form asks a due date for each instalment.
  for (const [position, date] of ['15/10/2026', '15/01/2027', '15/04/2027'].entries()) {
    await dialog.getByLabel(`Date de l’échéance ${position + 1}`).fill(date)
  }
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  const question = page.getByRole('alertdialog')
  await expect(question.getByText('Appliquer la nouvelle scolarité\u00a0?')).toBeVisible()
  await expect(question).toContainText('La scolarité actuelle est déjà affectée à 1 élève(s).')
  await question.getByRole('button', { name: 'Appliquer à tous les élèves' }).click()
  await expect(dialog).toBeHidden()

  // The new tuition is the class's, and the pupil is assigned to it.
  await page.goto(`${vantrel.origin}/app/finance/fees`)
  await expect(classRow.getByText(money(120000))).toBeVisible()
  await expect(classRow.getByText('1 élève(s)')).toBeVisible()
  await classRow.getByRole('link', { name: 'Configurer CM1 A' }).click()
  await expect(page.getByLabel('Scolarité annuelle (FCFA)')).toHaveValue('120000')
  await expect(page.getByText('2 affectation(s) protégée(s)')).toBeVisible()
})

test('a fee plan created in its form and shown in its detail; a plan pupils are assigned to is locked', async ({
  page,
  vantrel,
}) => {
  const classId = await schoolWithClass(vantrel)
  // The class's tuition, set through the tariff operation, then a pupil charged it.
  const { configuration } = await vantrel.call('tariffs.classConfiguration', { classId })
  configuration.tuition.amount = 90000
  configuration.tuition.installments = [{ label: 'Scolarité', amount: 90000, dueOn: '' }]
  await vantrel.call('tariffs.save', { configuration })
  await enrollPupil(vantrel, classId)
  await page.goto(vantrel.address)

  // A new plan: the core refuses an instalment of 0, then the plan opens on its detail.
  await page.goto(`${vantrel.origin}/app/finance/fees/new`)
  await expect(page.getByRole('heading', { name: 'Nouveau plan de frais' })).toBeVisible()
  await page.getByLabel('Nom du plan').fill('Cantine scolaire')
  await page.getByLabel('Type').selectOption({ label: 'Frais connexes' })
  await page.getByLabel('Statut').selectOption({ label: 'Actif et affecté' })
  await page.getByRole('button', { name: 'CM1 A' }).click()
  await expect(page.getByRole('button', { name: 'CM1 A' })).toHaveAttribute('aria-pressed', 'true')
  await page.getByLabel('Libellé', { exact: true }).fill('Cantine')
  await page.getByLabel('Montant (FCFA)').fill('30000')
  await page.getByRole('button', { name: 'Ajouter une échéance' }).click()
  await expect(page.getByLabel('Libellé de l’échéance 1')).toHaveValue('Tranche 1')
  await page.getByRole('button', { name: 'Enregistrer le plan' }).click()
  await expect(page.getByRole('alert')).toContainText('Le montant de l’échéance 1 doit être positif.')
  await page.getByLabel('Montant de l’échéance 1').fill('30000')
  await page.getByRole('button', { name: 'Enregistrer le plan' }).click()

  await expect(page).toHaveURL(/\/app\/finance\/fees\/[0-9a-f-]+$/)
  await expect(page.getByRole('heading', { name: 'Cantine scolaire' })).toBeVisible()
  await expect(page.getByText('Actif', { exact: true })).toBeVisible()
  // The first figure: the amount each pupil is charged.
  await expect(page.getByRole('term').first()).toHaveText('Montant par élève')
  await expect(page.getByRole('definition').first()).toHaveText(money(30000))
  await expect(page.getByRole('table', { name: 'Échéances · Cantine' }).getByRole('row', { name: /Tranche 1 Sans date/ })).toBeVisible()
  await expect(page.getByRole('link', { name: 'Modifier' })).toBeVisible()

  // The tuition plan the pupil is assigned to is protected history.
  const { rows } = await vantrel.call('feePlans.list')
  const tuition = rows.find((row: { kind: string; status: string }) => row.kind === 'tuition' && row.status === 'active')
  await page.goto(`${vantrel.origin}/app/finance/fees/${tuition.id}`)
  await expect(page.getByText('Historique protégé')).toBeVisible()
  await expect(page.getByText('Aucune échéance\u00a0: paiement libre jusqu’au solde.')).toHaveCount(0)
  await expect(page.getByRole('link', { name: 'Modifier' })).toHaveCount(0)
  await page.goto(`${vantrel.origin}/app/finance/fees/${tuition.id}/edit`)
  await expect(page.getByRole('heading', { name: 'Configurer le plan de frais' })).toBeVisible()
  await expect(page.getByText('Plan verrouillé')).toBeVisible()
  await expect(page.getByText('1 élève(s) sont affectés.')).toBeVisible()
  await expect(page.getByLabel('Nom du plan')).toBeDisabled()
  await expect(page.getByRole('button', { name: 'Enregistrer le plan' })).toBeDisabled()
})
