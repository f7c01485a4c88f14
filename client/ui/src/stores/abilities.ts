// What the active post may do beyond the catalog's buttons (change the years, the school's
// configuration, archive a post, manage holiday sessions, export a list), as the core decides
// it. The stores read it again when they load their screen, and read these flags instead of the
// permission behind each.
import { defineStore } from 'pinia'
import { shallowRef } from 'vue'
import { type PostAbilities, screensApi } from '../api/screens'

export const useAbilitiesStore = defineStore('abilities', () => {
  /** Null until read: nothing is allowed then. */
  const flags = shallowRef<PostAbilities | null>(null)

  async function refresh(): Promise<PostAbilities> {
    flags.value = await screensApi.abilities()
    return flags.value
  }

  function allows(ability: keyof PostAbilities): boolean {
    return flags.value?.[ability] ?? false
  }

  return { flags, refresh, allows }
})
