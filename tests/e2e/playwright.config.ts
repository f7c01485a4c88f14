import { defineConfig } from '@playwright/test'

// Debian's Chromium drives the real program; no browser is downloaded.
export default defineConfig({
  testDir: './specs',
  timeout: 60_000,
  expect: { timeout: 10_000 },
  fullyParallel: false,
  // One spec file per core: each test starts its own programs on free ports and data folders.
  workers: 2,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    launchOptions: { executablePath: process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium' },
    locale: 'fr-FR',
    trace: 'off',
  },
})
