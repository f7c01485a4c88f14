import { afterEach, describe, expect, it, vi } from 'vitest'
import { CoreError } from '../core/client'
import { BATCH_PRINT_CLASS, printBatch, printFrame } from './printing'

afterEach(() => {
  document.documentElement.className = ''
  document.head.innerHTML = ''
  document.body.innerHTML = ''
})

describe('printFrame', () => {
  it('asks the frame’s own window to print, not the page', () => {
    const frame = document.createElement('iframe')
    document.body.appendChild(frame)
    const framePrint = vi.spyOn(frame.contentWindow!, 'print').mockImplementation(() => {})
    const pagePrint = vi.spyOn(window, 'print').mockImplementation(() => {})
    printFrame(frame)
    expect(framePrint).toHaveBeenCalledOnce()
    expect(pagePrint).not.toHaveBeenCalled()
  })

  it('refuses a frame that shows no document yet', () => {
    const detached = document.createElement('iframe')
    expect(() => printFrame(detached)).toThrow(CoreError)
    expect(() => printFrame(detached)).toThrow('Le document n’est pas encore prêt à être imprimé.')
  })
})

describe('printBatch', () => {
  function batchPage(): Element[] {
    document.body.innerHTML = `<nav>Navigation</nav><main>
      <section data-print-document>1</section><section data-print-document>2</section></main>`
    return Array.from(document.querySelectorAll('[data-print-document]'))
  }

  it('marks the page for the print, the last document too, and puts it back after printing', () => {
    const [first, last] = batchPage()
    const seen: string[] = []
    vi.spyOn(window, 'print').mockImplementation(() => {
      seen.push(`${document.documentElement.className} ${first.hasAttribute('data-print-last')} ${last.hasAttribute('data-print-last')}`)
      window.dispatchEvent(new Event('afterprint'))
    })
    printBatch()
    printBatch()
    expect(seen).toEqual([`${BATCH_PRINT_CLASS} false true`, `${BATCH_PRINT_CLASS} false true`])
    expect(document.documentElement.classList.contains(BATCH_PRINT_CLASS)).toBe(false)
    expect(last.hasAttribute('data-print-last')).toBe(false)
    expect(document.querySelectorAll('style')).toHaveLength(1)
  })

  it('keeps the mark until the print dialog closes', () => {
    batchPage()
    vi.spyOn(window, 'print').mockImplementation(() => {})
    printBatch()
    expect(document.documentElement.classList.contains(BATCH_PRINT_CLASS)).toBe(true)
    window.dispatchEvent(new Event('afterprint'))
    expect(document.documentElement.classList.contains(BATCH_PRINT_CLASS)).toBe(false)
  })

  it('puts the page back when printing fails', () => {
    const [, last] = batchPage()
    vi.spyOn(window, 'print').mockImplementation(() => {
      throw new Error('printing blocked')
    })
    expect(() => printBatch()).toThrow('printing blocked')
    expect(document.documentElement.classList.contains(BATCH_PRINT_CLASS)).toBe(false)
    expect(last.hasAttribute('data-print-last')).toBe(false)
  })
})
