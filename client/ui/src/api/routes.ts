// RPC methods of the routing rules: where a navigation must go instead, and which routes the
// active post may open.
import { core } from '../core/client'

export const routesApi = {
  /** `redirect` is the path to go to instead, or null to let the navigation through. */
  guard: (path: string) => core.call<{ redirect: string | null }>('routes.guard', { path }),
  canOpen: async (path: string) =>
    (await core.call<{ allowed: boolean }>('routes.canOpen', { path })).allowed,
}
