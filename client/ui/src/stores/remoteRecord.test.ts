import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { screensApi } from '../api/screens'
import type { RecordTabsSpecification } from '../components/generic/types'
import { CoreError } from '../core/client'
import { remoteRecord } from './remoteRecord'

vi.mock('../api/screens', () => ({ screensApi: { specification: vi.fn(), actions: vi.fn(), abilities: vi.fn() } }))

const declaration = { pattern: 'record-tabs', screenId: 'TEA-010' }
const refusal = (code: string, message: string) => new CoreError({ code, message, status: 422, details: null })

type File = { record: { name: string } | null }
const answered = (file: File | null) => () => Promise.resolve(file)
const refused = (code: string, message: string) => () => Promise.reject<File>(refusal(code, message))

describe('a record’s file', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.clearAllMocks()
    vi.mocked(screensApi.specification).mockResolvedValue(declaration as never)
    vi.mocked(screensApi.actions).mockResolvedValue([])
  })

  it.each([
    { answer: answered({ record: { name: 'Koffi' } }), state: 'ready', error: '' },
    { answer: answered(null), state: 'missing', error: '' },
    { answer: answered({ record: null }), state: 'missing', error: '' },
    { answer: refused('not_found', 'Introuvable.'), state: 'missing', error: 'Introuvable.' },
    { answer: refused('access_denied', 'Refusé.'), state: 'error', error: 'Refusé.' },
  ])('shows as $state what the core answers ($error)', async ({ answer, state, error }) => {
    const file = remoteRecord<RecordTabsSpecification, File>('TEA-010', 'record-tabs', answer, { readsAbilities: false })
    await file.open('t-1')
    expect([file.state.value, file.error.value]).toEqual([state, error])
    expect(screensApi.abilities).not.toHaveBeenCalled()
  })

  it('drops the answer for a record no longer shown, and puts the former one away at once', async () => {
    let answerFirst: (file: File) => void = () => undefined
    const read = vi.fn((id: string) =>
      id === 'slow' ? new Promise<File>((resolve) => (answerFirst = resolve)) : Promise.resolve({ record: { name: id } }),
    )
    vi.mocked(screensApi.abilities).mockResolvedValue({} as never)
    const file = remoteRecord<RecordTabsSpecification, File>('TEA-010', 'record-tabs', read)
    await file.open('before')
    const slow = file.open('slow')
    expect([file.state.value, file.data.value]).toEqual(['loading', null])
    await file.open('fast')
    answerFirst({ record: { name: 'slow' } })
    await slow
    expect([file.state.value, file.data.value?.record?.name]).toEqual(['ready', 'fast'])
    expect(screensApi.abilities).toHaveBeenCalledTimes(3)
  })
})
