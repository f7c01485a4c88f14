import { describe, expect, it } from 'vitest'
import { LOGIN_MESSAGES, type LoginForm, type LoginMode, validateLoginForm } from './loginValidation'

const filled: LoginForm = {
  firstName: 'Aïcha',
  lastName: 'HOUNKPÈ',
  email: 'direction@ecole.bj',
  password: 'motdepasse',
  confirmation: 'motdepasse',
  code: '482913',
  newPassword: 'nouveau-mdp',
  newPasswordConfirmation: 'nouveau-mdp',
}

const cases: Array<[string, LoginMode, Partial<LoginForm>, boolean, string | null]> = [
  // [case, mode, changes to a filled form, code requested, expected message]
  ['login, everything filled', 'login', {}, false, null],
  ['login, blank e-mail', 'login', { email: '' }, false, LOGIN_MESSAGES.credentials],
  ['login, e-mail without at sign', 'login', { email: 'direction.ecole.bj' }, false, LOGIN_MESSAGES.credentials],
  ['login, e-mail without dot after the at sign', 'login', { email: 'direction@ecole' }, false, LOGIN_MESSAGES.credentials],
  ['login, e-mail with a blank inside', 'login', { email: 'dir ection@ecole.bj' }, false, LOGIN_MESSAGES.credentials],
  ['login, e-mail with surrounding blanks', 'login', { email: '  direction@ecole.bj ' }, false, null],
  ['login, password of 5 characters', 'login', { password: 'abcde' }, false, LOGIN_MESSAGES.credentials],
  ['login, password of 6 characters', 'login', { password: 'abcdef' }, false, null],
  ['login, password of 6 accented characters', 'login', { password: 'éèàùçô' }, false, null],
  ['login ignores the names and the confirmation', 'login', { firstName: '', lastName: '', confirmation: 'x' }, false, null],
  ['register, everything filled', 'register', {}, false, null],
  ['register, no first name comes before a bad e-mail', 'register', { firstName: ' ', email: 'x' }, false, LOGIN_MESSAGES.names],
  ['register, no last name', 'register', { lastName: '' }, false, LOGIN_MESSAGES.names],
  ['register, bad e-mail comes before differing passwords', 'register', { email: 'x@y', confirmation: 'autre-mdp' }, false, LOGIN_MESSAGES.credentials],
  ['register, short password comes before differing passwords', 'register', { password: 'abc', confirmation: 'abcd' }, false, LOGIN_MESSAGES.credentials],
  ['register, differing passwords', 'register', { confirmation: 'motdepasse2' }, false, LOGIN_MESSAGES.passwordsDiffer],
  ['reset, asking for the code with a valid e-mail', 'reset', { password: '', code: '', newPassword: '' }, false, null],
  ['reset, asking for the code with a bad e-mail', 'reset', { email: 'direction@' }, false, LOGIN_MESSAGES.resetEmail],
  ['reset, bad e-mail comes before a missing code', 'reset', { email: '', code: '' }, true, LOGIN_MESSAGES.resetEmail],
  ['reset, missing code', 'reset', { code: '  ' }, true, LOGIN_MESSAGES.resetCode],
  ['reset, missing code comes before a short password', 'reset', { code: '', newPassword: 'abc' }, true, LOGIN_MESSAGES.resetCode],
  ['reset, new password of 7 characters', 'reset', { newPassword: 'abcdefg', newPasswordConfirmation: 'abcdefg' }, true, LOGIN_MESSAGES.resetPasswordLength],
  ['reset, short password comes before a differing confirmation', 'reset', { newPassword: 'abc', newPasswordConfirmation: 'abd' }, true, LOGIN_MESSAGES.resetPasswordLength],
  ['reset, differing confirmation', 'reset', { newPasswordConfirmation: 'nouveau-mdq' }, true, LOGIN_MESSAGES.resetConfirmation],
  ['reset, everything filled', 'reset', {}, true, null],
]

describe('validateLoginForm', () => {
  it.each(cases)('%s', (_case, mode, changes, codeRequested, expected) => {
    expect(validateLoginForm(mode, { ...filled, ...changes }, codeRequested)).toBe(expected)
  })

  it('uses the screen’s own French messages', () => {
    expect(LOGIN_MESSAGES).toEqual({
      names: 'Renseignez votre prénom et votre nom.',
      credentials: 'Renseignez votre email et votre mot de passe.',
      passwordsDiffer: 'Les deux mots de passe ne correspondent pas.',
      resetEmail: 'Renseignez une adresse email valide.',
      resetCode: 'Renseignez le code reçu par email.',
      resetPasswordLength: 'Le nouveau mot de passe doit contenir au moins 8 caractères.',
      resetConfirmation: 'La confirmation du nouveau mot de passe ne correspond pas.',
    })
  })
})
