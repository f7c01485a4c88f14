// The router: history mode over the route table, guarded by the core.
import { createRouter, createWebHistory, type Router } from 'vue-router'
import { routesApi } from '../api/routes'
import { syncApi } from '../api/sync'
import { bindConnectivity } from '../core/connectivity'
import { reportError } from '../feedback/errors'
import { useAppStore } from '../stores/app'
import { createRouteGuard } from './guard'
import { routes } from './routes'

export function createAppRouter(): Router {
  let connectivityBound = false
  const router = createRouter({ history: createWebHistory(), routes })
  router.beforeEach(
    createRouteGuard({
      restoreSession: () => {
        // Bound once, even when a failed restore is tried again at the next navigation.
        if (!connectivityBound) {
          connectivityBound = true
          bindConnectivity(window, navigator.onLine, syncApi.setOnline, reportError)
        }
        return useAppStore().restore()
      },
      guard: routesApi.navigate,
      report: reportError,
    }),
  )
  // Opening a holiday screen from a school year moved the work context: re-read the state.
  router.afterEach((to) => {
    const app = useAppStore()
    if (to.path.startsWith('/app/holiday') && app.workContext?.kind !== 'holiday_session') {
      app.refresh().catch(reportError)
    }
  })
  return router
}
