import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import { offlineShell } from './build/offlineShell.ts'

// The build lands in dist/ (index.html at its root, hashed files under /assets/), which the
// vantrel program embeds, with /version.json and the offline shell's /sw.js (build/offlineShell.ts).
//
// `VANTREL_ADDRESS=<the address vantrel printed> npm run dev` serves the sources with live
// reload and passes /local/ to that vantrel, with its launch key as the secret header and
// without the dev server's Origin (the local API accepts only its own).
const vantrel = process.env.VANTREL_ADDRESS ? new URL(process.env.VANTREL_ADDRESS) : null

export default defineConfig({
  plugins: [vue(), offlineShell()],
  base: '/',
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    target: 'es2022',
  },
  server: {
    // The fonts and images live beside the interface, in client/assets/.
    fs: { allow: ['..'] },
    proxy: vantrel
      ? {
          '/local': {
            target: vantrel.origin,
            changeOrigin: true,
            headers: { 'X-Vantrel-Secret': vantrel.searchParams.get('cle') ?? '' },
            configure: (proxy) => {
              proxy.on('proxyReq', (request) => request.removeHeader('origin'))
            },
          },
        }
      : undefined,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts', 'build/**/*.test.ts'],
    restoreMocks: true,
  },
})
