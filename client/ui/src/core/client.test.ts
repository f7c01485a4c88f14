import { describe, expect, it, vi } from 'vitest'
import { CORE_UNREACHABLE_MESSAGE, CoreError, createCoreClient, unexpectedReplyMessage } from './client'

function reply(status: number, body: string): Response {
  return new Response(body, { status, headers: { 'Content-Type': 'application/json' } })
}

describe('core.call', () => {
  it('posts the method and its params to /local/rpc with the cookie, and returns the result', async () => {
    const fetch = vi.fn(async () => reply(200, JSON.stringify({ result: { allowed: true } })))
    const client = createCoreClient({ fetch })

    await expect(client.call('routes.canOpen', { path: '/app/finance' })).resolves.toEqual({
      allowed: true,
    })

    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit]
    expect({ url, method: init.method, credentials: init.credentials, body: JSON.parse(String(init.body)) }).toEqual({
      url: '/local/rpc',
      method: 'POST',
      credentials: 'include',
      body: { method: 'routes.canOpen', params: { path: '/app/finance' } },
    })
  })

  it('sends a hosted copy\'s calls to the local API the desktop bridge named, with its secret', async () => {
    const fetch = vi.fn(async () => reply(200, '{"result": 1}'))
    const client = createCoreClient({ fetch, access: { address: 'http://127.0.0.1:41234', secret: 'abc' } })
    await expect(client.call('app.state')).resolves.toBe(1)
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit]
    expect({ url, credentials: init.credentials, headers: init.headers }).toEqual({
      url: 'http://127.0.0.1:41234/local/rpc',
      credentials: 'omit',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json', 'X-Vantrel-Secret': 'abc' },
    })
  })

  it('sends empty params when none are given and returns falsy results as they are', async () => {
    const fetch = vi.fn(async () => reply(200, '{"result": {}}'))
    await expect(createCoreClient({ fetch }).call('app.state')).resolves.toEqual({})
    const [, init] = fetch.mock.calls[0] as unknown as [string, RequestInit]
    expect(JSON.parse(String(init.body))).toEqual({ method: 'app.state', params: {} })
  })

  const failures: Array<{
    name: string
    answer: () => Promise<Response>
    expected: { message: string; code: string; status: number; details: unknown }
  }> = [
    {
      name: 'a rule refused by the core',
      answer: async () =>
        reply(
          422,
          JSON.stringify({
            error: { message: 'Code d’accès incorrect.', code: 'wrong_pin', status: 0, details: null },
          }),
        ),
      expected: { message: 'Code d’accès incorrect.', code: 'wrong_pin', status: 0, details: null },
    },
    {
      name: 'a service failure with its status and details',
      answer: async () =>
        reply(
          422,
          JSON.stringify({
            error: {
              message: 'Identifiants invalides.',
              code: 'invalid_credentials',
              status: 401,
              details: { field: 'password' },
            },
          }),
        ),
      expected: {
        message: 'Identifiants invalides.',
        code: 'invalid_credentials',
        status: 401,
        details: { field: 'password' },
      },
    },
    {
      name: 'an unknown method',
      answer: async () =>
        reply(404, JSON.stringify({ error: { message: 'Méthode inconnue : x.', code: 'unknown_method', status: 0 } })),
      expected: { message: 'Méthode inconnue : x.', code: 'unknown_method', status: 0, details: null },
    },
    {
      name: 'an error reply without a message',
      answer: async () => reply(500, JSON.stringify({ error: {} })),
      expected: { message: unexpectedReplyMessage(500), code: 'error', status: 0, details: null },
    },
    {
      name: 'a reply that is not JSON (the page lost its launch key)',
      answer: async () => new Response('Forbidden', { status: 403 }),
      expected: { message: unexpectedReplyMessage(403), code: 'unexpected_reply', status: 0, details: null },
    },
    {
      name: 'a JSON reply with neither result nor error',
      answer: async () => reply(200, '{"ok": true}'),
      expected: { message: unexpectedReplyMessage(200), code: 'unexpected_reply', status: 0, details: null },
    },
    {
      name: 'the core cannot be reached',
      answer: async () => {
        throw new TypeError('Failed to fetch')
      },
      expected: { message: CORE_UNREACHABLE_MESSAGE, code: 'unreachable', status: 0, details: 'Failed to fetch' },
    },
  ]

  it.each(failures)('throws a CoreError for $name', async ({ answer, expected }) => {
    const client = createCoreClient({ fetch: vi.fn(answer) })
    const error = await client.call('session.login', { identifier: 'a@b.bj', password: 'x' }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(CoreError)
    const { message, code, status, details } = error as CoreError
    expect({ message, code, status, details }).toEqual(expected)
  })
})
