import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { type GradeReview, type ReviewAction, gradesApi } from '../../api/grades'
import { confirm } from '../../feedback/feedback'
import GradesReviewPage from './GradesReviewPage.vue'

vi.mock('../../api/grades', () => ({ gradesApi: { review: vi.fn(), lock: vi.fn(), unlock: vi.fn() } }))
vi.mock('../../feedback/feedback', async (original) => ({ ...(await original<object>()), confirm: vi.fn() }))

const action = (key: string, label: string, needsReason: boolean): ReviewAction => ({
  key, label, enabled: true, confirmTitle: `${label} ?`, confirmMessage: 'Message du cœur.', confirmButton: label, needsReason,
})

function review(actions: ReviewAction[]): GradeReview {
  return {
    classes: [], courses: [], periods: [], yearId: 'y', classId: 'k', className: '6e A', courseId: 'maths', courseName: 'Mathématiques',
    periodId: 'p1', periodName: 'Trimestre 1', teacherName: null, locked: false, gradingProfile: {} as GradeReview['gradingProfile'],
    evaluations: [], students: [], abilities: { canWrite: true, canReview: true },
    description: '6e A · Mathématiques · Trimestre 1', activeLockId: null, lockedAt: null,
    events: [{ id: 'v1', evaluation_id: 'd1', action: 'submitted', reason: null, reason_text: '—', actor_label: 'Direction', created_at: '2026-10-02T08:05:00Z' }],
    eventCountText: '1 événement(s)', badge: 'Prêt', expectedMarks: 4, enteredMarks: 4, missingMarks: 0, evaluationCount: 2,
    missingNotice: null, missingAdvice: null,
    lines: [{ evaluationId: 'd1', title: 'Devoir 1', detail: 'Devoir · 2 saisie(s) · barème 20', check: 'À valider', needsCheck: false }],
    courseStatus: 'En contrôle', teacherLabel: 'Non affecté', coveragePercent: 100, actions, reasonRequired: 'Le motif est obligatoire.',
  }
}

async function mountPage(shown: GradeReview) {
  vi.mocked(gradesApi.review).mockResolvedValue(shown)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/app/pedagogy/grades/review', component: GradesReviewPage },
      { path: '/:any(.*)*', component: defineComponent({ template: '<div />' }) },
    ],
  })
  await router.push('/app/pedagogy/grades/review?courseId=maths&periodId=p1')
  const wrapper = mount(defineComponent({ template: '<RouterView />' }), { global: { plugins: [createPinia(), router] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const button = (wrapper: VueWrapper, label: string) => wrapper.findAll('button').find((item) => item.text() === label)!

describe('GradesReviewPage', () => {
  let mounted: VueWrapper | null = null
  beforeEach(() => vi.clearAllMocks())
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it('locks after the confirmation the core words, then reads the review again', async () => {
    mounted = await mountPage(review([action('lock', 'Verrouiller le cours', false), action('reopen', 'Rouvrir pour correction', true)]))
    expect(mounted.text()).toContain('Contrôles par évaluation')
    expect(mounted.get('[role="status"]').text()).toBe('Prêt')
    vi.mocked(confirm).mockResolvedValue(true)
    await button(mounted, 'Verrouiller le cours').trigger('click')
    await flushPromises()
    expect(vi.mocked(confirm).mock.calls[0][0]).toMatchObject({ title: 'Verrouiller le cours ?', confirmLabel: 'Verrouiller le cours' })
    expect([vi.mocked(gradesApi.lock).mock.calls, vi.mocked(gradesApi.review).mock.calls.length]).toEqual([[['p1', 'maths']], 2])
  })

  it('unlocks only with a reason, kept trimmed', async () => {
    mounted = await mountPage(review([action('unlock', 'Déverrouiller', true)]))
    await button(mounted, 'Déverrouiller').trigger('click')
    const dialog = () => mounted!.get('[role="dialog"]')
    await dialog().trigger('submit')
    expect(dialog().text()).toContain('Le motif est obligatoire.')
    expect(gradesApi.unlock).not.toHaveBeenCalled()
    await dialog().get('input').setValue('  Erreur de saisie  ')
    await dialog().trigger('submit')
    await flushPromises()
    expect(vi.mocked(gradesApi.unlock).mock.calls).toEqual([['p1', 'maths', 'Erreur de saisie']])
    expect(mounted.find('[role="dialog"]').exists()).toBe(false)
  })
})
