// The signed-in account: its names and e-mail as the core reads them, and a change of them or
// of the password. The core checks the change before sending it; the application state is read
// again afterwards, since the shell shows the account's name.
import { defineStore } from 'pinia'
import { shallowRef } from 'vue'
import { accountApi } from '../api/account'
import type { Account, AccountChange } from '../core/types'
import { useAppStore } from './app'

export const useAccountStore = defineStore('account', () => {
  const account = shallowRef<Account | null>(null)

  async function load(): Promise<Account> {
    account.value = await accountApi.get()
    return account.value
  }

  async function update(change: AccountChange): Promise<Account> {
    account.value = await accountApi.update({ ...change })
    await useAppStore().refresh()
    return account.value
  }

  return { account, load, update }
})
