// Closes a menu or panel when Escape is pressed anywhere, for as long as the component lives.
import { onBeforeUnmount, onMounted } from 'vue'

export function useEscapeKey(close: () => void): void {
  const onKeydown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') close()
  }
  onMounted(() => window.addEventListener('keydown', onKeydown))
  onBeforeUnmount(() => window.removeEventListener('keydown', onKeydown))
}
