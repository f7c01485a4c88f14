// The one way to the core: `core.call(method, params)` posts {method, params} to the local
// API's /local/rpc and returns the reply's `result`. Every failure, whether the core refused
// the call or the core could not be reached, is thrown as a CoreError, so that callers have
// a single error type to show.
//
// On the program's own origin the request is same-origin with credentials: the per-launch
// secret travels as the cookie the local API set when the page was first opened, never in
// script-visible storage. A hosted copy shown in the desktop window is on another origin: the
// window's bridge gives it the local API's address and secret, sent as a header.

import { type LocalApiAccess, remoteLocalApi } from '../boot/desktopHost'

export interface CoreErrorFields {
  message: string
  code: string
  /** The service's HTTP status for service failures, else 0 (as the core reports it). */
  status: number
  details: unknown
}

export class CoreError extends Error implements CoreErrorFields {
  readonly code: string
  readonly status: number
  readonly details: unknown

  constructor(fields: CoreErrorFields) {
    super(fields.message)
    this.name = 'CoreError'
    this.code = fields.code
    this.status = fields.status
    this.details = fields.details
  }
}

export const CORE_UNREACHABLE_MESSAGE =
  'Vantrel ne répond pas. Vérifiez que l’application est toujours ouverte, puis réessayez.'

export function unexpectedReplyMessage(httpStatus: number): string {
  return `Vantrel a renvoyé une réponse inattendue (HTTP ${httpStatus}).`
}

export type RpcParams = Record<string, unknown>

export interface CoreClient {
  call<T = unknown>(method: string, params?: RpcParams): Promise<T>
}

export interface CoreClientOptions {
  /** The local API of a hosted copy; by default the one the desktop bridge gives, if any. */
  access?: LocalApiAccess | null
  /** Defaults to the global fetch, looked up at call time. */
  fetch?: typeof fetch
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function errorFromReply(error: Record<string, unknown>, httpStatus: number): CoreError {
  const message =
    typeof error.message === 'string' && error.message !== ''
      ? error.message
      : unexpectedReplyMessage(httpStatus)
  return new CoreError({
    message,
    code: typeof error.code === 'string' ? error.code : 'error',
    status: typeof error.status === 'number' ? error.status : 0,
    details: error.details ?? null,
  })
}

export function createCoreClient(options: CoreClientOptions = {}): CoreClient {
  const access = options.access === undefined ? remoteLocalApi() : options.access
  const endpoint = access ? `${access.address}/local/rpc` : '/local/rpc'
  const send = options.fetch ?? ((input, init) => globalThis.fetch(input, init))
  const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'application/json' }
  if (access) headers['X-Vantrel-Secret'] = access.secret

  return {
    async call<T>(method: string, params: RpcParams = {}): Promise<T> {
      let response: Response
      try {
        response = await send(endpoint, {
          method: 'POST',
          credentials: access ? 'omit' : 'include',
          headers,
          body: JSON.stringify({ method, params }),
        })
      } catch (cause) {
        throw new CoreError({
          message: CORE_UNREACHABLE_MESSAGE,
          code: 'unreachable',
          status: 0,
          details: cause instanceof Error ? cause.message : null,
        })
      }

      let body: unknown
      try {
        body = JSON.parse(await response.text())
      } catch {
        body = null
      }
      if (isObject(body) && isObject(body.error)) throw errorFromReply(body.error, response.status)
      if (response.ok && isObject(body) && 'result' in body) return body.result as T
      throw new CoreError({
        message: unexpectedReplyMessage(response.status),
        code: 'unexpected_reply',
        status: 0,
        details: null,
      })
    },
  }
}

/** The client the application uses. */
export const core: CoreClient = createCoreClient()
