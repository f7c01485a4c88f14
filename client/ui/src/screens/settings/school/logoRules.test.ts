import { describe, expect, it, vi } from 'vitest'
import { LOGO_MAX_BYTES, logoFileProblem, readLogo } from './logoRules'

describe('logoFileProblem', () => {
  it.each([
    { type: 'image/png', size: 1, problem: null },
    { type: 'image/svg+xml', size: LOGO_MAX_BYTES, problem: null },
    // Any image passes here; the chooser itself offers PNG, JPEG and SVG.
    { type: 'image/gif', size: 10, problem: null },
    { type: 'image/jpeg', size: LOGO_MAX_BYTES + 1, problem: 'Le logo doit peser au maximum 5 Mo.' },
    { type: 'application/pdf', size: 10, problem: 'Choisissez une image PNG, JPEG ou SVG.' },
    { type: '', size: 10, problem: 'Choisissez une image PNG, JPEG ou SVG.' },
    // The media type is checked first.
    { type: 'text/plain', size: LOGO_MAX_BYTES + 1, problem: 'Choisissez une image PNG, JPEG ou SVG.' },
  ])('$type of $size bytes → $problem', ({ type, size, problem }) => {
    expect(logoFileProblem({ type, size })).toBe(problem)
  })
})

describe('readLogo', () => {
  it('reads an accepted file whole as a data URL', async () => {
    const file = new File(['<svg/>'], 'logo.svg', { type: 'image/svg+xml' })
    expect(await readLogo(file)).toEqual({ dataUrl: 'data:image/svg+xml;base64,PHN2Zy8+', error: null })
  })

  it('does not read a refused file', async () => {
    const read = vi.spyOn(FileReader.prototype, 'readAsDataURL')
    const file = new File(['%PDF'], 'logo.pdf', { type: 'application/pdf' })
    expect(await readLogo(file)).toEqual({ dataUrl: null, error: 'Choisissez une image PNG, JPEG ou SVG.' })
    expect(read).not.toHaveBeenCalled()
  })

  it('answers "Image illisible." when the file cannot be read', async () => {
    vi.spyOn(FileReader.prototype, 'readAsDataURL').mockImplementation(function (this: FileReader) {
      this.dispatchEvent(new ProgressEvent('error'))
    })
    const file = new File(['png'], 'logo.png', { type: 'image/png' })
    expect(await readLogo(file)).toEqual({ dataUrl: null, error: 'Image illisible.' })
  })
})
