import { describe, expect, it } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { CHUNK_RECOVERY_KEY, installChunkRecovery, isChunkLoadError, recoverFromChunkError } from './chunkRecovery'

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial))
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
    values,
  }
}

describe('isChunkLoadError', () => {
  it.each([
    [new Error('Failed to fetch dynamically imported module: http://127.0.0.1/assets/WelcomePage-1.js'), true],
    [new TypeError('error loading dynamically imported module'), true],
    [new TypeError('Importing a module script failed.'), true],
    [Object.assign(new Error('Loading chunk 12 failed.'), { name: 'ChunkLoadError' }), true],
    ['FAILED TO FETCH DYNAMICALLY IMPORTED MODULE', true],
    [new Error('Failed to fetch'), false],
    [new Error('Code d’accès incorrect.'), false],
    [null, false],
  ])('%s → %s', (error, expected) => {
    expect(isChunkLoadError(error)).toBe(expected)
  })
})

describe('recoverFromChunkError', () => {
  const chunkError = new TypeError('Failed to fetch dynamically imported module')

  it.each([
    { name: 'a first failure reloads the path', stored: undefined, error: chunkError, reloads: ['/welcome'], kept: '/welcome' },
    { name: 'a failure after a reload of another path reloads', stored: '/poste', error: chunkError, reloads: ['/welcome'], kept: '/welcome' },
    { name: 'a second failure for the same path does not reload', stored: '/welcome', error: chunkError, reloads: [], kept: '/welcome' },
    { name: 'another error does not reload', stored: undefined, error: new Error('Oups'), reloads: [], kept: undefined },
  ])('$name', ({ stored, error, reloads, kept }) => {
    const storage = memoryStorage(stored ? { [CHUNK_RECOVERY_KEY]: stored } : {})
    const reloaded: string[] = []
    const recovered = recoverFromChunkError(error, '/welcome', { storage, reload: (path) => reloaded.push(path) })
    expect({ recovered, reloaded, kept: storage.values.get(CHUNK_RECOVERY_KEY) }).toEqual({
      recovered: reloads.length > 0,
      reloaded: reloads,
      kept,
    })
  })

  it('reloads a failing route once and forgets the path after a successful navigation', async () => {
    const storage = memoryStorage()
    const reloaded: string[] = []
    let failing = true
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [
        { path: '/', component: defineComponent({ template: '<div />' }) },
        {
          path: '/welcome',
          component: () =>
            failing
              ? Promise.reject(new TypeError('Failed to fetch dynamically imported module'))
              : Promise.resolve(defineComponent({ template: '<div />' })),
        },
      ],
    })
    installChunkRecovery(router, { storage, reload: (path) => reloaded.push(path) })
    await router.push('/')

    await router.push('/welcome').catch(() => {})
    await router.push('/welcome').catch(() => {})
    const afterFailures = { reloaded: [...reloaded], kept: storage.values.get(CHUNK_RECOVERY_KEY) }

    failing = false
    await router.push('/welcome')
    expect({ afterFailures, kept: storage.values.get(CHUNK_RECOVERY_KEY) }).toEqual({
      afterFailures: { reloaded: ['/welcome'], kept: '/welcome' },
      kept: undefined,
    })
  })
})
