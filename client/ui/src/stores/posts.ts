// The post screen's list: the active posts of the open school, as the core orders them.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { postsApi } from '../api/posts'
import type { PostChoice } from '../core/types'

export const usePostsStore = defineStore('posts', () => {
  const choices = ref<PostChoice[]>([])
  const loaded = ref(false)

  async function loadChoices(): Promise<PostChoice[]> {
    choices.value = await postsApi.choices()
    loaded.value = true
    return choices.value
  }

  return { choices, loaded, loadChoices }
})
