// RPC methods of the signed-in account.
import { core } from '../core/client'
import type { Account, AccountChange } from '../core/types'

export const accountApi = {
  get: () => core.call<Account>('account.get'),
  update: (change: AccountChange) => core.call<Account>('account.update', { ...change }),
}
