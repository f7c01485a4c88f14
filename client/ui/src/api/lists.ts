// RPC methods of the generic lists: a page of a list asked of its data port ("years.list") with
// the search, the filters and the page number, and the files of the whole list the core builds
// (a styled workbook or a PDF table). The core searches (accents and case aside), filters,
// pages, words the range and writes the files; a screen never holds more than one page.
import { core } from '../core/client'

export interface ListQuery {
  search?: string
  /** Field key → the value chosen; "" for all. */
  filters?: Record<string, string>
  /** Counted from 1. */
  page?: number
  /** The screen's declared page size when left out. */
  pageSize?: number
}

/** One page of a list, as its port answers it. */
export interface ListPage<Row> {
  rows: Row[]
  /** The rows that match the search and the filters. */
  total: number
  /** The page served: the one asked for, within 1 … pageCount. */
  page: number
  pageCount: number
  pageSize: number
  /** "Affichage de 21 à 40 sur 143". */
  rangeText: string
}

export type ExportFormat = 'xlsx' | 'pdf'

/** What the active post may export of a list. */
export interface ExportOptions {
  allowed: boolean
  /** The list also has its complete data ("Données complètes") beside its columns. */
  detailed: boolean
}

/** A file the core built, served by the local API at `url` ("/local/files/<id>"). */
export interface BuiltFile {
  id: string
  /** The file's name, as the download carries it ("enseignants-2027-03-31.xlsx"). */
  name: string
  contentType: string
  url: string
}

export interface ExportQuery {
  search?: string
  filters?: Record<string, string>
  /** The complete data rather than the list's columns. */
  detailed?: boolean
  format: ExportFormat
}

export const listsApi = {
  /**
   * Refused with "Ce poste n’a pas accès à cette liste." (access_denied) when the post may not
   * open the list's screen.
   */
  page: <Row>(port: string, query: ListQuery = {}) => core.call<ListPage<Row>>('lists.page', { port, ...query }),
  exportOptions: (port: string) => core.call<ExportOptions>('lists.exportOptions', { port }),
  /**
   * Every row matching the search and the filters, written to a file. Refused with the core's
   * message ("Ce poste ne peut pas exporter de liste.", a dataset the writer refuses, …).
   */
  exportFile: async (port: string, query: ExportQuery) =>
    (await core.call<{ file: BuiltFile }>('lists.exportFile', { port, ...query })).file,
}
