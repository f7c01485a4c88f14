// RPC methods of the routing rules: the route table, where a navigation must go instead, and
// which routes the active post may open.
import { core } from '../core/client'
import type { RouteTableEntry } from '../core/types'

export const routesApi = {
  table: async () => (await core.call<{ routes: RouteTableEntry[] }>('routes.table')).routes,
  /** `redirect` is the path to go to instead, or null to let the navigation through. */
  guard: (path: string) => core.call<{ redirect: string | null }>('routes.guard', { path }),
  /**
   * The router's question before a navigation: as `guard`, except that opening a holiday
   * screen from a school year first moves the work context to the first holiday session.
   */
  navigate: (path: string) => core.call<{ redirect: string | null }>('routes.navigate', { path }),
  canOpen: async (path: string) =>
    (await core.call<{ allowed: boolean }>('routes.canOpen', { path })).allowed,
}
