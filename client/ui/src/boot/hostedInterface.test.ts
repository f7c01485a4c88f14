import { describe, expect, it, vi } from 'vitest'
import { HOSTED_URL_NOT_HTTPS, INVALID_HOSTED_URL, applyHostedRedirect, hostedRedirect } from './hostedInterface'

const embedded = { origin: 'http://127.0.0.1:41234', inDesktopHost: true, online: true }

describe('hostedRedirect', () => {
  it.each([
    { label: 'no hosted address', address: '', page: embedded, expected: { kind: 'stay' } },
    { label: 'a plain browser', address: 'https://ecole.example', page: { ...embedded, inDesktopHost: false }, expected: { kind: 'stay' } },
    { label: 'unreadable address', address: 'ecole sans schéma', page: embedded, expected: { kind: 'stay', log: INVALID_HOSTED_URL } },
    { label: 'plain http elsewhere', address: 'http://ecole.example/app', page: embedded, expected: { kind: 'stay', log: HOSTED_URL_NOT_HTTPS } },
    { label: 'another scheme', address: 'ftp://ecole.example/', page: embedded, expected: { kind: 'stay', log: HOSTED_URL_NOT_HTTPS } },
    { label: 'already there', address: 'http://127.0.0.1:41234/', page: embedded, expected: { kind: 'stay' } },
    { label: 'https, online', address: 'https://ecole.example/vantrel/', page: embedded, expected: { kind: 'go', address: 'https://ecole.example/vantrel/' } },
    { label: 'http on localhost', address: 'http://localhost:8080', page: embedded, expected: { kind: 'go', address: 'http://localhost:8080/' } },
    { label: 'http on the IPv6 loopback', address: 'http://[::1]:8080/', page: embedded, expected: { kind: 'go', address: 'http://[::1]:8080/' } },
    { label: 'offline', address: 'https://ecole.example', page: { ...embedded, online: false }, expected: { kind: 'go-when-online', address: 'https://ecole.example/' } },
  ])('$label', ({ address, page, expected }) => {
    expect(hostedRedirect(address, page)).toEqual(expected)
  })
})

describe('applyHostedRedirect', () => {
  function page(online: boolean) {
    const events = new EventTarget()
    return {
      location: { origin: 'http://127.0.0.1:41234', replace: vi.fn() } as unknown as Location,
      navigator: { onLine: online },
      addEventListener: events.addEventListener.bind(events) as Window['addEventListener'],
      events,
    }
  }

  it('offline, the embedded copy boots and the switch happens at the next "online" event, once', () => {
    const target = page(false)
    expect(applyHostedRedirect('https://ecole.example', true, target)).toBe(true)
    expect(target.location.replace).not.toHaveBeenCalled()
    target.events.dispatchEvent(new Event('online'))
    target.events.dispatchEvent(new Event('online'))
    expect(target.location.replace).toHaveBeenCalledTimes(1)
    expect(target.location.replace).toHaveBeenCalledWith('https://ecole.example/')
  })

  it('online, the page is replaced and boot stops; a refused address is logged and boot goes on', () => {
    const target = page(true)
    expect(applyHostedRedirect('https://ecole.example', true, target)).toBe(false)
    const log = vi.fn()
    expect(applyHostedRedirect('http://ecole.example', true, page(true), log)).toBe(true)
    expect(log).toHaveBeenCalledWith(HOSTED_URL_NOT_HTTPS)
  })
})
