// The classes of the work context's year: the classes list (CLA-001) a page at a time (through
// `remoteList.ts`), the class file (CLA-010, through `remoteRecord.ts`), the class form,
// archiving, the export of a tab of the file, and the programs that waves and promotions belong
// to. Each screen's declaration and
// action catalog come from the core with its data; the core searches and pages the list, checks
// every form and permission and words every refusal.
import { defineStore } from 'pinia'
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import {
  type ClassForm,
  type ClassFormOptions,
  type ClassRow,
  type ClassWorkspace,
  type ExportedTab,
  type ProgramForm,
  type ProgramRow,
  classesApi,
  programsApi,
} from '../api/classes'
import type { RecordTabsSpecification, ScreenAction } from '../components/generic/types'
import { formatCount } from '../format'
import { remoteList } from './remoteList'
import { remoteRecord } from './remoteRecord'

const CLASS_SCREEN_ID = 'CLA-010'

const GROUP_KINDS_WITH_PROGRAMS = new Set(['cohort', 'promotion'])

export const useClassesStore = defineStore('classes', () => {
  // --- the catalog and the form's choices, shared by the screens

  /** The catalog as the list or the class file read it last. */
  const actions = ref<ScreenAction[]>([])
  /** The post is offered the action (an unknown one never). */
  const offers = (actionId: string) => actions.value.some((action) => action.actionId === actionId && action.allowed)

  /** The sections, teachers, programs and cycle choices of the school; null until read. */
  const options = shallowRef<ClassFormOptions | null>(null)
  async function readOptions(): Promise<ClassFormOptions> {
    options.value = await classesApi.formOptions()
    return options.value
  }

  /** A section offers waves or promotions: the list shows its programs bar. */
  const hasProgramSections = computed(
    () => options.value?.profiles.some((section) => GROUP_KINDS_WITH_PROGRAMS.has(section.groupKind)) ?? false,
  )

  // --- the classes list

  /** The list, with the school's sections (its description, the programs bar, the main teacher). */
  const list = reactive(remoteList<ClassRow>('CLA-001', 'classes.list', ['cycle'], readOptions))
  watch(
    () => list.actions,
    (catalog) => {
      actions.value = catalog
    },
  )

  /** "12 classes"; empty until the first page is read. */
  const countText = computed(() => {
    const total = list.listPage?.total
    if (total === undefined) return ''
    return `${formatCount(total)} ${total > 1 ? 'classes' : 'classe'}`
  })

  /**
   * The main teacher's column: shown when the school has a secondary section or a class of the
   * page is a secondary one.
   */
  const showsMainTeacher = computed(
    () =>
      (options.value?.profiles.some((section) => section.key === 'secondary') ?? false) ||
      list.rows.some((row) => row.is_secondary),
  )

  // --- the class file

  const classFile = remoteRecord<RecordTabsSpecification, ClassWorkspace>(
    CLASS_SCREEN_ID,
    'record-tabs',
    (id) => classesApi.workspace(id),
    { readsAbilities: false, actions },
  )

  // --- programs

  const programs = shallowRef<ProgramRow[]>([])
  async function readPrograms(): Promise<void> {
    programs.value = await programsApi.list()
  }

  return {
    actions,
    offers,
    options,
    readOptions,
    hasProgramSections,
    list,
    countText,
    showsMainTeacher,
    classDeclaration: classFile.declaration,
    workspace: classFile.data,
    /** loading, ready, missing (no such class in the year) or error (the file could not be read). */
    classState: classFile.state,
    classError: classFile.error,
    /** Opens a class's file; `quietly` keeps the file shown while it is read again. */
    openClass: classFile.open,
    followClass: classFile.follow,
    /** Without a class, the blank form of a new class in the year. */
    formData: (classId?: string) => classesApi.formData(classId),
    /** Answers the class's identifier. */
    save: (form: ClassForm, applyTuitionChangeToStudents = false) => classesApi.save(form, applyTuitionChangeToStudents),
    archive: (classId: string, reason: string) => classesApi.archive(classId, reason),
    exportTab: (classId: string, tab: ExportedTab, search: string) => classesApi.exportTab(classId, tab, search),
    /** The year's active classes, in class order (course form, filters). */
    choices: () => classesApi.choices(),
    eligibleStudents: (query: string) => classesApi.eligibleStudents(query),
    programs,
    readPrograms,
    /** Answers the program's identifier. */
    saveProgram: (form: ProgramForm) => programsApi.save(form),
    archiveProgram: (programId: string, reason: string) => programsApi.archive(programId, reason),
  }
})
