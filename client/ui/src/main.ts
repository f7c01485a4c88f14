// Boot: the hosted-interface switch (desktop window only), visual preferences, chunk-load
// recovery, the application with its store, router and error path, the core's event stream,
// then the mount on #app.
import '../../assets/fonts/source-sans-3.css'
import './styles/base.css'

import { createPinia } from 'pinia'
import { createApp } from 'vue'
import App from './App.vue'
import { installChunkRecovery } from './boot/chunkRecovery'
import { desktopBridge } from './boot/desktopHost'
import { applyHostedRedirect } from './boot/hostedInterface'
import { startOfflineShell } from './boot/offlineShell'
import { applyVisualPreferences } from './boot/visualPreferences'
import { connectCoreEvents } from './core/events'
import { installErrorReporting, reportError } from './feedback/errors'
import { createAppRouter } from './router'
import { useAppStore } from './stores/app'

function boot(): void {
  const bridge = desktopBridge()
  if (!applyHostedRedirect(bridge?.hostedAddress ?? '', bridge !== null)) return
  applyVisualPreferences()

  const app = createApp(App)
  const pinia = createPinia()
  app.use(pinia)
  installErrorReporting(app)

  const router = createAppRouter()
  installChunkRecovery(router)
  app.use(router)

  useAppStore(pinia).listenToCoreEvents(window, reportError)
  connectCoreEvents()

  app.mount('#app')
  startOfflineShell()
}

boot()
