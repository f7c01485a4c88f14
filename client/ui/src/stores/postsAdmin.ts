// The posts screen: every post of the open school and the roles a post may take. Saving and
// releasing are the core's; the lists are re-read after each.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { postsApi } from '../api/posts'
import { rolesApi } from '../api/roles'
import type { PostForm, PostSummary, RoleEntry, SectionChoice } from '../core/types'
import { useAbilitiesStore } from './abilities'
import { useAppStore } from './app'

export const usePostsAdminStore = defineStore('postsAdmin', () => {
  const posts = ref<PostSummary[]>([])
  const roles = ref<RoleEntry[]>([])
  const sections = ref<SectionChoice[]>([])
  const abilities = useAbilitiesStore()
  /** The post may archive a post (the status offered in the edit dialog), as the core says. */
  const mayArchive = computed(() => abilities.allows('archivePosts'))

  async function load(): Promise<void> {
    const [nextPosts, nextRoles, nextSections] = await Promise.all([
      postsApi.list(),
      rolesApi.list(),
      postsApi.sections(),
      abilities.refresh(),
    ])
    posts.value = nextPosts
    roles.value = nextRoles
    sections.value = nextSections
  }

  async function save(form: PostForm): Promise<string> {
    const postId = await postsApi.save(form)
    await Promise.all([load(), useAppStore().refresh()])
    return postId
  }

  async function releaseDevices(postId: string): Promise<void> {
    await useAppStore().releasePostDevices(postId)
    await load()
  }

  return { posts, roles, sections, mayArchive, load, save, releaseDevices }
})
