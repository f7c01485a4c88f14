// The finance screens driven through the page against the real program: a class's tariff set on
// its tariff screen (registration, and a tuition split in three instalments), a pupil enrolled in
// that class found in the enrollments register with his registration fee, the class's tuition
// changed from the class form and applied to the pupils already charged, and the enrollments
// register exported to a workbook.

import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { test, expect } from './fixtures'
import { schoolWithDirectionPost } from './seed'

const money = (amount: number) => `${new Intl.NumberFormat('fr-FR').format(amount)} F`

test('a class tariff configured, a pupil charged, the tuition changed from the class form, the register exported', async ({
  page,
  vantrel,
}) => {
  await schoolWithDirectionPost(vantrel)
  // An active year, a primary section and one class.
  const yearForm = await vantrel.call('years.newForm')
  const { yearId } = await vantrel.call('years.create', { form: yearForm })
  await vantrel.call('years.setStatus', { yearId, status: 'active' })
  const settings = await vantrel.call('settings.school')
  const primary = settings.sectionTypes.find((type: { label: string }) => type.label === 'Primaire')
  const { section } = await vantrel.call('settings.newSection', { sectionCount: settings.sections.length })
  await vantrel.call('settings.saveSchool', {
    form: settings.school ?? { ...(await vantrel.call('settings.blankSchool')).school, name: 'Complexe scolaire Les Palmiers' },
    sections: [...settings.sections, { ...section, name: 'Primaire', sector: primary.sector, type_keys: [primary.key] }],
  })
  const classForm = await vantrel.call('classes.formData', {})
  const { classId } = await vantrel.call('classes.save', { form: { ...classForm, name: 'CM1 A', level: 'CM1' } })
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
