// One fresh `vantrel --serve` per test, with its own data folder and embedded service, and a
// small client of its local API to seed data through the product's own methods.

import { test as base, expect } from '@playwright/test'
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { createInterface } from 'node:readline'

const repository = resolve(__dirname, '../../..')
const program = process.env.VANTREL_PROGRAM ?? join(repository, 'build/host/vantrel')

export interface Vantrel {
  // The address to open, with the launch key that lets the page in.
  address: string
  origin: string
  // Calls a method of the local API as the page would; throws its French message on error.
  call(method: string, params?: Record<string, unknown>): Promise<any>
}

async function start(dataDir: string): Promise<{ child: ChildProcess; address: string }> {
  const child = spawn(program, ['--serve', '--data-dir', dataDir], {
    // The program's request log is shown only when asked for (VANTREL_E2E_LOG=1).
    stdio: ['ignore', 'pipe', process.env.VANTREL_E2E_LOG ? 'inherit' : 'ignore'],
  })
  const lines = createInterface({ input: child.stdout! })
  const address = await new Promise<string>((done, fail) => {
    const timer = setTimeout(() => fail(new Error('vantrel did not start')), 30_000)
    child.once('exit', (code) => fail(new Error(`vantrel exited with ${code}`)))
    lines.on('line', (line) => {
      const match = /^Vantrel est prêt : (\S+)$/.exec(line)
      if (match) {
        clearTimeout(timer)
        done(match[1])
      }
    })
  })
  return { child, address }
}

export const test = base.extend<{ vantrel: Vantrel }>({
  vantrel: async ({}, use) => {
    const dataDir = mkdtempSync(join(tmpdir(), 'vantrel-e2e-'))
    const { child, address } = await start(dataDir)
    const url = new URL(address)
    const secret = url.searchParams.get('cle') ?? ''
    const vantrel: Vantrel = {
      address,
      origin: url.origin,
      async call(method, params = {}) {
        const response = await fetch(`${url.origin}/local/rpc`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Vantrel-Secret': secret },
          body: JSON.stringify({ method, params }),
        })
        const body = await response.json()
        if (body.error) throw new Error(body.error.message)
        return body.result
      },
    }
    await use(vantrel)
    child.kill('SIGTERM')
    await new Promise((done) => child.once('exit', done))
    rmSync(dataDir, { recursive: true, force: true })
  },
})

export { expect }
