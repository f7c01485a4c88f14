// A list exported from its menu against the real program: the teachers list, searched, as a
// styled workbook and as a PDF table. The browser downloads files named after the list and the
// day, which hold the teachers the search selects and no other.

import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { test, expect } from './fixtures'
import { schoolWithDirectionPost } from './seed'

/** The local date as the file names carry it: 2027-03-31. */
function today(): string {
  const now = new Date()
  const two = (value: number) => String(value).padStart(2, '0')
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`
}

test('the teachers list, searched, exported to Excel and to PDF from its menu', async ({ page, vantrel }) => {
  await schoolWithDirectionPost(vantrel)
  const yearForm = await vantrel.call('years.newForm')
  const { yearId } = await vantrel.call('years.create', { form: yearForm })
  await vantrel.call('years.setStatus', { yearId, status: 'active' })
  for (const [lastName, firstName] of [
    ['DOSSOU', 'Awa'],
    ['HOUNSOU', 'Codjo'],
  ]) {
    const form = await vantrel.call('teachers.formData', {})
    await vantrel.call('teachers.save', { form: { ...form, lastName, firstName } })
  }
  await page.goto(vantrel.address)
  await page.goto(`${vantrel.origin}/app/administration/teachers`)
  await expect(page.getByText('HOUNSOU Codjo')).toBeVisible()
  await page.getByRole('searchbox').fill('dossou')
  await expect(page.getByText('HOUNSOU Codjo')).toBeHidden()
  await expect(page.getByText('DOSSOU Awa')).toBeVisible()

  const exportButton = page.getByRole('button', { name: 'Exporter' })
  const menu = page.getByRole('menu', { name: 'Exporter' })
  const exported = async (entry: string) => {
    await exportButton.click()
    await expect(menu.getByText('Toutes les lignes filtrées')).toBeVisible()
    const download = page.waitForEvent('download')
    await menu.getByRole('menuitem', { name: entry }).click()
    const file = await download
    await expect(menu).toBeHidden()
    return { name: file.suggestedFilename(), path: await file.path() }
  }

  // The workbook: a zip archive whose sheet holds the teacher found.
  const workbook = await exported('Excel')
  expect(workbook.name).toBe(`enseignants-${today()}.xlsx`)
  expect(readFileSync(workbook.path).subarray(0, 2).toString('latin1')).toBe('PK')
  const sheets = execFileSync('unzip', ['-p', workbook.path]).toString('utf8')
  expect([sheets.includes('DOSSOU'), sheets.includes('HOUNSOU')]).toEqual([true, false])

  // The PDF table, its text read back by poppler.
  const table = await exported('PDF')
  expect(table.name).toBe(`enseignants-${today()}.pdf`)
  expect(readFileSync(table.path).subarray(0, 5).toString('latin1')).toBe('%PDF-')
  const text = execFileSync('pdftotext', ['-layout', table.path, '-']).toString('utf8')
  expect([text.includes('DOSSOU'), text.includes('HOUNSOU')]).toEqual([true, false])
  await expect(page.getByText('Export impossible')).toBeHidden()
})
