import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { CoreError } from '../core/client'
import { downloadFile } from '../output/download'
import ListExportMenu from './ListExportMenu.vue'

vi.mock('../output/download', () => ({ downloadFile: vi.fn() }))

const built = { url: '/local/files/f1', name: 'enseignants-2027-03-31.xlsx' }

let mounted: VueWrapper | null = null
function mountMenu(props: Record<string, unknown> = {}) {
  mounted = mount(ListExportMenu, {
    props: { build: vi.fn().mockResolvedValue(built), ...props },
    attachTo: document.body,
  })
  return mounted
}

const toggle = (wrapper: VueWrapper) => wrapper.get('button[aria-haspopup="menu"]')
const menu = (wrapper: VueWrapper) => wrapper.find('[role="menu"]')
const item = (wrapper: VueWrapper, name: string) =>
  wrapper.findAll('[role^="menuitem"]').find((entry) => entry.text().startsWith(name))!
/** An item as announced: its name, then what describes it ("Excel · Classeur .xlsx mis en forme"). */
function announced(element: Element | null): string {
  if (!element) return ''
  const description = element.getAttribute('aria-describedby')
  const hint = description ? (document.getElementById(description)?.textContent?.trim() ?? '') : ''
  const name = (element.textContent ?? '').replace(hint, '').trim()
  return hint && element.contains(document.getElementById(description!)) ? `${name} · ${hint}` : name
}
const focusedText = () => announced(document.activeElement)

describe('ListExportMenu', () => {
  beforeEach(() => {
    vi.mocked(downloadFile).mockReset().mockResolvedValue()
  })
  afterEach(() => {
    mounted?.unmount()
    mounted = null
  })

  it.each([
    { case: 'offered', props: {}, label: 'Exporter', disabled: false },
    { case: 'disabled by the page', props: { disabled: true }, label: 'Exporter', disabled: true },
  ])('button $case', async ({ props, label, disabled }) => {
    const wrapper = mountMenu(props)
    await toggle(wrapper).trigger('click')
    expect([toggle(wrapper).text(), toggle(wrapper).attributes('disabled') !== undefined, menu(wrapper).exists()]).toEqual([
      label,
      disabled,
      !disabled,
    ])
  })

  it.each([
    {
      case: 'a list without complete data',
      props: {},
      items: ['Excel · Classeur .xlsx mis en forme', 'PDF · Document prêt à partager'],
      count: 'Toutes les lignes filtrées',
    },
    {
      case: 'a list with complete data and a known count',
      props: { detailed: true, rowCount: 1234 },
      items: ['Liste', 'Données complètes', 'Excel · Classeur .xlsx mis en forme', 'PDF · Document prêt à partager'],
      count: '1\u202f234 ligne(s) exportée(s)',
    },
  ])('menu of $case', async ({ props, items, count }) => {
    const wrapper = mountMenu(props)
    await toggle(wrapper).trigger('click')
    const shown = menu(wrapper)
    expect({
      items: shown.findAll('[role^="menuitem"]').map((entry) => announced(entry.element)),
      content: shown.find('[role="group"]').exists() ? shown.get('[role="group"]').text() : null,
      count: shown.get(`#${shown.attributes('aria-describedby')}`).text(),
      focused: focusedText(),
    }).toEqual({
      items,
      content: props.detailed ? expect.stringContaining('Toutes les données importantes disponibles') : null,
      count,
      focused: items[0],
    })
  })

  it.each([
    { case: 'Excel of the list', detailed: false, complete: false, entry: 'Excel', asked: ['xlsx', false] },
    { case: 'PDF of the list', detailed: true, complete: false, entry: 'PDF', asked: ['pdf', false] },
    { case: 'Excel of the complete data', detailed: true, complete: true, entry: 'Excel', asked: ['xlsx', true] },
  ])('builds and downloads $case, then closes', async ({ detailed, complete, entry, asked }) => {
    let finish: (file: typeof built) => void = () => {}
    const build = vi.fn(() => new Promise<typeof built>((resolve) => (finish = resolve)))
    const wrapper = mountMenu({ build, detailed })
    await toggle(wrapper).trigger('click')
    if (complete) {
      await item(wrapper, 'Données complètes').trigger('click')
      expect(item(wrapper, 'Données complètes').attributes('aria-checked')).toBe('true')
    }
    ;(item(wrapper, entry).element as HTMLElement).focus()
    await item(wrapper, entry).trigger('click')
    // While the core builds the file, nothing else can be asked.
    expect([toggle(wrapper).text(), toggle(wrapper).attributes('disabled'), item(wrapper, entry).attributes('disabled')]).toEqual([
      'Génération…',
      '',
      '',
    ])
    finish(built)
    await flushPromises()
    expect({
      asked: build.mock.calls,
      downloaded: vi.mocked(downloadFile).mock.calls,
      emitted: wrapper.emitted(),
      open: menu(wrapper).exists(),
      button: [toggle(wrapper).text(), toggle(wrapper).attributes('disabled')],
      focused: document.activeElement === toggle(wrapper).element,
    }).toEqual({
      asked: [asked],
      downloaded: [[built.url, built.name]],
      emitted: expect.objectContaining({ exported: [[built.name]] }),
      open: false,
      button: ['Exporter', undefined],
      focused: true,
    })
    expect(wrapper.emitted('error')).toBeUndefined()
  })

  it.each([
    { case: 'the core refuses', fail: 'build' },
    { case: 'the download fails', fail: 'download' },
  ])('hands the message to the page when $case, and closes', async ({ fail }) => {
    const refusal = new CoreError({ message: 'Ce poste ne peut pas exporter de liste.', code: 'access_denied', status: 403, details: null })
    const build = fail === 'build' ? vi.fn().mockRejectedValue(refusal) : vi.fn().mockResolvedValue(built)
    if (fail === 'download') vi.mocked(downloadFile).mockRejectedValue(refusal)
    const wrapper = mountMenu({ build })
    await toggle(wrapper).trigger('click')
    await item(wrapper, 'PDF').trigger('click')
    await flushPromises()
    expect({
      error: wrapper.emitted('error'),
      exported: wrapper.emitted('exported'),
      downloads: vi.mocked(downloadFile).mock.calls.length,
      open: menu(wrapper).exists(),
      button: toggle(wrapper).attributes('disabled'),
    }).toEqual({
      error: [['Ce poste ne peut pas exporter de liste.']],
      exported: undefined,
      downloads: fail === 'build' ? 0 : 1,
      open: false,
      button: undefined,
    })
  })

  it('moves through its items with the arrows, closes on Escape back to the button, and on a click outside', async () => {
    const outside = document.createElement('button')
    document.body.appendChild(outside)
    const wrapper = mountMenu({ detailed: true })

    await toggle(wrapper).trigger('keydown', { key: 'ArrowUp' })
    await flushPromises()
    const visited = [focusedText()]
    for (const key of ['ArrowDown', 'ArrowDown', 'Home', 'ArrowUp']) {
      await menu(wrapper).trigger('keydown', { key })
      visited.push(focusedText())
    }
    expect(visited).toEqual(['PDF · Document prêt à partager', 'Liste', 'Données complètes', 'Liste', 'PDF · Document prêt à partager'])

    await menu(wrapper).trigger('keydown', { key: 'Escape' })
    await flushPromises()
    expect([menu(wrapper).exists(), document.activeElement === toggle(wrapper).element]).toEqual([false, true])

    await toggle(wrapper).trigger('click')
    menu(wrapper).element.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await flushPromises()
    expect(menu(wrapper).exists()).toBe(true)
    outside.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await flushPromises()
    expect(menu(wrapper).exists()).toBe(false)
    outside.remove()
  })
})
