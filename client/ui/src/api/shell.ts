// RPC methods of the shell: the work context (school year or holiday session) and the global
// search.
import { core } from '../core/client'
import type { SearchResult, WorkContextKind, WorkContextView } from '../core/types'

export const shellApi = {
  workContext: () => core.call<WorkContextView>('context.get'),
  selectWorkContext: (kind: WorkContextKind, id: string) =>
    core.call<WorkContextView>('context.select', { kind, id }),
  search: async (query: string) =>
    (await core.call<{ results: SearchResult[] }>('search.global', { query })).results,
}
