// The one path from a failure to the user: every error that a screen does not show inline
// ends here and becomes an error toast. Vue hands over errors of components, hooks and event
// handlers (including rejected promises of async handlers) through app.config.errorHandler;
// promises nobody awaited arrive as "unhandledrejection".

import type { App } from 'vue'
import { CoreError } from '../core/client'
import { notify } from './feedback'

export const ERROR_TOAST_TITLE = 'Action non terminée'
export const UNEXPECTED_ERROR_MESSAGE = 'Une erreur inattendue est survenue.'

/** The French text to show for an error: the core's own message, never a program's. */
export function errorMessage(error: unknown): string {
  if (error instanceof CoreError && error.message !== '') return error.message
  return UNEXPECTED_ERROR_MESSAGE
}

/** The core's short code of an error ('' for anything else), for a screen that offers a way on. */
export function errorCode(error: unknown): string {
  return error instanceof CoreError ? error.code : ''
}

export function reportError(error: unknown, title = ERROR_TOAST_TITLE): void {
  if (!(error instanceof CoreError)) console.error(error)
  notify({ title, message: errorMessage(error), tone: 'error' })
}

export function installErrorReporting(app: App, target: Window = window): void {
  app.config.errorHandler = (error) => reportError(error)
  target.addEventListener('unhandledrejection', (event) => {
    event.preventDefault()
    reportError(event.reason)
  })
}
