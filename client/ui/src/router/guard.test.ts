import { describe, expect, it } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import { defineComponent } from 'vue'
import { CoreError } from '../core/client'
import { createRouteGuard } from './guard'

const Screen = defineComponent({ template: '<div />' })

/**
 * A router over a few paths guarded by a fake core whose answers come from `redirects`
 * (path → where to go instead). Returns the router and the calls the core received, as text.
 */
function guardedRouter(options: {
  redirects?: Record<string, string>
  guardFails?: (path: string) => boolean
  restoreFails?: boolean
}) {
  const calls: string[] = []
  const reported: string[] = []
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/launch', '/login', '/welcome', '/start', '/poste', '/app/departments', '/app/finance'].map(
      (path) => ({ path, component: Screen }),
    ),
  })
  let restoreFailures = options.restoreFails ? 1 : 0
  router.beforeEach(
    createRouteGuard({
      restoreSession: async () => {
        calls.push('session.restore')
        if (restoreFailures-- > 0) throw new CoreError({ message: 'Session illisible.', code: 'x', status: 0, details: null })
      },
      guard: async (path) => {
        calls.push(`routes.guard ${path}`)
        if (options.guardFails?.(path)) {
          throw new CoreError({ message: 'Méthode inconnue : routes.guard.', code: 'unknown_method', status: 0, details: null })
        }
        return { redirect: options.redirects?.[path] ?? null }
      },
      report: (error) => reported.push((error as Error).message),
    }),
  )
  return { router, calls, reported }
}

describe('the route guard', () => {
  const cases: Array<{
    name: string
    redirects: Record<string, string>
    visits: string[]
    path: string
    calls: string[]
  }> = [
    {
      name: 'restores the session once, before the first answer',
      redirects: {},
      visits: ['/launch', '/login'],
      path: '/login',
      calls: ['session.restore', 'routes.guard /launch', 'routes.guard /login'],
    },
    {
      name: 'obeys a redirect, asking again for the new path',
      redirects: { '/app/finance': '/login' },
      visits: ['/app/finance'],
      path: '/login',
      calls: ['session.restore', 'routes.guard /app/finance', 'routes.guard /login'],
    },
    {
      name: 'follows a chain of redirects',
      redirects: { '/login': '/welcome', '/welcome': '/start' },
      visits: ['/login'],
      path: '/start',
      calls: ['session.restore', 'routes.guard /login', 'routes.guard /welcome', 'routes.guard /start'],
    },
    {
      name: 'asks with the full path, query included',
      redirects: {},
      visits: ['/poste?retour=1'],
      path: '/poste?retour=1',
      calls: ['session.restore', 'routes.guard /poste?retour=1'],
    },
    {
      name: 'lets a redirect to the same path through',
      redirects: { '/poste': '/poste' },
      visits: ['/poste'],
      path: '/poste',
      calls: ['session.restore', 'routes.guard /poste'],
    },
  ]

  it.each(cases)('$name', async ({ redirects, visits, path, calls }) => {
    const guarded = guardedRouter({ redirects })
    for (const visit of visits) await guarded.router.push(visit)
    expect({ path: guarded.router.currentRoute.value.fullPath, calls: guarded.calls, reported: guarded.reported }).toEqual({
      path,
      calls,
      reported: [],
    })
  })

  it('reports a failed answer and keeps the current page', async () => {
    const guarded = guardedRouter({ guardFails: (path) => path === '/app/departments' })
    await guarded.router.push('/poste')
    await guarded.router.push('/app/departments')
    expect({ path: guarded.router.currentRoute.value.fullPath, reported: guarded.reported }).toEqual({
      path: '/poste',
      reported: ['Méthode inconnue : routes.guard.'],
    })
  })

  it('reports a failed restore and tries it again at the next navigation', async () => {
    const guarded = guardedRouter({ restoreFails: true })
    await guarded.router.push('/launch')
    const afterFailure = guarded.router.currentRoute.value.fullPath
    await guarded.router.push('/launch')
    expect({ afterFailure, path: guarded.router.currentRoute.value.fullPath, calls: guarded.calls, reported: guarded.reported }).toEqual({
      afterFailure: '/',
      path: '/launch',
      calls: ['session.restore', 'session.restore', 'routes.guard /launch'],
      reported: ['Session illisible.'],
    })
  })

  it('shares one restore between navigations that start together', async () => {
    const guarded = guardedRouter({})
    await Promise.all([guarded.router.push('/launch'), guarded.router.push('/login')])
    expect(guarded.calls.filter((call) => call === 'session.restore')).toEqual(['session.restore'])
  })
})
