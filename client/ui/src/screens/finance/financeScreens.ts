// What the finance screens draw alike: amounts in French grouping followed by F, the labels of
// fee kinds and plan statuses, the tone of a payment state, and the window of page buttons.
import type { EnrollmentSituation, FeeKind, FeePlanStatus } from '../../api/finance'
import type { StatusTone } from '../../components/generic/resourceListRules'
import { formatCount } from '../../format'

/** "160 000 F"; "—" for no amount. */
export function money(amount: number | string | null | undefined): string {
  if (amount === null || amount === undefined || amount === '') return '—'
  const value = Number(amount)
  return Number.isFinite(value) ? `${formatCount(Math.round(value))} F` : '—'
}

export const FEE_KIND_LABELS: Record<FeeKind, string> = {
  registration: 'Inscription',
  re_registration: 'Réinscription',
  tuition: 'Scolarité',
  extra: 'Frais connexes',
}

export const FEE_PLAN_STATUS_LABELS: Record<FeePlanStatus, string> = {
  active: 'Actif',
  draft: 'Brouillon',
  archived: 'Archivé',
}

export const SITUATION_TONES: Record<EnrollmentSituation, StatusTone> = {
  free: 'info',
  paid: 'success',
  partial: 'warning',
  unpaid: 'danger',
}

/**
 * The page buttons to show: at most `max` consecutive pages, centred on the current one and
 * kept within 1 … pageCount.
 */
export function pageWindow(page: number, pageCount: number, max = 5): number[] {
  const count = Math.max(1, pageCount)
  const shown = Math.min(max, count)
  const current = Math.min(Math.max(1, page), count)
  const first = Math.min(Math.max(1, current - Math.floor(shown / 2)), count - shown + 1)
  return Array.from({ length: shown }, (_unused, index) => first + index)
}
