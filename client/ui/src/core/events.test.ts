import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { type EventSourceLike, connectCoreEvents, eventsAddress } from './events'

class FakeSource implements EventSourceLike {
  static opened: FakeSource[] = []
  readyState = 0
  onopen: ((event: Event) => unknown) | null = null
  onerror: ((event: Event) => unknown) | null = null
  closed = false
  private listeners = new Map<string, Array<(event: MessageEvent) => void>>()

  constructor(readonly url: string) {
    FakeSource.opened.push(this)
  }

  addEventListener(type: string, listener: (event: MessageEvent) => void): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener])
  }

  close(): void {
    this.closed = true
    this.readyState = 2
  }

  open(): void {
    this.readyState = 1
    this.onopen?.(new Event('open'))
  }

  emit(type: string, data: string): void {
    for (const listener of this.listeners.get(type) ?? []) listener(new MessageEvent(type, { data }))
  }

  fail(readyState: 0 | 2): void {
    this.readyState = readyState
    this.onerror?.(new Event('error'))
  }
}

function record(target: EventTarget, names: string[]): string[] {
  const seen: string[] = []
  for (const name of names) {
    target.addEventListener(name, (event) => {
      seen.push(`${name} ${JSON.stringify((event as CustomEvent).detail)}`)
    })
  }
  return seen
}

describe('connectCoreEvents', () => {
  let stop: () => void = () => {}

  beforeEach(() => {
    FakeSource.opened = []
    vi.useFakeTimers()
  })

  afterEach(() => {
    stop()
    vi.useRealTimers()
  })

  const connect = (target: EventTarget) =>
    (stop = connectCoreEvents({
      target,
      createSource: (url) => new FakeSource(url),
      retryDelayMs: 1_000,
      maxRetryDelayMs: 4_000,
    }))

  it('re-dispatches the two core events as window events with their parsed data', () => {
    const target = new EventTarget()
    const seen = record(target, ['vantrel-sync-state', 'vantrel:data-changed', 'message'])
    connect(target)
    const source = FakeSource.opened[0]!
    source.open()

    source.emit('vantrel-sync-state', '{"schoolId":"s1","pending":2,"online":true}')
    source.emit('vantrel:data-changed', '{"scope":"students"}')
    source.emit('vantrel:data-changed', 'pas du JSON')
    source.emit('message', '{"ignored":true}')

    expect(source.url).toBe('/local/events')
    expect(seen).toEqual([
      'vantrel-sync-state {"schoolId":"s1","pending":2,"online":true}',
      'vantrel:data-changed {"scope":"students"}',
      'vantrel:data-changed "pas du JSON"',
    ])
  })

  it('puts the secret in the stream address of a hosted copy (an EventSource sends no headers)', () => {
    expect(eventsAddress(null)).toBe('/local/events')
    expect(eventsAddress({ address: 'http://127.0.0.1:41234', secret: 'a+b' })).toBe(
      'http://127.0.0.1:41234/local/events?cle=a%2Bb',
    )
  })

  it('dispatches on the window by default', () => {
    const seen = record(window, ['vantrel:data-changed'])
    stop = connectCoreEvents({ createSource: (url) => new FakeSource(url) })
    FakeSource.opened[0]!.emit('vantrel:data-changed', '{"scope":"manual"}')
    expect(seen).toEqual(['vantrel:data-changed {"scope":"manual"}'])
  })

  it('leaves a stream the browser is reconnecting alone', () => {
    connect(new EventTarget())
    const source = FakeSource.opened[0]!
    source.fail(0)
    vi.advanceTimersByTime(60_000)
    expect({ latest: FakeSource.opened.at(-1), closed: source.closed }).toEqual({ latest: source, closed: false })
  })

  it('reopens a closed stream after a delay that doubles up to its ceiling, reset by a success', () => {
    const target = new EventTarget()
    const seen = record(target, ['vantrel:data-changed'])
    connect(target)

    const reopenDelays: number[] = []
    for (let attempt = 0; attempt < 4; attempt++) {
      const before = FakeSource.opened.length
      FakeSource.opened.at(-1)!.fail(2)
      let waited = 0
      while (FakeSource.opened.length === before) {
        vi.advanceTimersByTime(500)
        waited += 500
      }
      reopenDelays.push(waited)
    }
    expect(reopenDelays).toEqual([1_000, 2_000, 4_000, 4_000])
    expect(FakeSource.opened.slice(0, -1).every((source) => source.closed)).toBe(true)

    const latest = FakeSource.opened.at(-1)!
    latest.open()
    latest.emit('vantrel:data-changed', '{"scope":"year"}')
    expect(seen).toEqual(['vantrel:data-changed {"scope":"year"}'])

    latest.fail(2)
    vi.advanceTimersByTime(1_000)
    expect(FakeSource.opened.at(-1)).not.toBe(latest)
  })

  it('stops for good: the source is closed and no reconnection follows', () => {
    connect(new EventTarget())
    const source = FakeSource.opened[0]!
    source.fail(2)
    stop()
    vi.advanceTimersByTime(60_000)
    expect({ latest: FakeSource.opened.at(-1), closed: source.closed }).toEqual({ latest: source, closed: true })
  })
})
