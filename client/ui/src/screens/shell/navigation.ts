// The workspace shell's side navigation: the entries of each department, which department a
// path belongs to (from the core's route table), and which entry is current. Which entries the
// active post sees is asked of the core (stores/access.ts).

import type { RouteTableEntry } from '../../core/types'
import { DEPARTMENT_CARDS, type DepartmentCard } from './departments'

export type DepartmentKey = DepartmentCard['key']

export interface NavigationEntry {
  label: string
  path: string
}

const DEPARTMENT_KEYS: readonly string[] = DEPARTMENT_CARDS.map((card) => card.key)

export const DEPARTMENT_ENTRIES: Readonly<Record<DepartmentKey, readonly NavigationEntry[]>> = {
  direction: [{ label: 'Vue d’ensemble', path: '/app/direction' }],
  administration: [
    { label: 'Vue d’ensemble', path: '/app/administration' },
    { label: 'Élèves', path: '/app/administration/students' },
    { label: 'Classes', path: '/app/administration/classes' },
    { label: 'Emploi du temps de l’école', path: '/app/administration/schedule' },
    { label: 'Enseignants', path: '/app/administration/teachers' },
    { label: 'Cours & matières', path: '/app/administration/courses' },
    { label: 'Années scolaires', path: '/app/administration/years' },
  ],
  pedagogy: [
    { label: 'Vue d’ensemble', path: '/app/pedagogy' },
    { label: 'Saisie des notes', path: '/app/pedagogy/grades' },
    { label: 'Présence et absence', path: '/app/pedagogy/attendance' },
    { label: 'Manquements et punitions', path: '/app/pedagogy/discipline' },
    { label: 'Résultats', path: '/app/pedagogy/results' },
    { label: 'Tableau synoptique', path: '/app/pedagogy/synoptic' },
    { label: 'Bulletins', path: '/app/pedagogy/bulletins' },
  ],
  finance: [
    { label: 'Vue d’ensemble', path: '/app/finance' },
    { label: 'Inscriptions', path: '/app/finance/enrollments' },
    { label: 'Encaissements', path: '/app/finance/payments' },
    { label: 'Suivi des élèves', path: '/app/finance/students' },
    { label: 'Tarifs & échéances', path: '/app/finance/fees' },
    { label: 'Impayés', path: '/app/finance/arrears' },
    { label: 'Suivi du recouvrement', path: '/app/finance/recovery' },
    { label: 'Dépenses', path: '/app/finance/expenses' },
  ],
  configuration: [
    { label: 'Vue d’ensemble', path: '/app/settings' },
    { label: 'Mon compte', path: '/app/settings/account' },
    { label: 'Synchronisation', path: '/app/status' },
    { label: 'Établissement', path: '/app/settings/school' },
    { label: 'Postes & accès', path: '/app/settings/posts' },
    { label: 'Notes & périodes', path: '/app/settings/grading' },
    { label: 'À propos', path: '/app/settings/about' },
  ],
}

/** In a holiday session the departments offer the session's screens instead. */
export const HOLIDAY_DEPARTMENT_ENTRIES: Readonly<Record<DepartmentKey, readonly NavigationEntry[]>> = {
  direction: [{ label: 'Vue d’ensemble', path: '/app/holiday' }],
  administration: [
    { label: 'Vue d’ensemble', path: '/app/holiday/administration' },
    { label: 'Élèves', path: '/app/holiday/students' },
    { label: 'Classes', path: '/app/holiday/classes' },
  ],
  finance: [
    { label: 'Vue d’ensemble', path: '/app/holiday/finance' },
    { label: 'Encaissements', path: '/app/holiday/payments' },
    { label: 'Comptes des élèves', path: '/app/holiday/accounts' },
    { label: 'Tarifs des classes', path: '/app/holiday/tariffs' },
    { label: 'Suivi du recouvrement', path: '/app/holiday/recovery' },
    { label: 'Dépenses', path: '/app/holiday/expenses' },
  ],
  pedagogy: [
    { label: 'Vue d’ensemble', path: '/app/holiday/pedagogy' },
    { label: 'Matières', path: '/app/holiday/subjects' },
    { label: 'Saisie des notes', path: '/app/holiday/evaluations' },
    { label: 'Contrôle des résultats', path: '/app/holiday/results' },
    { label: 'Relevés de notes', path: '/app/holiday/reports' },
  ],
  configuration: DEPARTMENT_ENTRIES.configuration,
}

/** The entries of a department in the current work context; the first is its overview. */
export function departmentEntries(key: DepartmentKey, holiday: boolean): readonly NavigationEntry[] {
  return (holiday ? HOLIDAY_DEPARTMENT_ENTRIES : DEPARTMENT_ENTRIES)[key]
}

/**
 * Where choosing a holiday session leads from `department`: its holiday overview, else the
 * first of the other holiday areas, in this order; the caller keeps the first the post may
 * open, else /app.
 */
export function holidayLandingCandidates(department: DepartmentKey): string[] {
  const own = HOLIDAY_DEPARTMENT_ENTRIES[department][0]!.path
  const others = ['/app/holiday/administration', '/app/holiday/finance', '/app/holiday/pedagogy', '/app/holiday/reports']
  return department === 'configuration' ? others : [own, ...others.filter((path) => path !== own)]
}

/** The card (title, eyebrow label, root path) of a department. */
export function departmentCard(key: DepartmentKey): DepartmentCard {
  return DEPARTMENT_CARDS.find((card) => card.key === key)!
}

function pattern(routePath: string): RegExp {
  const escaped = routePath
    .split('/')
    .map((part) => (part.startsWith(':') ? '[^/]+' : part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')))
    .join('/')
  return new RegExp(`^${escaped}/?$`)
}

/**
 * The department of `path` as the route table declares it: the route that matches the path
 * (the one with the fewest parameters when several do), else `direction`.
 */
export function departmentOf(path: string, table: readonly RouteTableEntry[]): DepartmentKey {
  const bare = path.split(/[?#]/)[0] ?? path
  const matches = table
    .filter((route) => pattern(route.path).test(bare))
    .sort((a, b) => a.path.split(':').length - b.path.split(':').length)
  const department = matches[0]?.meta.department ?? ''
  return (DEPARTMENT_KEYS.includes(department) ? department : 'direction') as DepartmentKey
}

/**
 * Whether `entry` of `entries` is the current one: the path equals its target or lies below
 * it; the department's overview (the first entry) only on equality.
 */
export function isCurrentEntry(entry: NavigationEntry, path: string, entries: readonly NavigationEntry[]): boolean {
  const bare = (path.split(/[?#]/)[0] ?? path).replace(/(.)\/$/, '$1')
  if (bare === entry.path) return true
  if (entry.path === entries[0]?.path) return false
  return bare.startsWith(`${entry.path}/`)
}
