// The departments the launcher offers, each opening at its home route, and its shortcuts.
// Which of them the active post sees is asked of the core (routes.canOpen).

export interface DepartmentCard {
  key: 'direction' | 'administration' | 'pedagogy' | 'finance' | 'configuration'
  title: string
  label: string
  path: string
}

export const DEPARTMENT_CARDS: readonly DepartmentCard[] = [
  { key: 'direction', title: 'Direction', label: 'Pilotage', path: '/app/direction' },
  {
    key: 'administration',
    title: 'Administration scolaire',
    label: 'Établissement',
    path: '/app/administration',
  },
  { key: 'pedagogy', title: 'Pédagogie', label: 'Enseignement', path: '/app/pedagogy' },
  { key: 'finance', title: 'Gestion financière', label: 'Finances', path: '/app/finance' },
  { key: 'configuration', title: 'Configuration', label: 'Système', path: '/app/settings' },
]

export interface QuickAction {
  label: string
  path: string
}

export const QUICK_ACTIONS: readonly QuickAction[] = [
  { label: 'Nouvel élève', path: '/app/administration/students/new' },
  { label: 'Encaisser', path: '/app/finance/payments/new' },
]

/** The shortcuts in a holiday session: enrol a pupil of the session, take a payment. */
export const HOLIDAY_QUICK_ACTIONS: readonly QuickAction[] = [
  { label: 'Inscrire un élève', path: '/app/holiday/students' },
  { label: 'Encaisser', path: '/app/holiday/payments' },
]
