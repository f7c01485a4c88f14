// "Changer de poste", from the account menu, the post badge or the rail's post avatar: the post
// is closed on this device only once the user confirms, then the post choice follows.
import type { Router } from 'vue-router'
import { confirm } from '../../feedback/feedback'
import type { useAppStore } from '../../stores/app'

export const SWITCH_POST_TITLE = 'Changer de poste\u00a0?'

/** Answers false, with nothing changed, when the user does not confirm. */
export async function switchPostAfterConfirmation(
  app: ReturnType<typeof useAppStore>,
  router: Router,
  postLabel: string,
): Promise<boolean> {
  const confirmed = await confirm({
    title: SWITCH_POST_TITLE,
    message: `Le poste «\u00a0${postLabel}\u00a0» sera fermé sur cet appareil. Pour le rouvrir, il faudra le choisir à nouveau, avec son code d’accès s’il en a un.`,
    confirmLabel: 'Changer de poste',
  })
  if (!confirmed) return false
  await app.clearPost()
  await router.push('/poste')
  return true
}
