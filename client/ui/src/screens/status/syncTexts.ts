// How the sync status screen names what it lists: the state counter, the kinds of data, the
// name of a payload, a failure's line and error text, dates. Display only.
import type { SyncFailure, SyncSnapshot } from '../../core/types'

export function stateCounter(sync: SyncSnapshot): string {
  if (!sync.online) return 'Hors connexion'
  if (sync.conflicts > 0) return 'Conflits à résoudre'
  if (sync.failures > 0) return 'Erreur'
  if (sync.pending > 0) return 'En attente'
  return 'À jour'
}

const FAILURE_KINDS: Record<string, string> = {
  subject: 'Matière',
  class: 'Classe',
  course: 'Cours',
  teacher: 'Enseignant',
  student: 'Élève',
  student_enrollment: 'Inscription',
  fee_plan: 'Plan de frais',
}

const ENTITY_LABELS: Record<string, string> = {
  subject: 'Matière',
  class: 'Classe',
  course: 'Cours',
  teacher: 'Enseignant',
  school_year: 'Année scolaire',
  evaluation_type: 'Type d’évaluation',
  fee_plan: 'Plan de frais',
  role_permissions: 'Permissions',
  grading_profile: 'Paramètres de notation',
  bulletin_template: 'Modèle de bulletin',
  grade_entry: 'Note',
  student: 'Élève',
  payment: 'Paiement',
  holiday_session: 'Session de cours de vacances',
  holiday_class: 'Classe de vacances',
  holiday_enrollment: 'Inscription aux cours de vacances',
  holiday_payment: 'Paiement des cours de vacances',
  holiday_subject: 'Matière des cours de vacances',
  holiday_grade: 'Note des cours de vacances',
  expense: 'Dépense',
}

export function entityLabel(entityType: string): string {
  return ENTITY_LABELS[entityType] ?? entityType.replace(/_/g, ' ')
}

const NAME_FIELDS = ['name', 'title', 'label', 'matricule', 'id'] as const

function nameOf(payload: Record<string, unknown> | null | undefined): string | null {
  for (const field of NAME_FIELDS) {
    const value = payload?.[field]
    if (typeof value === 'string' && value.trim() !== '') return value
    if (typeof value === 'number') return String(value)
  }
  return null
}

export function payloadName(payload: Record<string, unknown> | null | undefined): string {
  return nameOf(payload) ?? 'Données structurées'
}

/** "Kind : name" of a failed entry; a command counts as a payment named by its aggregate. */
export function failureLine(failure: SyncFailure): string {
  const operation = failure.operation
  if (operation.kind === 'command') {
    const name = typeof operation.aggregateId === 'string' && operation.aggregateId !== '' ? operation.aggregateId : 'Donnée concernée'
    return `${FAILURE_KINDS.payment ?? 'Donnée'} : ${name}`
  }
  const kind = FAILURE_KINDS[String(operation.entityType ?? '')] ?? 'Donnée'
  const data = (operation.data ?? {}) as Record<string, unknown>
  const name = nameOf(data) ?? (typeof operation.entityId === 'string' && operation.entityId !== '' ? operation.entityId : 'Donnée concernée')
  return `${kind} : ${name}`
}

const FAILURE_CODES: Record<string, string> = {
  duplicate_active_entity: 'Cette donnée existe déjà sur le serveur. Vérifiez le doublon local avant de réessayer.',
  permission_denied: 'Votre accès ne permet pas d’envoyer cette modification.',
  invalid_operation:
    'Le service de synchronisation ne reconnaît pas encore cette donnée. Mettez le service à jour puis réessayez l’envoi.',
}

export function failureErrorText(code: string): string {
  return FAILURE_CODES[code] ?? code
}

const dateFormat = new Intl.DateTimeFormat('fr-FR', { dateStyle: 'medium', timeStyle: 'short' })

export function formatDateTime(value: string | null | undefined): string {
  if (!value) return 'Jamais'
  const date = new Date(value)
  return Number.isNaN(date.getTime()) ? value : dateFormat.format(date)
}
