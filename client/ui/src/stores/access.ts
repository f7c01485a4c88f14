// Which routes the active post may open, as the core answers for each, and the core's route
// table (kept once read: it does not change while the program runs).
import { defineStore } from 'pinia'
import { routesApi } from '../api/routes'
import type { RouteTableEntry } from '../core/types'

export const useAccessStore = defineStore('access', () => {
  let table: Promise<RouteTableEntry[]> | null = null

  /** The paths of `paths` the active post may open, asked all at once. */
  async function openablePaths(paths: readonly string[]): Promise<Set<string>> {
    const answers = await Promise.all(paths.map((path) => routesApi.canOpen(path)))
    return new Set(paths.filter((_path, index) => answers[index]))
  }

  /**
   * The paths of `paths` a menu shows: the guard lets a navigation to them through
   * (switched-off routes are redirected by the guard) and, under /app, the post may open them
   * (the post's rights only govern the workspace; /poste and the entry screens have none).
   */
  async function reachablePaths(paths: readonly string[]): Promise<Set<string>> {
    const answers = await Promise.all(
      paths.map(async (path) => {
        const underApp = path === '/app' || path.startsWith('/app/')
        const [allowed, guard] = await Promise.all([
          underApp ? routesApi.canOpen(path) : Promise.resolve(true),
          routesApi.guard(path),
        ])
        return allowed && (guard.redirect === null || guard.redirect === path)
      }),
    )
    return new Set(paths.filter((_path, index) => answers[index]))
  }

  function routeTable(): Promise<RouteTableEntry[]> {
    table ??= routesApi.table().catch((error: unknown) => {
      table = null
      throw error
    })
    return table
  }

  return { openablePaths, reachablePaths, routeTable }
})
