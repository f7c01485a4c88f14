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
  notices: unknown[]
}

export interface AppState {
  workstation: WorkstationState
  sync: SyncSnapshot
}

export interface RegistrationForm {
  firstName: string
  lastName: string
  email: string
  password: string
}
