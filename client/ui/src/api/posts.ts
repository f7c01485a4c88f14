// RPC methods of the workstation posts as the post screen uses them.
import { core } from '../core/client'
import type { AppState, PostChoice } from '../core/types'

export const postsApi = {
  /** The active posts of the open school, in the order the post screen lists them. */
  choices: async () => (await core.call<{ posts: PostChoice[] }>('posts.choices')).posts,
  select: (roleKey: string, postId: string, pin: string) =>
    core.call<AppState>('posts.select', { roleKey, postId, pin }),
  clear: () => core.call<AppState>('posts.clear'),
}
