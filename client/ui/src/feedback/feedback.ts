// The feedback host's state: a stack of toasts and at most one confirmation dialog at a time.
// Any module may notify or ask for a confirmation; FeedbackHost.vue draws this state.
//
// A toast closes by itself after TOAST_DURATION_MS, or when clicked. A confirmation asked for
// while another dialog is open waits for that one to be answered: dialogs never stack.

import { reactive, readonly } from 'vue'

export const TOAST_DURATION_MS = 4_200

export type ToastTone = 'success' | 'error'

export interface ToastInput {
  title: string
  message?: string
  tone: ToastTone
}

export interface Toast extends ToastInput {
  id: number
}

export interface ConfirmOptions {
  title: string
  message: string
  confirmLabel: string
  cancelLabel?: string
  danger?: boolean
}

export interface OpenDialog extends ConfirmOptions {
  id: number
}

interface PendingDialog {
  dialog: OpenDialog
  answer: (confirmed: boolean) => void
}

const state = reactive({
  toasts: [] as Toast[],
  dialog: null as OpenDialog | null,
})

const timers = new Map<number, ReturnType<typeof setTimeout>>()
const waiting: PendingDialog[] = []
let current: PendingDialog | null = null
let nextId = 1

/** What the host shows; read-only outside this module. */
export const feedback = readonly(state)

export function notify(input: ToastInput): number {
  const id = nextId++
  state.toasts.push({ id, ...input })
  timers.set(
    id,
    setTimeout(() => dismissToast(id), TOAST_DURATION_MS),
  )
  return id
}

export function dismissToast(id: number): void {
  const timer = timers.get(id)
  if (timer !== undefined) clearTimeout(timer)
  timers.delete(id)
  const index = state.toasts.findIndex((toast) => toast.id === id)
  if (index >= 0) state.toasts.splice(index, 1)
}

function showNext(): void {
  current = waiting.shift() ?? null
  state.dialog = current ? current.dialog : null
}

/** Resolves with true when the user confirms, false when they cancel. */
export function confirm(options: ConfirmOptions): Promise<boolean> {
  return new Promise((resolve) => {
    waiting.push({ dialog: { id: nextId++, ...options }, answer: resolve })
    if (current === null) showNext()
  })
}

/** The open dialog's answer; the next waiting dialog, if any, opens then. */
export function answerDialog(confirmed: boolean): void {
  if (current === null) return
  const answered = current
  showNext()
  answered.answer(confirmed)
}

export function resetFeedbackForTest(): void {
  for (const timer of timers.values()) clearTimeout(timer)
  timers.clear()
  state.toasts.splice(0)
  while (waiting.length > 0) waiting.shift()!.answer(false)
  current?.answer(false)
  current = null
  state.dialog = null
}
