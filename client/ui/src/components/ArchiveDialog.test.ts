import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { CoreError } from '../core/client'
import ArchiveDialog from './ArchiveDialog.vue'

describe('ArchiveDialog', () => {
  let mounted: VueWrapper | null = null
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it('archives a teacher only with a reason, and keeps the core’s refusal in the dialog', async () => {
    const run = vi
      .fn()
      .mockRejectedValueOnce(new CoreError({ message: 'Permission refusée.', code: 'access_denied', status: 403, details: null }))
      .mockResolvedValueOnce(undefined)
    mounted = mount(ArchiveDialog, {
      props: { title: 'Archiver cet enseignant\u00a0?', message: 'DOSSOU Awa ne pourra plus recevoir de cours.', run, reasonField: 'required' },
      attachTo: document.body,
    })
    const archive = () => mounted!.get('button[type="submit"]')
    expect([mounted.get('h2').text(), mounted.get('header p').text(), archive().attributes('disabled')]).toEqual([
      'Archiver cet enseignant\u00a0?',
      'DOSSOU Awa ne pourra plus recevoir de cours.',
      '',
    ])
    await mounted.get('textarea').setValue('   ')
    expect(archive().attributes('disabled')).toBe('')

    await mounted.get('textarea').setValue('  Départ à la retraite ')
    await mounted.get('form').trigger('submit')
    await flushPromises()
    expect([mounted.get('[role="alert"]').text(), mounted.emitted('done')]).toEqual(['Action non terminéePermission refusée.', undefined])

    await mounted.get('form').trigger('submit')
    await flushPromises()
    expect([run.mock.calls, mounted.emitted('done')]).toEqual([[['Départ à la retraite'], ['Départ à la retraite']], [[]]])
  })
})
