// The shapes the core sends back over the local RPC API. Field names are the core's own
// (`toJson` of WorkstationState, SchoolEntry, PostSummary and the sync snapshot).

export type SchoolState = 'legacy' | 'queued' | 'preparing' | 'failed' | 'ready' | string

export interface SchoolEntry {
  id: string
  name: string
  city: string
  country: string
  state: SchoolState
  yearCount: number
  studentCount: number
  active: boolean
}

export interface PostSummary {
  id: string
  label: string
  holder_name: string | null
  receipt_print_limit: number | null
  role_id: string
  role_key: string
  role_label: string
  status: string
  has_pin: number
  assigned_device_count: number
  section_ids: string[]
  section_labels: string[]
  version: number
}

/** One card of the post screen: the summary with the role's description and the scope text. */
export interface PostChoice extends PostSummary {
  description: string
  scopeText: string
}

export interface WorkstationState {
  webAuthenticated: boolean
  currentUserName: string
  currentUserInitials: string
  schoolChoices: unknown[]
  schools: SchoolEntry[]
  activeSchoolId: string
  postAccounts: PostSummary[]
  postRole: string
  postAccountId: string
  postAccountLabel: string
  postRoleLabel: string
  postPermissions: string[]
  postSectionIds: string[]
  deviceAssignmentPostId: string
  deviceAssignmentSchoolId: string
  isDeviceSchoolLocked: boolean
}

export type SyncStateName = 'pending' | 'syncing' | 'synced' | 'error'

export interface SyncSnapshot {
  online: boolean
  state: SyncStateName
  label: string
  pending: number
  conflicts: number
  failures: number
  lastSyncedAt: string | null
  lastSyncError: string | null
  notices: SyncNotice[]
  /** "2 éléments à consulter", or "Tout est à jour". */
  notificationsSummary: string
}

export type WorkContextKind = 'school_year' | 'holiday_session'

/** The year or holiday session the shell works in (null before a school is open). */
export interface WorkContext {
  kind: WorkContextKind
  id: string
  label: string
  status: string
  /** False for a closed year or a closed holiday session. */
  writable: boolean
  /** "Année active par défaut", "Année en préparation", …, or "Cours de vacances". */
  description: string
}

/** The switcher's view: the option in force and every option, years first. */
export interface WorkContextView {
  current: WorkContext | null
  options: WorkContext[]
  contextYearId: string | null
  activeYearId: string | null
}

export interface SearchResult {
  section: string
  label: string
  subtitle: string
  /** The screen the result opens. */
  to: string
}

export interface ContextYear {
  id: string
  school_id: string
  name: string
  starts_on: string
  ends_on: string
  status: string
}

export interface ContextPeriod {
  id: string
  school_year_id: string
  grading_profile_id: string | null
  name: string
  position: number
  starts_on: string | null
  ends_on: string | null
  status: string
}

/** The school, year and period the screens work in, with their defaults. */
export interface SchoolContext {
  activated: boolean
  school: { id: string; name: string; kind: string; country: string; logo_path: string | null; status: string }
  year: ContextYear | null
  period: ContextPeriod | null
  years: ContextYear[]
  periods: ContextPeriod[]
}

export interface SchoolStats {
  classes: number
  students: number
  subjects: number
  teachers: number
  courses: number
  grades: number
  payments: number
  totalTuition: number
  paid: number
  remaining: number
  pendingSync: number
}

/** The context with the figures of its year, as the launcher shows them. */
export interface SchoolContextWithStats extends SchoolContext {
  stats?: SchoolStats
  /** Two short texts per department card; a department without figures is absent. */
  departmentFigures?: Partial<Record<'direction' | 'administration' | 'pedagogy' | 'finance', string[]>>
}

export interface AppState {
  workstation: WorkstationState
  sync: SyncSnapshot
  workContext: WorkContext | null
  context: SchoolContext
}

export interface RegistrationForm {
  firstName: string
  lastName: string
  email: string
  password: string
  /** The password typed again; the core checks both are the same. */
  confirmation: string
}

/** A record of the core's route table (`routes.table`). */
export interface RouteTableEntry {
  path: string
  name?: string
  redirect?: string
  meta: { public: boolean; screenId?: string; department?: string; flow?: string }
}

/** A notice of the sync snapshot, as the shell's notification list shows it. */
export interface SyncNotice {
  title: string
  text: string
  /** The screen the notice leads to. */
  to: string
}

/** A change the service rejected: its code and the outbox entry kept for a retry. */
export interface SyncFailure {
  mutationId: string
  code: string
  detectedAt: string
  operation: Record<string, unknown>
}

/** A conflict row of the status screen, labelled by the core (`sync.status`). */
export interface SyncStatusConflict {
  id: string
  entityLabel: string
  entityId: string
  localName: string
  serverName: string
  /** "Version N" */
  serverVersion: string
  /** ISO 8601 */
  detectedAt: string
  hasLocalMutation: boolean
}

/** The sync status screen as the core words it (`sync.status`). */
export interface SyncStatusView {
  online: boolean
  /** "En ligne" / "Hors connexion" */
  network: string
  /** The "État" counter */
  state: string
  counters: { pending: number; failures: number; conflicts: number }
  /** ISO 8601 */
  lastSyncedAt: string | null
  /** The last sync error, or "Aucune" */
  lastSyncError: string
  notices: SyncNotice[]
  latestFailure: { mutationId: string; line: string; error: string } | null
  /** Some conflicts have no local change: "Nettoyer et resynchroniser" applies. */
  canCleanUp: boolean
  conflicts: SyncStatusConflict[]
}

/** A version conflict between a local change and the service's record. */
export interface SyncConflict {
  id: string
  mutationId: string
  entityType: string
  entityId: string
  localPayload: Record<string, unknown>
  serverPayload: Record<string, unknown>
  serverVersion: number
  detectedAt: string
  hasLocalMutation: boolean
}

export interface RoleEntry {
  id: string
  key: string
  label: string
  isSystem: boolean
  permissions: string[]
}

/** One cell of the role-permission matrix: a role and one permission of the catalog. */
export interface RoleMatrixRow {
  role_id: string
  role_key: string
  role_label: string
  is_system: number
  permission_key: string
  permission_label: string
  domain: string
  allowed: number
}

export interface PermissionCatalogEntry {
  key: string
  label: string
  domain: string
  domainLabel: string
  reserved: boolean
}

export interface RoleMatrix {
  rows: RoleMatrixRow[]
  catalog: PermissionCatalogEntry[]
}

/** What `posts.save` sends; `receiptPrintLimit` null means unlimited. */
export interface PostForm {
  id: string
  label: string
  holderName: string
  receiptPrintLimit: number | null
  roleId: string
  status: string
  sectionIds: string[]
  pin: string
  keepCurrentPin: boolean
}

export interface Account {
  firstName: string
  lastName: string
  email: string
  displayName: string
}

export interface AccountChange {
  firstName: string
  lastName: string
  email: string
  currentPassword: string
  newPassword: string
  confirmation: string
}

/** A section (grading profile) a post may be limited to. */
export interface SectionChoice {
  id: string
  label: string
}

/** What "Récupérer depuis le service" set aside, and what it could read of the unsent changes. */
export interface SchoolRecovery {
  keptFile: string
  /** '' when the list could not be written beside the kept file. */
  reportFile: string
  changesReadable: boolean
  unsentCount: number
  /** Most frequent first. */
  kinds: { kind: string; count: number }[]
}
