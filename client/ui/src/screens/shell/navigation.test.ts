import { describe, expect, it } from 'vitest'
import type { RouteTableEntry } from '../../core/types'
import {
  DEPARTMENT_ENTRIES,
  HOLIDAY_DEPARTMENT_ENTRIES,
  departmentOf,
  holidayLandingCandidates,
  isCurrentEntry,
} from './navigation'

const table: RouteTableEntry[] = [
  { path: '/app/departments', name: 'departments', meta: { public: false, screenId: 'GLB-001' } },
  { path: '/app/status', name: 'sync-status', meta: { public: false, screenId: 'GLB-003', department: 'configuration' } },
  { path: '/app/help', name: 'help', meta: { public: false, screenId: 'GLB-004' } },
  { path: '/app/finance/payments/new', name: 'payment-new', meta: { public: false, department: 'finance' } },
  { path: '/app/finance/payments/:id', name: 'payment-detail', meta: { public: false, department: 'finance' } },
  { path: '/app/settings/posts', name: 'accounts', meta: { public: false, department: 'configuration' } },
]

describe('departmentOf', () => {
  it.each([
    { path: '/app/status', department: 'configuration' },
    { path: '/app/settings/posts?tab=x', department: 'configuration' },
    { path: '/app/finance/payments/p-12', department: 'finance' },
    { path: '/app/finance/payments/new', department: 'finance' },
    { path: '/app/help', department: 'direction' },
    { path: '/app/unknown', department: 'direction' },
  ])('$path → $department', ({ path, department }) => {
    expect(departmentOf(path, table)).toBe(department)
  })
})

describe('isCurrentEntry', () => {
  const settings = DEPARTMENT_ENTRIES.configuration
  const overview = settings[0]!
  const posts = settings.find((entry) => entry.path === '/app/settings/posts')!
  const holidayAdministration = HOLIDAY_DEPARTMENT_ENTRIES.administration
  it.each([
    { entry: holidayAdministration[0]!, path: '/app/holiday/students', current: false, entries: holidayAdministration },
    { entry: holidayAdministration[1]!, path: '/app/holiday/students/e-1', current: true, entries: holidayAdministration },
    { entry: overview, path: '/app/settings', current: true },
    { entry: overview, path: '/app/settings/posts', current: false },
    { entry: posts, path: '/app/settings/posts', current: true },
    { entry: posts, path: '/app/settings/posts/', current: true },
    { entry: posts, path: '/app/settings/posts/p-1?x=1', current: true },
    { entry: posts, path: '/app/settings/postsx', current: false },
  ])('$entry.label on $path: $current', ({ entry, path, current, entries }) => {
    expect(isCurrentEntry(entry, path, entries ?? settings)).toBe(current)
  })
})

describe('holidayLandingCandidates', () => {
  it.each([
    { department: 'finance', first: '/app/holiday/finance' },
    { department: 'direction', first: '/app/holiday' },
    { department: 'configuration', first: '/app/holiday/administration' },
  ] as const)('$department starts with $first, then the other areas once each', ({ department, first }) => {
    const candidates = holidayLandingCandidates(department)
    expect(candidates[0]).toBe(first)
    expect(new Set(candidates).size).toBe(candidates.length)
    expect(candidates).toContain('/app/holiday/reports')
  })
})
