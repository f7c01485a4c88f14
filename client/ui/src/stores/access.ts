// Which routes the active post may open, as the core answers for each.
import { defineStore } from 'pinia'
import { routesApi } from '../api/routes'

export const useAccessStore = defineStore('access', () => {
  /** The paths of `paths` the active post may open, asked all at once. */
  async function openablePaths(paths: readonly string[]): Promise<Set<string>> {
    const answers = await Promise.all(paths.map((path) => routesApi.canOpen(path)))
    return new Set(paths.filter((_path, index) => answers[index]))
  }

  return { openablePaths }
})
