import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { rolesApi } from '../../api/roles'
import { CoreError } from '../../core/client'
import type { RoleMatrix, RoleMatrixRow } from '../../core/types'
import { feedback, resetFeedbackForTest } from '../../feedback/feedback'
import AccessMatrixPage from './AccessMatrixPage.vue'

vi.mock('../../api/roles', () => ({ rolesApi: { matrix: vi.fn(), save: vi.fn(), create: vi.fn() } }))
const api = vi.mocked(rolesApi)

const catalog = [
  { key: 'students.read', label: 'Consulter les élèves', domain: 'students', domainLabel: 'Élèves', reserved: false },
  { key: 'students.write', label: 'Modifier les élèves', domain: 'students', domainLabel: 'Élèves', reserved: false },
  { key: 'archives.execute', label: 'Archiver', domain: 'system', domainLabel: 'Système', reserved: true },
]
const rowsOf = (roleId: string, roleKey: string, roleLabel: string, allowed: string[]): RoleMatrixRow[] =>
  catalog.map((entry) => ({
    role_id: roleId,
    role_key: roleKey,
    role_label: roleLabel,
    is_system: 1,
    permission_key: entry.key,
    permission_label: entry.label,
    domain: entry.domain,
    allowed: allowed.includes(entry.key) ? 1 : 0,
  }))
const matrix: RoleMatrix = {
  rows: [
    ...rowsOf('role-direction', 'direction', 'Direction', catalog.map((entry) => entry.key)),
    ...rowsOf('role-administration', 'administration', 'Secrétariat', ['students.read']),
  ],
  catalog,
}

async function mountPage() {
  api.matrix.mockResolvedValue(matrix)
  const wrapper = mount(AccessMatrixPage, { global: { plugins: [createPinia()] } })
  await flushPromises()
  return wrapper
}

const boxes = (wrapper: VueWrapper) =>
  wrapper.findAll('.group').map((group) => [
    group.get('legend').text(),
    ...group.findAll('label').map((label) => {
      const input = label.get('input').element as HTMLInputElement
      return `${input.checked ? '☑' : '☐'}${input.disabled ? '🔒' : ''} ${label.findAll('span')[0]!.text()}`
    }),
  ])
const button = (wrapper: VueWrapper, name: string) => wrapper.findAll('button').find((item) => item.text() === name)!
const toasts = () => feedback.toasts.map((toast) => `${toast.title} | ${toast.message ?? ''}`)

describe('AccessMatrixPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it('shows the Direction locked, then the chosen role grouped by domain', async () => {
    const wrapper = await mountPage()
    const direction = { boxes: boxes(wrapper), note: wrapper.find('p.notice').exists(), save: button(wrapper, 'Enregistrer les accès').attributes('disabled') !== undefined }
    await wrapper.get('select').setValue('role-administration')
    expect([direction, { boxes: boxes(wrapper), note: wrapper.find('p.notice').exists(), save: button(wrapper, 'Enregistrer les accès').attributes('disabled') !== undefined }]).toEqual([
      {
        boxes: [['Élèves', '☑🔒 Consulter les élèves', '☑🔒 Modifier les élèves'], ['Système', '☑🔒 Archiver']],
        note: true,
        save: true,
      },
      {
        boxes: [['Élèves', '☑ Consulter les élèves', '☐ Modifier les élèves'], ['Système', '☐🔒 Archiver']],
        note: false,
        save: false,
      },
    ])
  })

  it.each([
    { answer: () => api.save.mockResolvedValue({}), toasts: ['Matrice à jour | Accès du rôle Secrétariat enregistrés.'], error: null },
    {
      answer: () => api.save.mockRejectedValue(new CoreError({ message: 'Rôle introuvable.', code: 'x', status: 0, details: null })),
      toasts: [],
      error: 'Opération impossibleRôle introuvable.',
    },
  ])('saves the ticked keys: $toasts', async ({ answer, toasts: expected, error }) => {
    const wrapper = await mountPage()
    await wrapper.get('select').setValue('role-administration')
    await wrapper.get('input[value="students.write"]').setValue(true)
    answer()
    await button(wrapper, 'Enregistrer les accès').trigger('click')
    await flushPromises()
    const alert = wrapper.find('[role="alert"]')
    expect({ calls: api.save.mock.calls, toasts: toasts(), error: alert.exists() ? alert.text() : null }).toEqual({
      calls: [['role-administration', ['students.read', 'students.write']]],
      toasts: expected,
      error,
    })
  })

  it('creates a role from the secretariat by default, enabled from two characters', async () => {
    const wrapper = await mountPage()
    await button(wrapper, 'Nouveau rôle').trigger('click')
    const dialog = wrapper.get('[role="dialog"]')
    await dialog.get('input').setValue('S')
    const disabledAtOne = button(wrapper, 'Créer le rôle').attributes('disabled') !== undefined
    await dialog.get('input').setValue('Surveillant')
    api.create.mockResolvedValue('role-new')
    await dialog.trigger('submit')
    await flushPromises()
    expect({ disabledAtOne, calls: api.create.mock.calls, toasts: toasts(), open: wrapper.find('[role="dialog"]').exists() }).toEqual({
      disabledAtOne: true,
      calls: [['Surveillant', 'role-administration']],
      toasts: ['Matrice à jour | Le rôle Surveillant a été créé.'],
      open: false,
    })
  })
})
