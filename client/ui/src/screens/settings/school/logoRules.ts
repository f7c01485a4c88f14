// The school logo as chosen on this computer: the file is checked and read here, before
// anything is sent, since these checks concern the chosen file itself. The logo is then kept
// in the school's form as a data URL.

/** What the file chooser offers. */
export const LOGO_ACCEPT = 'image/png,image/jpeg,image/svg+xml'

/** 5 Mo. */
export const LOGO_MAX_BYTES = 5 * 1024 * 1024

export const LOGO_TEXTS = {
  notAnImage: 'Choisissez une image PNG, JPEG ou SVG.',
  tooLarge: 'Le logo doit peser au maximum 5 Mo.',
  unreadable: 'Image illisible.',
  loaded: 'Fichier image chargé et prêt à être enregistré.',
  help: 'Choisissez un fichier PNG, JPEG ou SVG · 5 Mo maximum · repris sur les reçus et bulletins.',
} as const

export type LogoReading = { dataUrl: string; error: null } | { dataUrl: null; error: string }

/** Why the file cannot be the logo, or null when it may be read. */
export function logoFileProblem(file: Pick<Blob, 'type' | 'size'>): string | null {
  if (!file.type.startsWith('image/')) return LOGO_TEXTS.notAnImage
  if (file.size > LOGO_MAX_BYTES) return LOGO_TEXTS.tooLarge
  return null
}

function readAsDataUrl(file: Blob): Promise<string | null> {
  return new Promise((resolve) => {
    const reader = new FileReader()
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null)
    reader.onerror = () => resolve(null)
    reader.onabort = () => resolve(null)
    reader.readAsDataURL(file)
  })
}

/** Checks the chosen file, then reads it whole as a data URL. */
export async function readLogo(file: Blob): Promise<LogoReading> {
  const problem = logoFileProblem(file)
  if (problem !== null) return { dataUrl: null, error: problem }
  const dataUrl = await readAsDataUrl(file)
  return dataUrl === null ? { dataUrl: null, error: LOGO_TEXTS.unreadable } : { dataUrl, error: null }
}
