import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { CoreError } from '../core/client'
import { DOWNLOAD_FAILED_EVENT, DOWNLOAD_FINISHED_EVENT } from '../core/events'
import type { ToastInput } from '../feedback/feedback'
import { downloadBlob, downloadFile, downloadNotice, listenToDownloadEvents } from './download'

interface Click {
  href: string
  download: string
  attached: boolean
}

const stopRecording: Array<() => void> = []
afterEach(() => stopRecording.splice(0).forEach((stop) => stop()))

// Records each link click (and keeps jsdom from trying to navigate).
function recordClicks(): Click[] {
  const clicks: Click[] = []
  const onClick = (event: Event) => {
    const link = event.target as HTMLAnchorElement
    clicks.push({ href: link.getAttribute('href') ?? '', download: link.download, attached: link.isConnected })
    event.preventDefault()
  }
  document.addEventListener('click', onClick)
  stopRecording.push(() => document.removeEventListener('click', onClick))
  return clicks
}

describe('downloadBlob', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    URL.createObjectURL = vi.fn(() => 'blob:vantrel/1')
    URL.revokeObjectURL = vi.fn()
  })
  afterEach(() => vi.useRealTimers())

  it('clicks a hidden link named after the file, removes it and revokes the URL a second later', () => {
    const clicks = recordClicks()
    const content = new Blob(['a;b'], { type: 'text/csv' })
    downloadBlob(content, 'liste-2027-03-31.csv')

    expect(URL.createObjectURL).toHaveBeenCalledWith(content)
    expect(clicks).toEqual([{ href: 'blob:vantrel/1', download: 'liste-2027-03-31.csv', attached: true }])
    expect(document.querySelectorAll('a')).toHaveLength(0)
    vi.advanceTimersByTime(999)
    expect(URL.revokeObjectURL).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:vantrel/1')
  })
})

describe('downloadFile', () => {
  const access = { address: 'http://127.0.0.1:4567', secret: 's3cr3t' }

  beforeEach(() => {
    URL.createObjectURL = vi.fn(() => 'blob:vantrel/2')
    URL.revokeObjectURL = vi.fn()
  })

  it('on the program’s own origin, follows a same-origin link without fetching', async () => {
    const clicks = recordClicks()
    const send = vi.fn()
    await downloadFile('/local/files/ab12', 'Élèves.xlsx', { access: null, fetch: send })
    expect(send).not.toHaveBeenCalled()
    expect(clicks).toEqual([{ href: '/local/files/ab12', download: 'Élèves.xlsx', attached: true }])
  })

  it('in a hosted copy, fetches from the local API with the secret header and downloads the blob', async () => {
    const clicks = recordClicks()
    const send = vi.fn(async () => new Response('%PDF-1.7', { status: 200 }))
    await downloadFile('/local/files/ab12', 'classes.pdf', { access, fetch: send })
    expect(send).toHaveBeenCalledWith('http://127.0.0.1:4567/local/files/ab12', {
      method: 'GET',
      credentials: 'omit',
      headers: { 'X-Vantrel-Secret': 's3cr3t' },
    })
    const blob = vi.mocked(URL.createObjectURL).mock.calls[0][0] as Blob
    expect(await blob.text()).toBe('%PDF-1.7')
    expect(clicks).toEqual([{ href: 'blob:vantrel/2', download: 'classes.pdf', attached: true }])
  })

  it.each([
    {
      name: 'the local API’s refusal',
      send: async () =>
        new Response('{"error":{"message":"Fichier introuvable.","code":"not_found"}}', { status: 404 }),
      message: 'Fichier introuvable.',
      code: 'not_found',
    },
    {
      name: 'an answer that is not the local API’s',
      send: async () => new Response('<html>', { status: 502 }),
      message: 'Vantrel a renvoyé une réponse inattendue (HTTP 502).',
      code: 'unexpected_reply',
    },
    {
      name: 'an unreachable local API',
      send: async () => {
        throw new TypeError('Failed to fetch')
      },
      message: 'Vantrel ne répond pas. Vérifiez que l’application est toujours ouverte, puis réessayez.',
      code: 'unreachable',
    },
  ])('in a hosted copy, rejects with $name and downloads nothing', async ({ send, message, code }) => {
    const clicks = recordClicks()
    const failure = await downloadFile('/local/files/x', 'x.pdf', { access, fetch: send }).catch((e) => e)
    expect(failure).toBeInstanceOf(CoreError)
    expect(failure).toMatchObject({ message, code })
    expect(clicks).toEqual([])
  })
})

describe('download notices from the desktop window', () => {
  it.each([
    {
      name: DOWNLOAD_FINISHED_EVENT,
      detail: { fileName: 'a.pdf', path: '/home/ada/Téléchargements/a.pdf' },
      toast: { title: 'Téléchargement terminé', message: 'Fichier enregistré\u00a0: /home/ada/Téléchargements/a.pdf', tone: 'success' },
    },
    {
      name: DOWNLOAD_FAILED_EVENT,
      detail: { fileName: 'a.pdf', message: 'Disque plein.' },
      toast: { title: 'Téléchargement impossible', message: 'a.pdf\u00a0: Disque plein.', tone: 'error' },
    },
    {
      name: DOWNLOAD_FAILED_EVENT,
      detail: null,
      toast: { title: 'Téléchargement impossible', message: 'Le fichier n’a pas pu être enregistré.', tone: 'error' },
    },
    { name: 'vantrel:data-changed', detail: {}, toast: null },
  ])('$name $detail', ({ name, detail, toast }) => {
    expect(downloadNotice(name, detail)).toEqual(toast)
  })

  it('shows each window event as a toast until stopped', () => {
    const target = new EventTarget()
    const shown: ToastInput[] = []
    const stop = listenToDownloadEvents(target, (toast) => shown.push(toast))
    target.dispatchEvent(new CustomEvent(DOWNLOAD_FINISHED_EVENT, { detail: { fileName: 'a.pdf', path: '/tmp/a.pdf' } }))
    stop()
    target.dispatchEvent(new CustomEvent(DOWNLOAD_FAILED_EVENT, { detail: { fileName: 'a.pdf', message: 'x' } }))
    expect(shown.map((toast) => toast.message)).toEqual(['Fichier enregistré\u00a0: /tmp/a.pdf'])
  })
})
