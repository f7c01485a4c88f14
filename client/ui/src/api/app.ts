// RPC methods of the application as a whole.
import { core } from '../core/client'
import type { AppState } from '../core/types'

export const appApi = {
  state: () => core.call<AppState>('app.state'),
}
