import { afterEach, describe, expect, it, vi } from 'vitest'
import { RESIZE_CALM_MS, SCALE_FAILURE, followInterfaceScale, manualScale, scaleFor } from './interfaceScale'

describe('scaleFor', () => {
  const auto = { scaleMode: 'auto' as const, manualScale: 0.95 }
  it.each([
    // device pixels and scale factor → logical size → scale
    [1024, 690, 1, 0.85],
    [1079, 900, 1, 0.85],
    [1366, 689, 1, 0.85],
    [1080, 690, 1, 0.9],
    [1280, 799, 1, 0.9],
    [1280, 800, 1, 0.95],
    [1479, 1000, 1, 0.95],
    [1480, 900, 1, 1],
    [2560, 1600, 2, 0.95],
    [2960, 1800, 2, 1],
    [1920, 1080, 1.5, 0.9],
  ])('%d × %d at ×%d gives %d in auto mode', (width, height, scaleFactor, expected) => {
    expect(scaleFor(auto, { width, height, scaleFactor })).toBe(expected)
  })

  it.each([
    [0.95, 0.95],
    [0.5, 0.8],
    [1.4, 1.1],
    [0.87, 0.85],
    [0.88, 0.9],
    [1.024, 1],
  ])('a manual %d becomes %d', (stored, expected) => {
    expect(manualScale(stored)).toBe(expected)
    expect(scaleFor({ scaleMode: 'manual', manualScale: stored }, { width: 800, height: 600, scaleFactor: 1 })).toBe(
      expected,
    )
  })
})

describe('followInterfaceScale', () => {
  afterEach(() => vi.useRealTimers())

  function windowOf(size: { width: number; height: number }) {
    const zooms: number[] = []
    const host = {
      metrics: async () => ({ ...size, scaleFactor: 1 }),
      setZoom: async (zoom: number) => {
        zooms.push(zoom)
      },
    }
    return { host, zooms, size }
  }

  it('zooms the web view, writes the root, and follows a resize once the window is calm', async () => {
    vi.useFakeTimers()
    const { host, zooms, size } = windowOf({ width: 1024, height: 700 })
    const root = document.createElement('html')
    const target = new EventTarget() as unknown as Window
    const scale = followInterfaceScale(host, { scaleMode: 'auto', manualScale: 0.95 }, root, target)
    await scale.settled()
    expect([zooms, root.dataset.density, root.dataset.uiScale]).toEqual([[0.85], 'compact', '85'])

    // A drag: many resize events, one application after the calm.
    size.width = 1300
    size.height = 820
    for (let i = 0; i < 5; i++) target.dispatchEvent(new Event('resize'))
    await vi.advanceTimersByTimeAsync(RESIZE_CALM_MS - 1)
    expect(zooms).toEqual([0.85])
    await vi.advanceTimersByTimeAsync(1)
    await scale.settled()
    expect(zooms).toEqual([0.85, 0.95])

    // Same scale after another resize: no new zoom sent.
    size.width = 1400
    target.dispatchEvent(new Event('resize'))
    await vi.advanceTimersByTimeAsync(RESIZE_CALM_MS)
    await scale.settled()
    expect(zooms).toEqual([0.85, 0.95])

    scale.stop()
    size.width = 2000
    size.height = 1200
    target.dispatchEvent(new Event('resize'))
    await vi.advanceTimersByTimeAsync(RESIZE_CALM_MS)
    expect(zooms).toEqual([0.85, 0.95])
  })

  it('says so when the window cannot take the zoom, and leaves the root as it was', async () => {
    const root = document.createElement('html')
    const log = vi.fn()
    const scale = followInterfaceScale(
      { metrics: async () => ({ width: 1000, height: 600, scaleFactor: 1 }), setZoom: () => Promise.reject(new Error('x')) },
      { scaleMode: 'manual', manualScale: 0.9 },
      root,
      new EventTarget() as unknown as Window,
      log,
    )
    await scale.settled()
    expect(log).toHaveBeenCalledWith(SCALE_FAILURE)
    expect(root.dataset.uiScale).toBeUndefined()
  })
})
