// Whether the global search dialog is open: one dialog for the whole /app area, toggled by
// Ctrl/Cmd+K anywhere and opened by the launcher's search field.
import { ref } from 'vue'

export const searchDialogOpen = ref(false)

export function openSearchDialog(): void {
  searchDialogOpen.value = true
}

/** Ctrl+K or Cmd+K toggles the dialog; true when the key was handled. */
export function handleSearchShortcut(event: KeyboardEvent): boolean {
  if (event.key.toLowerCase() !== 'k' || !(event.ctrlKey || event.metaKey) || event.altKey) return false
  event.preventDefault()
  searchDialogOpen.value = !searchDialogOpen.value
  return true
}
