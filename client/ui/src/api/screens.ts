// RPC methods of the generic screens: a screen's declaration, and the action catalog with
// whether the active post is offered each action.
import type { ScreenAction, ScreenSpecification } from '../components/generic/types'
import { core } from '../core/client'

export const screensApi = {
  /** Refused with "Écran introuvable." (screen_not_found) for an unknown identifier. */
  specification: async (screenId: string) =>
    (await core.call<{ specification: ScreenSpecification }>('screens.specification', { screenId }))
      .specification,
  actions: async () => (await core.call<{ actions: ScreenAction[] }>('screens.actions')).actions,
}
