// The account form's own checks, in order, made before the change is sent to the core (the
// confirmation field never leaves the screen).

export interface AccountFormFields {
  firstName: string
  lastName: string
  email: string
  currentPassword: string
  newPassword: string
  confirmation: string
}

export const ACCOUNT_MESSAGES = {
  required: 'Le prénom, le nom et l’email sont obligatoires.',
  currentPassword: 'Renseignez votre mot de passe actuel pour confirmer.',
  newPasswordLength: 'Le nouveau mot de passe doit contenir au moins 6 caractères.',
  confirmation: 'La confirmation du nouveau mot de passe ne correspond pas.',
} as const

/** The first failed check, or null when the form may be sent. */
export function accountFormError(form: AccountFormFields): string | null {
  if (!form.firstName.trim() || !form.lastName.trim() || !form.email.trim()) return ACCOUNT_MESSAGES.required
  if (!form.currentPassword) return ACCOUNT_MESSAGES.currentPassword
  if (form.newPassword && [...form.newPassword].length < 6) return ACCOUNT_MESSAGES.newPasswordLength
  if (form.newPassword !== form.confirmation) return ACCOUNT_MESSAGES.confirmation
  return null
}

/** First and last name of the account, else from its display name (first word = last name). */
export function namesOf(account: { firstName: string; lastName: string; displayName: string }): {
  firstName: string
  lastName: string
} {
  if (account.firstName || account.lastName) return { firstName: account.firstName, lastName: account.lastName }
  const [lastName = '', ...rest] = account.displayName.trim().split(/\s+/).filter((word) => word !== '')
  return { firstName: rest.join(' '), lastName }
}
