import { describe, expect, it, vi } from 'vitest'
import { createUpdateNotice } from '../offline/updateNotice'
import type { DesktopBridge } from './desktopHost'
import {
  HOSTED_READY_FAILED_MESSAGE,
  REGISTRATION_FAILED_MESSAGE,
  UPDATE_CHECK_INTERVAL_MS,
  registerOfflineShell,
  type OfflineShellEnvironment,
} from './offlineShell'

class FakeWorker extends EventTarget {
  state = 'installing'
  postMessage = vi.fn()
  reach(state: string) {
    this.state = state
    this.dispatchEvent(new Event('statechange'))
  }
}

class FakeRegistration extends EventTarget {
  waiting: FakeWorker | null = null
  installing: FakeWorker | null = null
  update = vi.fn(async () => undefined)
  /** A new build starts installing. */
  find(): FakeWorker {
    this.installing = new FakeWorker()
    this.dispatchEvent(new Event('updatefound'))
    return this.installing
  }
}

interface Setup {
  href?: string
  bridge?: DesktopBridge | null
  supported?: boolean
  readyState?: DocumentReadyState
  register?: () => Promise<unknown>
  controlled?: boolean
}

function setUp(options: Setup = {}) {
  const registration = new FakeRegistration()
  const container = Object.assign(new EventTarget(), {
    register: vi.fn(options.register ?? (async () => registration)),
    ready: Promise.resolve(registration),
    controller: options.controlled === false ? null : {},
  })
  const win = Object.assign(new EventTarget(), { setInterval: vi.fn() })
  const doc = Object.assign(new EventTarget(), {
    readyState: options.readyState ?? 'complete',
    visibilityState: 'visible',
  })
  const url = new URL(options.href ?? 'https://vantrel.ecole.example/app/settings')
  const location = { protocol: url.protocol, hostname: url.hostname, href: url.href, reload: vi.fn() }
  const notice = createUpdateNotice(() => 0)
  const log = vi.fn()
  const env = {
    window: win,
    document: doc,
    location,
    serviceWorker: options.supported === false ? undefined : container,
    bridge: options.bridge ?? null,
    notice,
    log,
  } as unknown as OfflineShellEnvironment
  return { env, registration, container, win, doc, location, notice, log }
}

const bridge = (invoke: DesktopBridge['invoke'] = vi.fn(async () => null)): DesktopBridge => ({ invoke })

describe('registerOfflineShell', () => {
  it.each([
    { name: 'the copy the program serves', href: 'http://127.0.0.1:48213/app/departments' },
    { name: 'a browser without service workers', href: 'https://vantrel.ecole.example/', supported: false },
    { name: 'a page from a file', href: 'file:///opt/vantrel/index.html' },
  ])('never registers on $name, nor tells the desktop window', async ({ href, supported }) => {
    const invoke = vi.fn(async () => null)
    const { env, container } = setUp({ href, supported, bridge: bridge(invoke) })
    await registerOfflineShell(env)
    expect(container.register).not.toHaveBeenCalled()
    expect(invoke).not.toHaveBeenCalled()
  })

  it('registers after load, then tells the desktop window where the ready copy is', async () => {
    const invoke = vi.fn(async () => null)
    const { env, container, win, log } = setUp({ readyState: 'loading', bridge: bridge(invoke) })
    const done = registerOfflineShell(env)
    await Promise.resolve()
    expect(container.register).not.toHaveBeenCalled()
    win.dispatchEvent(new Event('load'))
    await done
    expect(container.register).toHaveBeenCalledWith('/sw.js', { updateViaCache: 'none' })
    expect(invoke).toHaveBeenCalledWith('mark_hosted_ready', { url: 'https://vantrel.ecole.example/app/settings' })
    expect(log).not.toHaveBeenCalled()
  })

  it('works in a plain browser, where there is no desktop window to tell', async () => {
    const { env, container, log } = setUp({ href: 'http://localhost:5173/app' })
    await registerOfflineShell(env)
    expect(container.register).toHaveBeenCalledOnce()
    expect(log).not.toHaveBeenCalled()
  })

  it.each([
    {
      name: 'a failed registration',
      setup: { register: async () => Promise.reject(new Error('SecurityError')) },
      logged: REGISTRATION_FAILED_MESSAGE,
    },
    {
      name: 'a failed hand-off',
      setup: { bridge: bridge(async () => Promise.reject(new Error('unknown command'))) },
      logged: HOSTED_READY_FAILED_MESSAGE,
    },
  ])('only logs $name', async ({ setup, logged }) => {
    const { env, log } = setUp(setup)
    await expect(registerOfflineShell(env)).resolves.toBeUndefined()
    expect(log).toHaveBeenCalledOnce()
    expect(log.mock.calls[0]![0]).toBe(logged)
  })

  it('looks for a new build every 15 minutes, back online and when the page is shown again', async () => {
    const { env, registration, win, doc } = setUp()
    await registerOfflineShell(env)
    expect(win.setInterval).toHaveBeenCalledWith(expect.any(Function), UPDATE_CHECK_INTERVAL_MS)
    vi.mocked(win.setInterval).mock.calls[0]![0]()
    win.dispatchEvent(new Event('online'))
    doc.visibilityState = 'hidden'
    doc.dispatchEvent(new Event('visibilitychange'))
    doc.visibilityState = 'visible'
    doc.dispatchEvent(new Event('visibilitychange'))
    expect(registration.update).toHaveBeenCalledTimes(3)
  })

  it('offers a build that waits at registration', async () => {
    const { env, registration, notice } = setUp()
    registration.waiting = new FakeWorker()
    await registerOfflineShell(env)
    expect(notice.state.available).toBe(true)
  })

  it.each([
    { controlled: true, offered: true },
    { controlled: false, offered: false },
  ])('a build that installs while controlled=$controlled is offered: $offered', async ({ controlled, offered }) => {
    const { env, registration, notice } = setUp({ controlled })
    await registerOfflineShell(env)
    const worker = registration.find()
    worker.reach('installed')
    expect(notice.state.available).toBe(offered)
  })

  it('reloads when the new build takes over only when the page asked for it', async () => {
    const { env, registration, container, location, notice } = setUp()
    await registerOfflineShell(env)
    container.dispatchEvent(new Event('controllerchange'))
    expect(location.reload).not.toHaveBeenCalled()

    const worker = registration.find()
    worker.reach('installed')
    expect(notice.apply()).toBe('installing')
    expect(worker.postMessage).toHaveBeenCalledWith({ type: 'SKIP_WAITING' })
    container.dispatchEvent(new Event('controllerchange'))
    expect(location.reload).toHaveBeenCalledOnce()
  })

  it('follows the core’s sync-state notifications for the banner', async () => {
    const { env, registration, win, notice } = setUp()
    registration.waiting = new FakeWorker()
    await registerOfflineShell(env)
    win.dispatchEvent(new CustomEvent('vantrel-sync-state', { detail: { pending: 2 } }))
    expect(notice.state.message).toBe('2 modifications doivent être synchronisées avant la mise à jour.')
  })
})
