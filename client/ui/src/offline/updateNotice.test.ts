import { describe, expect, it, vi } from 'vitest'
import {
  UPDATE_INSTALLING_MESSAGE,
  UPDATE_READY_MESSAGE,
  createUpdateNotice,
  pendingChangesMessage,
} from './updateNotice'

const worker = () => ({ postMessage: vi.fn() })
const line = (notice: ReturnType<typeof createUpdateNotice>) =>
  `${notice.state.available ? 'available' : 'none'} · ${notice.state.action} · ${notice.state.applying ? 'applying' : 'idle'} · ${notice.state.message}`

describe('pendingChangesMessage', () => {
  it.each([
    [1, '1 modification doit être synchronisée avant la mise à jour.'],
    [2, '2 modifications doivent être synchronisées avant la mise à jour.'],
    [17, '17 modifications doivent être synchronisées avant la mise à jour.'],
  ])('%i pending', (pending, message) => {
    expect(pendingChangesMessage(pending)).toBe(message)
  })
})

describe('update notice', () => {
  it('offers the build with the message of the changes that wait, and follows sync-state notifications', () => {
    const notice = createUpdateNotice(() => 2)
    expect(line(notice)).toBe('none · update · idle · ')
    notice.offer(worker())
    expect(line(notice)).toBe(
      'available · resolve-sync · idle · 2 modifications doivent être synchronisées avant la mise à jour.',
    )
    notice.syncStateChanged({ schoolId: 's1', pending: 1 })
    expect(line(notice)).toBe('available · resolve-sync · idle · 1 modification doit être synchronisée avant la mise à jour.')
    // The last change left: the banner changes without a reload.
    notice.syncStateChanged({ schoolId: 's1', pending: 0 })
    expect(line(notice)).toBe(`available · update · idle · ${UPDATE_READY_MESSAGE}`)
    // A notification without a count keeps the last one known.
    notice.syncStateChanged({ state: 'synced' })
    expect(line(notice)).toBe(`available · update · idle · ${UPDATE_READY_MESSAGE}`)
  })

  it('a notification before the offer sets the count the offer uses', () => {
    const notice = createUpdateNotice(() => 0)
    notice.syncStateChanged({ pending: 3 })
    expect(notice.state.available).toBe(false)
    notice.offer(worker())
    expect(notice.state.message).toBe('3 modifications doivent être synchronisées avant la mise à jour.')
  })

  it('does nothing without a waiting build', () => {
    const notice = createUpdateNotice(() => 0)
    expect(notice.apply()).toBe('nothing')
    expect(notice.controllerChanged()).toBe(false)
  })

  it('refuses to install while changes wait, and says so again', () => {
    let pending = 1
    const notice = createUpdateNotice(() => pending)
    const waiting = worker()
    notice.offer(waiting)
    pending = 4
    expect(notice.apply()).toBe('sync-required')
    expect(line(notice)).toBe(
      'available · resolve-sync · idle · 4 modifications doivent être synchronisées avant la mise à jour.',
    )
    expect(waiting.postMessage).not.toHaveBeenCalled()
    expect(notice.controllerChanged()).toBe(false)
  })

  it('installs once: tells the waiting worker, freezes the message and reloads on the next controller only', () => {
    const notice = createUpdateNotice(() => 0)
    const waiting = worker()
    notice.offer(waiting)
    expect(notice.apply()).toBe('installing')
    expect(waiting.postMessage).toHaveBeenCalledWith({ type: 'SKIP_WAITING' })
    expect(line(notice)).toBe(`available · update · applying · ${UPDATE_INSTALLING_MESSAGE}`)

    // While applying: a second press and sync notifications change nothing.
    expect(notice.apply()).toBe('nothing')
    notice.syncStateChanged({ pending: 5 })
    expect(notice.state.message).toBe(UPDATE_INSTALLING_MESSAGE)
    expect(waiting.postMessage).toHaveBeenCalledTimes(1)

    expect(notice.controllerChanged()).toBe(true)
    expect(notice.controllerChanged()).toBe(false)
  })
})
