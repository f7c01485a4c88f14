// The sign-in screen's own form checks, made before anything is sent to the core. They are
// the only checks the interface makes itself: every other form shows the core's messages.

export type LoginMode = 'login' | 'register' | 'reset'

export interface LoginForm {
  firstName: string
  lastName: string
  email: string
  password: string
  confirmation: string
  /** Reset mode: the code received by e-mail, the new password and its confirmation. */
  code: string
  newPassword: string
  newPasswordConfirmation: string
}

export const LOGIN_MESSAGES = {
  names: 'Renseignez votre prénom et votre nom.',
  credentials: 'Renseignez votre email et votre mot de passe.',
  passwordsDiffer: 'Les deux mots de passe ne correspondent pas.',
  resetEmail: 'Renseignez une adresse email valide.',
  resetCode: 'Renseignez le code reçu par email.',
  resetPasswordLength: 'Le nouveau mot de passe doit contenir au moins 8 caractères.',
  resetConfirmation: 'La confirmation du nouveau mot de passe ne correspond pas.',
} as const

const EMAIL_SHAPE = /^\S+@\S+\.\S+$/

export function looksLikeEmail(email: string): boolean {
  return EMAIL_SHAPE.test(email.trim())
}

/** Length in characters, not UTF-16 units. */
function length(text: string): number {
  return [...text].length
}

/**
 * The first failed check of the form in `mode`, or null when the form may be sent. In reset
 * mode, `codeRequested` tells whether the code fields are shown (after "Recevoir le code").
 */
export function validateLoginForm(
  mode: LoginMode,
  form: LoginForm,
  codeRequested = false,
): string | null {
  if (mode === 'reset') {
    if (!looksLikeEmail(form.email)) return LOGIN_MESSAGES.resetEmail
    if (!codeRequested) return null
    if (form.code.trim() === '') return LOGIN_MESSAGES.resetCode
    if (length(form.newPassword) < 8) return LOGIN_MESSAGES.resetPasswordLength
    if (form.newPassword !== form.newPasswordConfirmation) return LOGIN_MESSAGES.resetConfirmation
    return null
  }
  if (mode === 'register' && (form.firstName.trim() === '' || form.lastName.trim() === '')) {
    return LOGIN_MESSAGES.names
  }
  if (!looksLikeEmail(form.email) || length(form.password) < 6) return LOGIN_MESSAGES.credentials
  if (mode === 'register' && form.password !== form.confirmation) {
    return LOGIN_MESSAGES.passwordsDiffer
  }
  return null
}
