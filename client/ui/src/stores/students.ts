// The pupils of the work context's year: the register (STU-001) a page at a time (through
// `remoteList.ts`) with its class choices and its selection, the creation form's choices and
// the creation, the pupil's file (STU-010 and its tabs, through `remoteRecord.ts`) with its edit
// form, photo, class change, enrollment type and optional fees, and the archiving and deletion
// of pupils. The core searches and pages the register, checks every form and permission and
// words every refusal and confirmation.
import { defineStore } from 'pinia'
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { type OptionalFee, optionalFeesApi } from '../api/finance'
import {
  type ClassChoice,
  type DeletionSummary,
  type PhotoUpload,
  type StudentForm,
  type StudentRow,
  type StudentWorkspace,
  studentsApi,
} from '../api/students'
import type { RecordTabsSpecification, ScreenAction } from '../components/generic/types'
import { errorMessage } from '../feedback/errors'
import { formatCount } from '../format'
import { useAbilitiesStore } from './abilities'
import { useAppStore } from './app'
import { remoteList } from './remoteList'
import { remoteRecord } from './remoteRecord'

const FILE_SCREEN_ID = 'STU-010'

export const useStudentsStore = defineStore('students', () => {
  const abilities = useAbilitiesStore()

  /** The catalog as the register or the file read it last. */
  const actions = ref<ScreenAction[]>([])
  /** The post is offered the action (an unknown one never). */
  const offers = (actionId: string) => actions.value.some((action) => action.actionId === actionId && action.allowed)
  /** The Direction alone deletes pupils' files (the core refuses others). */
  const deletesStudents = computed(() => abilities.allows('deleteStudents'))
  /** The Direction alone corrects an enrollment type (the core refuses others). */
  const correctsEnrollmentTypes = computed(() => abilities.allows('correctEnrollmentTypes'))
  /** The post may read the pupils' accounts. */
  const readsFinance = computed(() => abilities.allows('readFinance'))
  /** The post may give a pupil an optional fee. */
  const assignsOptionalFees = computed(() => abilities.allows('assignOptionalFees'))

  // --- the register

  const classes = shallowRef<ClassChoice[]>([])
  async function readClasses(): Promise<ClassChoice[]> {
    classes.value = await studentsApi.classChoices()
    return classes.value
  }

  const list = reactive(remoteList<StudentRow>('STU-001', 'students.list', ['classId'], readClasses))
  watch(
    () => list.actions,
    (catalog) => {
      actions.value = catalog
    },
  )

  /** "1 élève", "32 élèves"; empty until the first page is read. */
  const countText = computed(() => {
    const total = list.listPage?.total
    if (total === undefined) return ''
    return `${formatCount(total)} ${total > 1 ? 'élèves' : 'élève'}`
  })

  /** The selected pupils' identifiers; a new search or class empties it. */
  const selection = ref<string[]>([])

  function search(text: string): void {
    selection.value = []
    list.setSearch(text)
  }

  function filterClass(classId: string): void {
    selection.value = []
    list.setFilter('classId', classId)
  }

  /** Archives the pupils, then reads the register again without them. */
  async function archive(studentIds: string[], reason = ''): Promise<void> {
    await studentsApi.archive(studentIds, reason)
    selection.value = selection.value.filter((id) => !studentIds.includes(id))
    await list.reload()
  }

  /** Deletes what may be deleted and reads the register again; answers the core's summary. */
  async function deletePermanently(studentIds: string[]): Promise<DeletionSummary> {
    const summary = await studentsApi.delete(studentIds)
    selection.value = selection.value.filter((id) => !summary.deleted.includes(id))
    await list.reload()
    return summary
  }

  // --- the pupil's file

  const app = useAppStore()
  /** The school the file was read in: a gift made after the school changed is refused. */
  let fileSchoolId = ''

  /** The optional fees the pupil shown can still receive (none for a post that reads no finances). */
  const optionalFees = shallowRef<OptionalFee[]>([])
  /** Why they could not be read, or ''. */
  const optionalFeesError = ref('')

  async function readOptionalFees(id: string): Promise<{ fees: OptionalFee[]; error: string }> {
    // The abilities are read with each file; a failure there keeps the file and offers nothing.
    const flags = await abilities.refresh().catch(() => null)
    if (!flags?.readFinance) return { fees: [], error: '' }
    try {
      return { fees: await optionalFeesApi.list(id), error: '' }
    } catch (failure) {
      return { fees: [], error: errorMessage(failure) }
    }
  }

  async function readFile(id: string): Promise<StudentWorkspace | null> {
    const schoolId = app.workstation?.activeSchoolId ?? ''
    const [workspace, offered] = await Promise.all([
      studentsApi.workspace(id),
      readOptionalFees(id),
      classes.value.length > 0 ? Promise.resolve(classes.value) : readClasses().catch(() => []),
    ])
    if (id === pupilFile.shownId.value) {
      fileSchoolId = schoolId
      optionalFees.value = offered.fees
      optionalFeesError.value = offered.error
    }
    return workspace
  }

  const pupilFile = remoteRecord<RecordTabsSpecification, StudentWorkspace>(FILE_SCREEN_ID, 'record-tabs', readFile, {
    readsAbilities: false,
    actions,
  })

  const reopen = () => pupilFile.open(pupilFile.shownId.value, true)

  return {
    actions,
    offers,
    deletesStudents,
    correctsEnrollmentTypes,
    readsFinance,
    classes,
    readClasses,
    list,
    countText,
    selection,
    search,
    filterClass,
    confirmations: (count: number) => studentsApi.confirmations(count),
    archive,
    deletePermanently,
    fileDeclaration: pupilFile.declaration,
    workspace: pupilFile.data,
    /** loading, ready, missing (not a pupil the post sees) or error (the file could not be read). */
    fileState: pupilFile.state,
    fileError: pupilFile.error,
    /** Opens a pupil's file; `quietly` keeps the file shown while it is read again. */
    openStudent: pupilFile.open,
    followStudent: pupilFile.follow,
    optionalFees,
    optionalFeesError,
    assignsOptionalFees,
    /** Gives the pupil shown one of his optional fees, then reads his file again. */
    async assignOptionalFee(planId: string): Promise<void> {
      await optionalFeesApi.assign(fileSchoolId, pupilFile.shownId.value, planId)
      await reopen()
    },
    formOptions: (classId = '') => studentsApi.formOptions(classId),
    /** Answers the new pupil's identifier. */
    create: (form: StudentForm) => studentsApi.create(form),
    formData: (studentId: string) => studentsApi.formData(studentId),
    async saveProfile(form: StudentForm): Promise<void> {
      await studentsApi.saveProfile(form)
      await reopen()
    },
    async savePhoto(studentId: string, photo: PhotoUpload): Promise<void> {
      await studentsApi.savePhoto(studentId, photo)
      await reopen()
    },
    async assignClass(studentId: string, classId: string, enrolledOn: string): Promise<void> {
      await studentsApi.assignClass(studentId, classId, enrolledOn, 'student')
      await reopen()
    },
    /** From a class's file: enrolls the pupil in the class today, closing his former class. */
    assignFromClass: (studentId: string, classId: string) => studentsApi.assignClass(studentId, classId, '', 'class'),
    /** Withdraws an enrollment today (a pupil removed from a class). */
    withdraw: (enrollmentId: string, reason = '') => studentsApi.withdrawEnrollment(enrollmentId, '', reason),
    async changeEnrollmentType(studentId: string, enrollmentType: string): Promise<void> {
      await studentsApi.changeEnrollmentType(studentId, enrollmentType)
      await reopen()
    },
  }
})
