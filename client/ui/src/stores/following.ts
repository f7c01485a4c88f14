// How a store keeps what a screen shows current: while at least one screen shows the store's
// data, each announcement of the core ("vantrel:data-changed", and "vantrel-sync-state" where
// the store asks for it) re-reads it. A screen follows from its mount to its unmount
// (`followWhileMounted`), so that a store nobody shows asks the core nothing.
import { onBeforeUnmount, onMounted } from 'vue'
import { DATA_CHANGED_EVENT } from '../core/events'

/** Starts following; answers the function that stops (calling it twice stops once). */
export type Follow = () => () => void

/**
 * A store's way of following: `reload` runs on each event of `events` heard on the window while
 * one follower or more follows.
 */
export function changeFollower(reload: () => void, events: readonly string[] = [DATA_CHANGED_EVENT]): Follow {
  let followers = 0
  const onEvent = () => reload()
  return () => {
    if (followers++ === 0) for (const name of events) window.addEventListener(name, onEvent)
    let following = true
    return () => {
      if (!following) return
      following = false
      if (--followers === 0) for (const name of events) window.removeEventListener(name, onEvent)
    }
  }
}

/** Follows from the calling component's mount to its unmount; call it in a component's setup. */
export function followWhileMounted(follow: Follow): void {
  let stop: (() => void) | null = null
  onMounted(() => {
    stop = follow()
  })
  onBeforeUnmount(() => stop?.())
}
