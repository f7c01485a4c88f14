// The route guard asks the core where each navigation may go: the rules (signed in or not,
// school open, post active, the post's rights, switched-off routes) are the core's. Before the
// very first navigation the kept session is restored, so that the core answers for the right
// account. A guard that cannot get an answer shows the error and keeps the current page.

import type { NavigationGuardWithThis, RouteLocationNormalized } from 'vue-router'

export interface GuardDependencies {
  /** Restores the kept session (once, before the first navigation). */
  restoreSession: () => Promise<unknown>
  /** The core's answer for a path: where to go instead, or null. */
  guard: (path: string) => Promise<{ redirect: string | null }>
  report: (error: unknown) => void
}

export function createRouteGuard(dependencies: GuardDependencies): NavigationGuardWithThis<undefined> {
  let restored: Promise<unknown> | null = null

  return async (to: RouteLocationNormalized) => {
    try {
      restored ??= dependencies.restoreSession().catch((error: unknown) => {
        restored = null
        throw error
      })
      await restored
      const { redirect } = await dependencies.guard(to.fullPath)
      if (redirect && redirect !== to.fullPath) return redirect
      return true
    } catch (error) {
      dependencies.report(error)
      return false
    }
  }
}
