// RPC methods of the workstation posts: the post screen, the shell's menus and the posts screen.
import { core } from '../core/client'
import type { AppState, PostChoice, PostForm, PostSummary, SectionChoice } from '../core/types'

export const postsApi = {
  /**
   * The active posts of the open school, in the order the post screen lists them, and the one
   * to preselect: the post whose session was locked on this device, else none.
   */
  choices: () => core.call<{ posts: PostChoice[]; preselectedId: string | null }>('posts.choices'),
  select: (roleKey: string, postId: string, pin: string) =>
    core.call<AppState>('posts.select', { roleKey, postId, pin }),
  clear: () => core.call<AppState>('posts.clear'),
  lock: () => core.call<AppState>('posts.lock'),
  /** The school's sections, for the post dialog. */
  sections: async () => (await core.call<{ sections: SectionChoice[] }>('posts.sections')).sections,
  list: async () => (await core.call<{ posts: PostSummary[] }>('posts.list', { activeOnly: false })).posts,
  save: async (form: PostForm) => (await core.call<{ postId: string }>('posts.save', { ...form })).postId,
  releaseDevices: (postId: string) => core.call<AppState>('posts.releaseDevices', { postId }),
  releaseCurrentDevice: () => core.call<AppState>('posts.releaseCurrentDevice'),
}
