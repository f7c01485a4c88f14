// The export of one list: whether the active post may export it and whether its complete data
// exist (asked of the core once each time the list opens), and the file of the whole list built
// by the core with the list's current search and filters. The page's export menu downloads it.
import { ref } from 'vue'
import { type ExportFormat, listsApi } from '../api/lists'

export interface ListQueryState {
  search: string
  filters: Record<string, string>
}

/** The file the core built: where the local API serves it and the name to save it under. */
export interface ExportedFile {
  url: string
  name: string
}

export function listExport(port: string, query: () => ListQueryState = () => ({ search: '', filters: {} })) {
  const allowed = ref(false)
  const detailed = ref(false)

  /** Asks the core; a list whose options cannot be read offers no export. */
  async function readOptions(): Promise<void> {
    allowed.value = false
    detailed.value = false
    try {
      const options = await listsApi.exportOptions(port)
      allowed.value = options.allowed
      detailed.value = options.detailed
    } catch {
      // Nothing offered: the list itself says why it cannot be read.
    }
  }

  /** Builds the file of every row the list's search and filters select. */
  async function build(format: ExportFormat, withDetails: boolean): Promise<ExportedFile> {
    const { search, filters } = query()
    const file = await listsApi.exportFile(port, { search, filters: { ...filters }, detailed: withDetails, format })
    return { url: file.url, name: file.name }
  }

  return { allowed, detailed, readOptions, build }
}
