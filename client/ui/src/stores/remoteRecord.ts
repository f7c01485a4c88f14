// The file of one record (a pupil, a class, a teacher, a course, a subject): its screen
// declaration, the action catalog and the record as the core reads it for the selected year. A
// missing record (the core answers null or `record: null`, or refuses with not_found) shows as
// missing; any other failure as an error with the core's message. An answer for a record no
// longer shown is dropped, so that a slow read never replaces the file opened after it. Used
// inside a store's setup.
import { type Ref, ref, shallowRef } from 'vue'
import { screensApi } from '../api/screens'
import type { ScreenAction, ScreenSpecification } from '../components/generic/types'
import { errorCode, errorMessage } from '../feedback/errors'
import { useAbilitiesStore } from './abilities'
import { changeFollower } from './following'

export type RecordState = 'loading' | 'ready' | 'missing' | 'error'

export interface RemoteRecordOptions {
  /**
   * Reads the post's abilities with the file, a failure failing the file (the default); a store
   * that reads them itself, or whose screen needs none, says false.
   */
  readsAbilities?: boolean
  /** Where the catalog goes when the store shares one between its list and its file. */
  actions?: Ref<ScreenAction[]>
}

export function remoteRecord<Spec extends ScreenSpecification, Data extends { record: unknown }>(
  screenId: string,
  pattern: Spec['pattern'],
  read: (id: string) => Promise<Data | null>,
  options: RemoteRecordOptions = {},
) {
  const abilities = useAbilitiesStore()
  const readsAbilities = options.readsAbilities ?? true

  const declaration = shallowRef<Spec | null>(null)
  const actions = options.actions ?? ref<ScreenAction[]>([])
  const data = shallowRef<Data | null>(null)
  const state = ref<RecordState>('loading')
  const error = ref('')
  const shownId = ref('')

  /**
   * Opens the record's file; `quietly` keeps the file shown while it is read again, otherwise
   * the former record is put away at once.
   */
  async function open(id: string, quietly = false): Promise<void> {
    shownId.value = id
    if (!quietly) {
      state.value = 'loading'
      data.value = null
    }
    try {
      const [declared, catalog, answer] = await Promise.all([
        declaration.value ? Promise.resolve(declaration.value) : screensApi.specification(screenId),
        screensApi.actions(),
        read(id),
        readsAbilities ? abilities.refresh() : null,
      ])
      if (id !== shownId.value) return
      if (declared.pattern !== pattern) throw new Error(`${screenId} is not a ${pattern}`)
      declaration.value = declared as Spec
      actions.value = catalog
      data.value = answer
      error.value = ''
      state.value = answer?.record ? 'ready' : 'missing'
    } catch (failure) {
      if (id !== shownId.value) return
      data.value = null
      error.value = errorMessage(failure)
      state.value = errorCode(failure) === 'not_found' ? 'missing' : 'error'
    }
  }

  return {
    declaration,
    actions,
    data,
    state,
    error,
    shownId,
    open,
    follow: changeFollower(() => void open(shownId.value, true)),
  }
}
