import { describe, expect, it, vi } from 'vitest'
import { bindConnectivity } from './connectivity'

describe('bindConnectivity', () => {
  it('tells the core the flag at start, then every change, and reports a refused answer', async () => {
    const target = new EventTarget()
    const setOnline = vi.fn().mockResolvedValue(undefined)
    const report = vi.fn()
    bindConnectivity(target, false, setOnline, report)
    target.dispatchEvent(new Event('online'))
    target.dispatchEvent(new Event('offline'))
    expect(setOnline.mock.calls).toEqual([[false], [true], [false]])

    setOnline.mockRejectedValueOnce(new Error('refusé'))
    target.dispatchEvent(new Event('online'))
    await vi.waitFor(() => expect(report).toHaveBeenCalledTimes(1))
  })
})
