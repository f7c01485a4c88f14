// The post screen's list: the active posts of the open school, as the core orders them, and
// the one the core preselects (the post whose session was locked here, else none).
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { postsApi } from '../api/posts'
import type { PostChoice } from '../core/types'

export const usePostsStore = defineStore('posts', () => {
  const choices = ref<PostChoice[]>([])
  const preselectedId = ref<string | null>(null)
  const loaded = ref(false)

  async function loadChoices(): Promise<PostChoice[]> {
    const answer = await postsApi.choices()
    choices.value = answer.posts
    preselectedId.value = answer.preselectedId
    loaded.value = true
    return choices.value
  }

  return { choices, preselectedId, loaded, loadChoices }
})
