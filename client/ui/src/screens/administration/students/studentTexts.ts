// Words and small rules of the pupils' screens that only shape what the core answered.
import type { GuardianForm, StudentForm, StudentFormOptions } from '../../../api/students'
import { formatNumber } from '../../../components/generic/resourceListRules'

/**
 * A photo reference as an image source: a data, blob or web address as it is, one beginning
 * with "//" with the page's protocol; anything else cannot be shown here (null).
 */
export function photoSource(reference: string | null | undefined, protocol = globalThis.location?.protocol ?? 'https:'): string | null {
  const value = (reference ?? '').trim()
  if (/^(data:|blob:|https?:\/\/)/i.test(value)) return value
  if (value.startsWith('//')) return `${protocol}${value}`
  return null
}

const STUDENT_STATUSES: Record<string, { label: string; tone: string }> = {
  active: { label: 'Actif', tone: 'success' },
  inactive: { label: 'Inactif', tone: 'neutral' },
  graduated: { label: 'Diplômé', tone: 'info' },
  transferred: { label: 'Transféré', tone: 'info' },
  archived: { label: 'Archivé', tone: 'warning' },
}

/** A pupil's status with its badge tone; an unknown one as stored. */
export const studentStatus = (status: string) => STUDENT_STATUSES[status] ?? { label: status, tone: 'neutral' }

const ENROLLMENT_TYPES: Record<string, string> = {
  registration: 'Nouvel élève · Inscription',
  re_registration: 'Ancien élève · Réinscription',
}

export const enrollmentTypeLabel = (type: string | null | undefined) => ENROLLMENT_TYPES[type ?? ''] ?? 'Type non renseigné'

const PAYMENT_METHODS: Record<string, string> = {
  cash: 'Espèces',
  mobile_money: 'Mobile Money',
  bank_transfer: 'Virement',
  transfer: 'Virement',
}
export const paymentMethodLabel = (method: string) => PAYMENT_METHODS[method] ?? method

const PAYMENT_STATUSES: Record<string, string> = { posted: 'Encaissé', cancelled: 'Annulé', voided: 'Annulé', draft: 'Brouillon' }
export const paymentStatusLabel = (status: string) => PAYMENT_STATUSES[status] ?? status

/** "+1,5", "-0,25", "0", or "—" when either average is missing. */
export function evolutionText(current: number | null, previous: number | null): string {
  if (current === null || previous === null) return '—'
  const difference = Math.round((current - previous) * 100) / 100
  return difference > 0 ? `+${formatNumber(difference)}` : formatNumber(difference)
}

/** "12,5 / 20" with the section's decimals, or "Non calculée". */
export function averageText(average: number | null, scale: number | null | undefined, decimals: number | null | undefined): string {
  if (average === null) return 'Non calculée'
  const places = Math.max(0, Math.min(4, decimals ?? 2))
  const text = average.toLocaleString('fr-FR', { minimumFractionDigits: places, maximumFractionDigits: places })
  return scale ? `${text} / ${formatNumber(scale)}` : text
}

/** A guardian with nothing filled in but his relationship. */
export const blankGuardian = (relationship = ''): GuardianForm => ({
  firstName: '',
  lastName: '',
  relationship,
  phone: '',
  alternatePhone: '',
  email: '',
  occupation: '',
})

/** The creation form as it opens: the options' defaults (class, today, nationality, "Mère"). */
export function blankStudentForm(options: StudentFormOptions): StudentForm {
  return {
    firstName: '',
    lastName: '',
    matricule: '',
    educmasterNumber: '',
    gender: '',
    birthDate: '',
    birthPlace: '',
    nationality: options.nationality,
    address: '',
    status: options.statuses[0]?.value ?? 'active',
    guardian: blankGuardian(options.relationships[0] ?? ''),
    secondGuardian: blankGuardian(options.secondRelationships[0] ?? ''),
    enrollment: {
      classId: options.defaultClassId || options.classes[0]?.id || '',
      enrolledOn: options.today,
      enrollmentType: options.enrollmentTypes[0]?.value ?? 'registration',
    },
  }
}

/** "Bello Aïcha": the last name, then the first names; "Élève" without either. */
export function personName(lastName: string, firstName: string, none = 'Élève'): string {
  return `${lastName.trim()} ${firstName.trim()}`.trim() || none
}
