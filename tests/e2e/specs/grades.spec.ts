// The marks of a class driven through the page against the real program: an evaluation planned
// in its form, a class's marks typed with the keyboard only and one pupil marked absent, the
// sheet sent to control and the course locked, an edit refused, then the course unlocked with
// a reason.

import { test, expect, type Vantrel } from './fixtures'
import { newClass, schoolWithPrimarySection } from './seed'

const pupils = [
  ['AGOSSOU', 'Koffi'],
  ['BIO', 'Awa'],
  ['ZINSOU', 'Marc'],
]

// The class "CM1 A" with its mathematics course and three pupils; answers the class, the
// course, and the first day of the sheet's period (null when the period has no dates).
async function classWithCourse(vantrel: Vantrel): Promise<{ classId: string; courseId: string; periodId: string; startsOn: string | null }> {
  const yearId = await schoolWithPrimarySection(vantrel)
  const classId = await newClass(vantrel, 'CM1 A', 'CM1')
  const subjectForm = await vantrel.call('subjects.formData', {})
  const { subjectId } = await vantrel.call('subjects.save', { form: { ...subjectForm, name: 'Mathématiques', shortName: 'MATH' } })
  const courseForm = await vantrel.call('courses.formData', {})
  const { courseId } = await vantrel.call('courses.save', {
    form: { ...courseForm, classId, subjectId, teacherId: '', coefficient: 2, weeklyMinutes: 120 },
  })
  for (const [lastName, firstName] of pupils) {
    await vantrel.call('students.create', {
      form: {
        firstName,
        lastName,
        gender: 'M',
        guardian: { firstName: 'Rachida', lastName, relationship: 'Mère', phone: '+229 97 00 00 01' },
        secondGuardian: {},
        enrollment: { classId, enrolledOn: '2026-09-15', enrollmentType: 'registration' },
      },
    })
  }
  const sheet = await vantrel.call('grades.workspace', { classId, courseId })
  const { periods } = await vantrel.call('years.workspace', { yearId })
  const period = periods.find((candidate: { id: string }) => candidate.id === sheet.periodId)
  return { classId, courseId, periodId: sheet.periodId, startsOn: period?.starts_on ?? null }
}

const frenchDate = (iso: string) => iso.split('-').reverse().join('/')

test('an evaluation planned, a class marked from the keyboard, sent to control, locked and unlocked', async ({ page, vantrel }) => {
  const { classId, courseId, periodId, startsOn } = await classWithCourse(vantrel)
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/pedagogy/grades?classId=${classId}&courseId=${courseId}`)
  await expect(page.getByRole('heading', { level: 1, name: 'Saisie des notes' })).toBeVisible()
  await expect(page.getByText('Aucune évaluation pour cette matière et cette période.')).toBeVisible()

  // The evaluation, planned in its form and opened to entry.
  await page.getByRole('button', { name: 'Nouvelle évaluation' }).click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByRole('heading', { name: 'Nouvelle évaluation' })).toBeVisible()
  await dialog.getByLabel('Titre').fill('Devoir 1')
  if (startsOn) await dialog.getByLabel('Date').fill(frenchDate(startsOn))
  await dialog.getByLabel('État').selectOption({ label: 'Ouverte à la saisie' })
  await dialog.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(dialog).toBeHidden()
  await expect(page.getByRole('columnheader', { name: /Devoir 1/ })).toContainText('/ 20 · ordre 1')

  // The marks, from the keyboard only: Enter goes to the pupil below.
  await page.getByLabel('Devoir 1 · AGOSSOU Koffi').focus()
  await page.keyboard.type('12')
  await page.keyboard.press('Enter')
  await expect(page.getByLabel('Devoir 1 · BIO Awa')).toBeFocused()
  await page.keyboard.type('21')
  await expect(page.getByText('Note hors barème')).toBeVisible()
  await page.keyboard.press('Backspace')
  await page.keyboard.press('Backspace')
  await page.keyboard.type('15.5')
  await expect(page.getByText('Note hors barème')).toBeHidden()
  await expect(page.getByRole('status').filter({ hasText: 'Modifications non enregistrées' })).toBeVisible()

  // The third pupil was absent.
  await page.getByRole('button', { name: 'Situation de ZINSOU Marc\u00a0: Saisir une note' }).click()
  await page.getByRole('menuitem', { name: 'Absent' }).click()
  await expect(page.getByRole('button', { name: 'Situation de ZINSOU Marc\u00a0: Absent' })).toHaveText('ABS')
  await expect(page.getByRole('row', { name: /BIO Awa/ }).getByRole('cell').last()).toHaveText('15,5')

  await page.getByRole('button', { name: 'Enregistrer' }).click()
  await expect(page.getByRole('status').filter({ hasText: 'Notes enregistrées.' })).toBeVisible()

  // Sent to control, then locked from the review.
  await page.getByRole('button', { name: 'Envoyer au contrôle' }).click()
  await expect(page).toHaveURL(/\/app\/pedagogy\/grades\/review\?/)
  await expect(page.getByRole('heading', { level: 1, name: 'Vérification de la saisie' })).toBeVisible()
  await expect(page.getByRole('status').filter({ hasText: 'Prêt' })).toBeVisible()
  await page.getByRole('button', { name: 'Verrouiller le cours' }).click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Verrouiller' }).click()
  await expect(page.getByRole('status').filter({ hasText: 'Verrouillé' })).toBeVisible()

  // The locked sheet takes no mark, and the core refuses one sent anyway.
  await page.getByRole('link', { name: 'Retour à la saisie' }).click()
  await expect(page.getByRole('status').filter({ hasText: 'Verrouillé' })).toBeVisible()
  await expect(page.getByLabel('Devoir 1 · AGOSSOU Koffi')).toBeDisabled()
  await expect(page.getByRole('button', { name: 'Enregistrer' })).toHaveCount(0)
  const sheet = await vantrel.call('grades.workspace', { classId, courseId, periodId })
  const cell = sheet.students[0].cells[0]
  await expect(vantrel.call('grades.save', { periodId, courseId, cells: [{ ...cell, score: 18 }] })).rejects.toThrow(
    'Cette saisie est verrouillée.',
  )

  // Unlocked with a reason: too short first.
  await page.getByRole('button', { name: 'Vérifier' }).click()
  await page.getByRole('button', { name: 'Déverrouiller' }).click()
  const reason = page.getByRole('dialog')
  await reason.getByLabel('Motif').fill('ok')
  await reason.getByRole('button', { name: 'Déverrouiller' }).click()
  await expect(reason.getByRole('alert')).toContainText('Le motif de déverrouillage doit être explicite.')
  await reason.getByLabel('Motif').fill('Erreur de saisie')
  await reason.getByRole('button', { name: 'Déverrouiller' }).click()
  await expect(reason).toBeHidden()
  await expect(page.getByRole('row', { name: /unlocked/ })).toContainText('Erreur de saisie')
  await expect(page.getByRole('status').filter({ hasText: 'Verrouillé' })).toHaveCount(0)
})
