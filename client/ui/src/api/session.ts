// RPC methods of the account session: sign-in, registration, password reset, sign-out. The
// core checks each form first and answers its first refusal as the error's message.
import { core } from '../core/client'
import type { AppState, RegistrationForm } from '../core/types'

export const sessionApi = {
  restore: () => core.call<AppState>('session.restore'),
  login: (identifier: string, password: string) =>
    core.call<AppState>('session.login', { identifier, password }),
  register: (form: RegistrationForm) => core.call<AppState>('session.register', { ...form }),
  requestPasswordReset: (email: string) =>
    core.call<Record<string, never>>('session.requestPasswordReset', { email }),
  resetPassword: (email: string, code: string, password: string, confirmation: string) =>
    core.call<Record<string, never>>('session.resetPassword', { email, code, password, confirmation }),
  logout: () => core.call<AppState>('session.logout'),
}
