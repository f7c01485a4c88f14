import { mount } from '@vue/test-utils'
import { describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { DATA_CHANGED_EVENT, SYNC_STATE_EVENT } from '../core/events'
import { changeFollower, followWhileMounted } from './following'

const announce = (name = DATA_CHANGED_EVENT) => window.dispatchEvent(new CustomEvent(name))

describe('a store following the core’s announcements', () => {
  it('re-reads while one screen or more follows, once per announcement, and stops with the last', () => {
    const reload = vi.fn()
    const follow = changeFollower(reload, [DATA_CHANGED_EVENT, SYNC_STATE_EVENT])
    const reads: number[] = []
    const step = (action: () => void) => {
      action()
      reads.push(reload.mock.calls.length)
      reload.mockClear()
    }

    step(() => announce())
    const first = follow()
    const second = follow()
    step(() => announce())
    step(() => announce(SYNC_STATE_EVENT))
    // A screen that stops twice stops once: the other one still follows.
    step(() => {
      first()
      first()
      announce()
    })
    step(() => {
      second()
      announce()
    })

    expect(reads).toEqual([0, 1, 1, 1, 0])
  })

  it('follows from a screen’s mount to its unmount', () => {
    const reload = vi.fn()
    const follow = changeFollower(reload)
    const Screen = defineComponent({
      setup() {
        followWhileMounted(follow)
        return () => h('p')
      },
    })
    const wrapper = mount(Screen)
    announce()
    wrapper.unmount()
    announce()
    expect(reload).toHaveBeenCalledTimes(1)
  })
})
