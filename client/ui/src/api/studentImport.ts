// RPC methods of the pupils' import from a spreadsheet: what the screen needs to open (the
// right to import, the year's classes, the largest file the reader takes), the template
// workbook, reading a filled file into a checked preview, checking rows again, and creating the
// ready rows. The core reads the file, checks every row and words every issue and refusal.
import { core } from '../core/client'
import type { BuiltFile } from './lists'

/** One pupil of the file, as the reader found him. Texts trimmed; blank values are "". */
export interface ImportRow {
  /** The sheet's row number (the header row is 1). */
  line: number
  lastName: string
  firstName: string
  /** "male", "female", "other" or "". */
  gender: string
  /** ISO date or "". */
  birthDate: string
  birthPlace: string
  matricule: string
  className: string
  /** "registration" or "re_registration". */
  enrollmentType: string
  guardianLastName: string
  guardianFirstName: string
  guardianRelationship: string
  guardianPhone: string
}

/** A row with what stops it from being imported; none when it is ready. */
export interface PreviewRow extends ImportRow {
  issues: string[]
}

/** The rows in file order with their counts. */
export interface ImportPreview {
  rows: PreviewRow[]
  detected: number
  ready: number
  toCorrect: number
}

export interface ImportOptions {
  /** The active post may create pupils. */
  canImport: boolean
  /** The year's active classes the post sees, in class order. */
  classes: string[]
  maxFileBytes: number
  /** The reader's own refusal of a larger file, shown before anything is sent. */
  fileTooLargeMessage: string
}

export interface ImportOutcome {
  created: number
  /** "3 élèves importés.", or "" when no pupil was created. */
  notice: string
  /** "Ligne 4 · DOE Jean : <message>" for each row the creation refused. */
  failures: string[]
  /** The rows that needed correction or were refused, checked again. */
  preview: ImportPreview
  /** Nothing failed and no row needed correction. */
  done: boolean
}

/** The rows as the core takes them back: their fields without their issues. */
const plainRows = (rows: readonly ImportRow[]): ImportRow[] =>
  rows.map((row) => ({
    line: row.line,
    lastName: row.lastName,
    firstName: row.firstName,
    gender: row.gender,
    birthDate: row.birthDate,
    birthPlace: row.birthPlace,
    matricule: row.matricule,
    className: row.className,
    enrollmentType: row.enrollmentType,
    guardianLastName: row.guardianLastName,
    guardianFirstName: row.guardianFirstName,
    guardianRelationship: row.guardianRelationship,
    guardianPhone: row.guardianPhone,
  }))

export const studentImportApi = {
  options: () => core.call<ImportOptions>('studentImport.options'),
  /** The template workbook with the year's classes, built by the core. */
  template: async () => (await core.call<{ file: BuiltFile }>('studentImport.template')).file,
  /**
   * `content` is the file's bytes in base64. Refused with the reader's message, "Le fichier est
   * illisible." or "Aucune ligne élève exploitable : …".
   */
  read: (fileName: string, content: string) => core.call<ImportPreview>('studentImport.read', { fileName, content }),
  validate: (rows: readonly ImportRow[]) => core.call<ImportPreview>('studentImport.validate', { rows: plainRows(rows) }),
  /** Creates the ready rows one by one; the core announces its progress on the event stream. */
  run: (rows: readonly ImportRow[]) => core.call<ImportOutcome>('studentImport.run', { rows: plainRows(rows) }),
}
