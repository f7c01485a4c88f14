// Recovery from a code chunk that cannot be loaded (typically: the interface was rebuilt while
// this page was open, and the old hashed file is gone). The target path is loaded once more
// with a full page load. The path is remembered in sessionStorage so that a chunk that fails
// again for the same path does not reload in a loop; any successful navigation forgets it.

import type { Router } from 'vue-router'

export const CHUNK_RECOVERY_KEY = 'tembra:vantrel-web:chunk-recovery'

const CHUNK_ERROR_TEXTS = [
  'ChunkLoadError',
  'Failed to fetch dynamically imported module',
  'Importing a module script failed',
  'error loading dynamically imported module',
]

export function isChunkLoadError(error: unknown): boolean {
  const text =
    error instanceof Error ? `${error.name} ${error.message}` : typeof error === 'string' ? error : ''
  const lowered = text.toLowerCase()
  return CHUNK_ERROR_TEXTS.some((needle) => lowered.includes(needle.toLowerCase()))
}

export interface ChunkRecoveryEnvironment {
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>
  /** A full page load of `path`. */
  reload: (path: string) => void
}

/**
 * What to do after a navigation to `path` failed with `error`: true when the page is being
 * reloaded (the caller then has nothing more to do).
 */
export function recoverFromChunkError(
  error: unknown,
  path: string,
  environment: ChunkRecoveryEnvironment,
): boolean {
  if (!isChunkLoadError(error)) return false
  if (environment.storage.getItem(CHUNK_RECOVERY_KEY) === path) return false
  environment.storage.setItem(CHUNK_RECOVERY_KEY, path)
  environment.reload(path)
  return true
}

export function installChunkRecovery(router: Router, environment?: ChunkRecoveryEnvironment): void {
  const env = environment ?? {
    storage: window.sessionStorage,
    reload: (path: string) => window.location.assign(path),
  }
  router.onError((error, to) => {
    recoverFromChunkError(error, to.fullPath, env)
  })
  router.afterEach((_to, _from, failure) => {
    if (!failure) env.storage.removeItem(CHUNK_RECOVERY_KEY)
  })
}
