// RPC methods of the generic lists: a page of a list asked of its data port ("years.list") with
// the search, the filters and the page number, and the export dataset of the whole list. The
// core searches (accents and case aside), filters, pages and words the range; a screen never
// holds more than one page.
import type { ExportDataset } from '../components/generic/types'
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

export const listsApi = {
  /**
   * Refused with "Ce poste n’a pas accès à cette liste." (access_denied) when the post may not
   * open the list's screen.
   */
  page: <Row>(port: string, query: ListQuery = {}) => core.call<ListPage<Row>>('lists.page', { port, ...query }),
  /** Every matching row, with the list's columns, school, year and the search and filters. */
  exportDataset: async (port: string, query: Omit<ListQuery, 'page' | 'pageSize'> = {}) =>
    (await core.call<{ dataset: ExportDataset }>('lists.export', { port, ...query })).dataset,
}
