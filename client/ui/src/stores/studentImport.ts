// The pupils' import (STU-003): the screen's options (right to import, the year's active
// classes, the largest file the reader takes), the template workbook the core builds, the filled
// file read and checked by the core into a preview, and the import of its ready rows with the
// progress the core announces on the event stream. The core checks every row and words every
// issue, refusal and notice; this store keeps them with the state of each step.
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { type ImportOptions, type ImportOutcome, type ImportPreview, studentImportApi } from '../api/studentImport'
import { STUDENT_IMPORT_PROGRESS_EVENT } from '../core/events'
import { errorMessage } from '../feedback/errors'
import { downloadFile } from '../output/download'
import { changeFollower } from './following'

export interface ImportProgress {
  done: number
  total: number
}

/** The file's bytes in base64, as a data URL carries them. */
export function fileAsBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => {
      const url = String(reader.result ?? '')
      resolve(url.slice(url.indexOf(',') + 1))
    }
    reader.onerror = () => reject(reader.error ?? new Error('FileReader failed'))
    reader.readAsDataURL(file)
  })
}

/** The progress an event carries; null when its data is not {done, total}. */
function progressOf(detail: unknown): ImportProgress | null {
  const fields = typeof detail === 'object' && detail !== null ? (detail as Record<string, unknown>) : {}
  return typeof fields.done === 'number' && typeof fields.total === 'number' ? { done: fields.done, total: fields.total } : null
}

export const useStudentImportStore = defineStore('studentImport', () => {
  const options = shallowRef<ImportOptions | null>(null)
  /** The chosen file's name; '' before any. */
  const fileName = ref('')
  const preview = shallowRef<ImportPreview | null>(null)
  /** The lines the last import could not create. */
  const failures = ref<string[]>([])
  /** The message shown under "Import impossible"; '' when there is none. */
  const error = ref('')
  const reading = ref(false)
  const running = ref(false)
  const buildingTemplate = ref(false)
  const templateDownloaded = ref(false)
  /** While an import runs: rows handled so far of the ready rows sent. */
  const progress = ref<ImportProgress | null>(null)

  // Each change of the preview counts one; an answer asked for before a newer change is dropped.
  let previewVersion = 0
  function replacePreview(next: ImportPreview | null): void {
    previewVersion++
    preview.value = next
  }

  const readyCount = computed(() => preview.value?.ready ?? 0)
  const hasRows = computed(() => (preview.value?.rows.length ?? 0) > 0)
  /** The import may start: the post may import, a row is ready, nothing else is under way. */
  const canRun = computed(() => Boolean(options.value?.canImport) && readyCount.value > 0 && !reading.value && !running.value)

  async function readOptions(): Promise<void> {
    options.value = await studentImportApi.options()
  }

  /** The screen opens: nothing kept from an earlier visit, the options read again. */
  async function open(): Promise<void> {
    replacePreview(null)
    options.value = null
    fileName.value = ''
    failures.value = []
    error.value = ''
    progress.value = null
    templateDownloaded.value = false
    try {
      await readOptions()
    } catch (failure) {
      error.value = errorMessage(failure)
    }
  }

  async function downloadTemplate(): Promise<void> {
    if (buildingTemplate.value) return
    buildingTemplate.value = true
    error.value = ''
    try {
      const file = await studentImportApi.template()
      await downloadFile(file.url, file.name)
      templateDownloaded.value = true
    } catch (failure) {
      error.value = errorMessage(failure)
    } finally {
      buildingTemplate.value = false
    }
  }

  /**
   * Reads the chosen file into a new preview. A file larger than the reader takes is refused
   * with the reader's own message before anything is sent; any refusal clears the preview.
   */
  async function readFile(file: File): Promise<void> {
    if (reading.value || running.value) return
    fileName.value = file.name
    failures.value = []
    error.value = ''
    replacePreview(null)
    const limit = options.value?.maxFileBytes
    if (limit !== undefined && file.size > limit) {
      error.value = options.value!.fileTooLargeMessage
      return
    }
    reading.value = true
    try {
      const read = await studentImportApi.read(file.name, await fileAsBase64(file))
      replacePreview(read)
    } catch (failure) {
      error.value = errorMessage(failure)
    } finally {
      reading.value = false
    }
  }

  /** Checks the preview's rows again (the classes or the pupils may have changed meanwhile). */
  async function validate(): Promise<void> {
    const shown = preview.value
    if (!shown || shown.rows.length === 0 || reading.value || running.value) return
    const version = previewVersion
    const checked = await studentImportApi.validate(shown.rows)
    if (version === previewVersion) replacePreview(checked)
  }

  /**
   * Imports the preview's ready rows and keeps what remains: the rows that needed correction or
   * were refused, and the refusals. Answers the core's outcome, or null when the import could
   * not run (its message is then under "Import impossible").
   */
  async function run(): Promise<ImportOutcome | null> {
    const shown = preview.value
    if (!shown || !canRun.value) return null
    running.value = true
    error.value = ''
    failures.value = []
    progress.value = { done: 0, total: shown.ready }
    const onProgress = (event: Event) => {
      const announced = progressOf((event as CustomEvent).detail)
      if (announced) progress.value = announced
    }
    window.addEventListener(STUDENT_IMPORT_PROGRESS_EVENT, onProgress)
    try {
      const outcome = await studentImportApi.run(shown.rows)
      replacePreview(outcome.preview)
      failures.value = outcome.failures
      return outcome
    } catch (failure) {
      error.value = errorMessage(failure)
      return null
    } finally {
      window.removeEventListener(STUDENT_IMPORT_PROGRESS_EVENT, onProgress)
      running.value = false
      progress.value = null
    }
  }

  /** On the core's announcements of changes: the classes and the preview's checks read again. */
  async function refresh(): Promise<void> {
    if (reading.value || running.value) return
    try {
      await Promise.all([readOptions(), validate()])
    } catch {
      // What is shown stays; the next announcement or action tries again.
    }
  }

  return {
    options,
    fileName,
    preview,
    failures,
    error,
    reading,
    running,
    buildingTemplate,
    templateDownloaded,
    progress,
    readyCount,
    hasRows,
    canRun,
    open,
    downloadTemplate,
    readFile,
    validate,
    run,
    followImport: changeFollower(() => void refresh()),
  }
})
