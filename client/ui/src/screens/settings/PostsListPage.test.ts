import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { appApi } from '../../api/app'
import { listsApi } from '../../api/lists'
import { postsApi } from '../../api/posts'
import { rolesApi } from '../../api/roles'
import { screensApi } from '../../api/screens'
import { CoreError } from '../../core/client'
import type { AppState, PostSummary, RoleEntry } from '../../core/types'
import { answerDialog, feedback, resetFeedbackForTest } from '../../feedback/feedback'
import { downloadFile } from '../../output/download'
import PostsListPage from './PostsListPage.vue'

vi.mock('../../api/app', () => ({ appApi: { state: vi.fn() } }))
vi.mock('../../api/posts', () => ({ postsApi: { list: vi.fn(), sections: vi.fn(), save: vi.fn(), releaseDevices: vi.fn() } }))
vi.mock('../../api/roles', () => ({ rolesApi: { list: vi.fn() } }))
vi.mock('../../api/screens', () => ({ screensApi: { abilities: vi.fn() } }))
vi.mock('../../api/lists', () => ({ listsApi: { exportOptions: vi.fn(), exportFile: vi.fn() } }))
vi.mock('../../output/download', () => ({ downloadFile: vi.fn().mockResolvedValue(undefined) }))

const roles = [
  { id: 'role-direction', key: 'direction', label: 'Direction' },
  { id: 'role-administration', key: 'administration', label: 'Secrétariat' },
] as RoleEntry[]
const post = (fields: Partial<PostSummary>): PostSummary =>
  ({
    id: 'p1',
    label: 'Direction initiale',
    holder_name: null,
    receipt_print_limit: null,
    role_id: 'role-direction',
    role_key: 'direction',
    role_label: 'Direction',
    status: 'active',
    has_pin: 0,
    assigned_device_count: 1,
    section_ids: [],
    section_labels: [],
    version: 1,
    ...fields,
  }) as PostSummary
const posts = [
  post({}),
  post({
    id: 'p2',
    label: 'Secrétariat',
    holder_name: 'Koffi ADJOVI',
    receipt_print_limit: 2,
    role_id: 'role-administration',
    role_key: 'administration',
    role_label: 'Secrétariat',
    status: 'locked',
    has_pin: 1,
    assigned_device_count: 0,
    section_ids: ['g1', 'g2'],
    section_labels: ['Primaire', 'Collège'],
  }),
]
// Every section of the school is offered, "Maternelle" too although no post uses it yet.
const sectionChoices = [
  { id: 'g1', label: 'Primaire' },
  { id: 'g2', label: 'Collège' },
  { id: 'g3', label: 'Maternelle' },
]
const state = (postRole: string) =>
  ({ workstation: { postAccountId: 'p1', postRole }, sync: {} }) as unknown as AppState

async function mountPage(mayExport = false) {
  vi.mocked(listsApi.exportOptions).mockResolvedValue({ allowed: mayExport, detailed: false })
  vi.mocked(appApi.state).mockResolvedValue(state('direction'))
  vi.mocked(postsApi.list).mockResolvedValue(posts)
  vi.mocked(postsApi.sections).mockResolvedValue(sectionChoices)
  vi.mocked(rolesApi.list).mockResolvedValue(roles)
  vi.mocked(screensApi.abilities).mockResolvedValue({
    changeYears: false,
    changeSchoolSettings: false,
    archivePosts: false,
    manageHolidaySessions: false,
    exportLists: false,
    readFinance: false,
    assignOptionalFees: false,
    correctEnrollmentTypes: false,
    deleteStudents: false,
  })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) }],
  })
  await router.push('/app/settings/posts')
  const wrapper = mount(PostsListPage, { global: { plugins: [createPinia(), router] } })
  await flushPromises()
  return { wrapper, router }
}

const click = async (wrapper: VueWrapper, name: string, index = 0) => {
  await wrapper.findAll('button').filter((button) => button.text() === name)[index]!.trigger('click')
  await flushPromises()
}

describe('PostsListPage', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    resetFeedbackForTest()
  })
  afterEach(() => resetFeedbackForTest())

  it('lists the posts as the core describes them', async () => {
    const { wrapper } = await mountPage()
    expect({
      summary: wrapper.get('.block__header p').text(),
      rows: wrapper.findAll('tbody tr').map((row) => row.findAll('td').map((cell) => cell.text())),
    }).toEqual({
      summary: '1 poste(s) actif(s) · 2 au total',
      rows: [
        ['Direction initialePoste courant', 'Direction', 'Toutes les sections', 'Sans code', '1', 'Actif', 'Libérer les appareils Modifier'],
        ['SecrétariatKoffi ADJOVI', 'Secrétariat', 'Primaire · Collège', 'Code activé', 'Aucun', 'Verrouillé', 'Modifier'],
      ],
    })
  })

  it.each([
    {
      name: 'a new post defaults to the secretariat role and sends the form',
      open: (wrapper: VueWrapper) => click(wrapper, 'Nouveau poste'),
      fill: async (wrapper: VueWrapper) => {
        await wrapper.get('input[type="text"]').setValue('Caisse')
        expect(wrapper.find('input[value="g3"]').exists()).toBe(true)  // a section no post uses yet
        await wrapper.get('input[value="g2"]').setValue(true)
      },
      answer: () => vi.mocked(postsApi.save).mockResolvedValue('p3'),
      sent: { id: '', label: 'Caisse', holderName: '', receiptPrintLimit: 1, roleId: 'role-administration', status: 'active', sectionIds: ['g2'], pin: '', keepCurrentPin: false },
      error: null,
    },
    {
      name: 'editing a post with a code keeps it unless a new one is typed',
      open: (wrapper: VueWrapper) => click(wrapper, 'Modifier', 1),
      fill: async () => {},
      answer: () => vi.mocked(postsApi.save).mockResolvedValue('p2'),
      sent: { id: 'p2', label: 'Secrétariat', holderName: 'Koffi ADJOVI', receiptPrintLimit: 2, roleId: 'role-administration', status: 'locked', sectionIds: ['g1', 'g2'], pin: '', keepCurrentPin: true },
      error: null,
    },
    {
      name: 'a refusal shows under "Opération impossible"',
      open: (wrapper: VueWrapper) => click(wrapper, 'Nouveau poste'),
      fill: async () => {},
      answer: () => vi.mocked(postsApi.save).mockRejectedValue(new CoreError({ message: 'Le nom du poste est obligatoire.', code: 'x', status: 0, details: null })),
      sent: { id: '', label: '', holderName: '', receiptPrintLimit: 1, roleId: 'role-administration', status: 'active', sectionIds: [], pin: '', keepCurrentPin: false },
      error: 'Opération impossibleLe nom du poste est obligatoire.',
    },
  ])('$name', async ({ open, fill, answer, sent, error }) => {
    const { wrapper } = await mountPage()
    await open(wrapper)
    await fill(wrapper)
    answer()
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    const alert = wrapper.find('[role="alert"]')
    expect({ sent: vi.mocked(postsApi.save).mock.calls[0]?.[0], error: alert.exists() ? alert.text() : null, open: wrapper.find('form').exists() }).toEqual({
      sent,
      error,
      open: error !== null,
    })
  })

  it('says plainly that a post without a section ticked sees every section', async () => {
    const { wrapper } = await mountPage()
    await click(wrapper, 'Modifier', 1)
    const all = () => wrapper.findAll('label.check').find((label) => label.text() === 'Toutes les sections')!
    const ticked = () => (all().get('input').element as HTMLInputElement).checked
    const seen: boolean[] = [ticked()]
    await all().get('input').setValue(true)
    seen.push(ticked())
    await wrapper.get('input[value="g3"]').setValue(true)
    seen.push(ticked())
    vi.mocked(postsApi.save).mockResolvedValue('p2')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    // Sections ticked: unticked; chosen: the sections go; a section ticked again: unticked.
    expect({ seen, sent: vi.mocked(postsApi.save).mock.calls[0]?.[0].sectionIds }).toEqual({
      seen: [false, true, false],
      sent: ['g3'],
    })
  })

  it.each([
    { answer: true, postRole: '', released: [['p1']], path: '/poste' },
    { answer: true, postRole: 'direction', released: [['p1']], path: '/app/settings/posts' },
    { answer: false, postRole: 'direction', released: [], path: '/app/settings/posts' },
  ])('releases the devices after confirmation ($answer), then /poste when the post was closed', async ({ answer, postRole, released, path }) => {
    const { wrapper, router } = await mountPage()
    vi.mocked(postsApi.releaseDevices).mockResolvedValue(state(postRole))
    await click(wrapper, 'Libérer les appareils')
    const question = feedback.dialog?.message
    answerDialog(answer)
    await flushPromises()
    expect({ question, released: vi.mocked(postsApi.releaseDevices).mock.calls, path: router.currentRoute.value.fullPath }).toEqual({
      question: 'Libérer 1 appareil(s) affecté(s) au poste «\u00a0Direction initiale\u00a0»\u00a0?',
      released,
      path,
    })
  })

  it('exports the posts list as the core builds it; a refusal shows under "Export impossible"', async () => {
    const refused = (await mountPage(false)).wrapper
    expect(refused.findAll('button').some((button) => button.text() === 'Exporter')).toBe(false)
    refused.unmount()
    const { wrapper } = await mountPage(true)
    const choose = async (entry: string) => {
      await click(wrapper, 'Exporter')
      await wrapper.findAll('[role="menuitem"]').find((item) => item.text().startsWith(entry))!.trigger('click')
      await flushPromises()
    }
    vi.mocked(listsApi.exportFile).mockRejectedValueOnce(
      new CoreError({ message: 'Ce poste ne peut pas exporter de liste.', code: 'access_denied', status: 403, details: null }),
    )
    await choose('PDF')
    const alert = wrapper.get('.export-error')
    expect([alert.attributes('role'), alert.text()]).toEqual(['alert', 'Export impossibleCe poste ne peut pas exporter de liste.'])

    vi.mocked(listsApi.exportFile).mockResolvedValueOnce({ id: 'f1', name: 'postes-2027-03-31.pdf', contentType: 'application/pdf', url: '/local/files/f1' })
    await choose('PDF')
    expect({
      asked: vi.mocked(listsApi.exportFile).mock.calls.map(([port, query]) => [port, query.format, query.detailed]),
      downloaded: vi.mocked(downloadFile).mock.calls,
      alert: wrapper.find('.export-error').exists(),
    }).toEqual({
      asked: [
        ['posts.list', 'pdf', false],
        ['posts.list', 'pdf', false],
      ],
      downloaded: [['/local/files/f1', 'postes-2027-03-31.pdf']],
      alert: false,
    })
  })
})
