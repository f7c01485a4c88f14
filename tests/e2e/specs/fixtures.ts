// One fresh `vantrel --serve` per test, with its own data folder and embedded service, and a
// small client of its local API to seed data through the product's own methods. Tests of
// several devices use `network`: a `vantrel-server` of their own that can be stopped and
// started again on the same port, and devices (programs with their own data folders) that
// talk to it.

import { test as base, expect } from '@playwright/test'
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { createInterface } from 'node:readline'

const repository = resolve(__dirname, '../../..')
const program = process.env.VANTREL_PROGRAM ?? join(repository, 'build/host/vantrel')
const serviceProgram = process.env.VANTREL_SERVICE_PROGRAM ?? join(repository, 'build/service/vantrel-server')
const log = process.env.VANTREL_E2E_LOG ? 'inherit' : 'ignore'

export interface Vantrel {
  // The address to open, with the launch key that lets the page in.
  address: string
  origin: string
  // Calls a method of the local API as the page would; throws its French message on error.
  call(method: string, params?: Record<string, unknown>): Promise<any>
}

// Starts `command` and waits for the line of its standard output that `ready` matches; answers
// the first group of the match. The request log (standard error) is shown only when asked for
// (VANTREL_E2E_LOG=1).
async function startProgram(command: string, args: string[], ready: RegExp): Promise<{ child: ChildProcess; match: string }> {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', log] })
  const lines = createInterface({ input: child.stdout! })
  const match = await new Promise<string>((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`${command} did not start`)), 30_000)
    child.once('exit', (code) => fail(new Error(`${command} exited with ${code}`)))
    lines.on('line', (line) => {
      const found = ready.exec(line)
      if (found) {
        clearTimeout(timer)
        done(found[1]!)
      }
    })
  })
  return { child, match }
}

async function stopProgram(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null) return
  const exited = new Promise((done) => child.once('exit', done))
  child.kill('SIGTERM')
  await exited
}

async function start(dataDir: string, serviceUrl?: string): Promise<{ child: ChildProcess; address: string }> {
  const args = ['--serve', '--data-dir', dataDir, ...(serviceUrl ? ['--service', serviceUrl] : [])]
  const { child, match } = await startProgram(program, args, /^Vantrel est prêt : (\S+)$/)
  return { child, address: match }
}

function localClient(address: string): Vantrel {
  const url = new URL(address)
  const secret = url.searchParams.get('cle') ?? ''
  return {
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
}

export interface Network {
  /** The service's address, the same across restarts. */
  serviceUrl: string
  stopService(): Promise<void>
  startService(): Promise<void>
  /** A new device: the program on a fresh data folder, talking to this service. */
  device(): Promise<Vantrel>
  /** Stops a device's program, runs `meanwhile` on its data folder, and starts it again there. */
  restartDevice(device: Vantrel, meanwhile?: (dataDir: string) => void): Promise<Vantrel>
}

export const test = base.extend<{ vantrel: Vantrel; network: Network }>({
  vantrel: async ({}, use) => {
    const dataDir = mkdtempSync(join(tmpdir(), 'vantrel-e2e-'))
    const { child, address } = await start(dataDir)
    await use(localClient(address))
    await stopProgram(child)
    rmSync(dataDir, { recursive: true, force: true })
  },

  network: async ({}, use) => {
    const folders: string[] = []
    const devices: ChildProcess[] = []
    const running = new Map<Vantrel, { child: ChildProcess; dataDir: string }>()
    const folder = () => {
      const made = mkdtempSync(join(tmpdir(), 'vantrel-e2e-'))
      folders.push(made)
      return made
    }
    const serviceDir = folder()
    const serviceArgs = (port: string) => ['--listen', '127.0.0.1', '--port', port, '--data-dir', serviceDir]
    const serviceReady = /^vantrel-server écoute sur (\S+)$/
    let service = await startProgram(serviceProgram, serviceArgs('0'), serviceReady)
    const serviceUrl = service.match
    const port = new URL(serviceUrl).port

    await use({
      serviceUrl,
      stopService: () => stopProgram(service.child),
      async startService() {
        service = await startProgram(serviceProgram, serviceArgs(port), serviceReady)
      },
      async device() {
        const dataDir = folder()
        const { child, address } = await start(dataDir, serviceUrl)
        devices.push(child)
        const device = localClient(address)
        running.set(device, { child, dataDir })
        return device
      },
      async restartDevice(device, meanwhile) {
        const { child: stopped, dataDir } = running.get(device)!
        await stopProgram(stopped)
        meanwhile?.(dataDir)
        const { child, address } = await start(dataDir, serviceUrl)
        devices.push(child)
        const restarted = localClient(address)
        running.set(restarted, { child, dataDir })
        return restarted
      },
    })

    await Promise.all(devices.map(stopProgram))
    await stopProgram(service.child)
    for (const made of folders) rmSync(made, { recursive: true, force: true })
  },
})

export { expect }
