/// <reference types="vite/client" />

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

interface ImportMetaEnv {
  /** The address of the school's hosted interface, used inside the desktop window only. */
  readonly VITE_VANTREL_HOSTED_URL?: string
}
