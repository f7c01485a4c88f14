// The screen declarations and action definitions as the core sends them (`screens.specification`
// and `screens.actions`), field for field, and the data the generic screens draw: the rows of a
// resource list, the identity of a record, the dataset of an export (built by the core).

export type ScreenShell = 'workspace' | 'record'
export type ScreenPattern = 'resource-list' | 'record-tabs' | 'workflow' | 'dashboard'
export type ScreenVariant =
  | 'standard-table'
  | 'card-list'
  | 'class-record'
  | 'course-record'
  | 'student-record'
  | 'teacher-record'
  | 'associated-courses'
  | 'year-detail'
export type CellKind = 'text' | 'number' | 'money' | 'date' | 'person' | 'status' | 'progress'
export type CellAlign = 'left' | 'right'

/** The states a generic screen shows one at a time. */
export type ScreenState = 'loading' | 'ready' | 'empty' | 'error' | 'offline' | 'access-denied'

export interface ScreenHeader {
  eyebrow: string
  title: string
  description: string
}

export interface FilterOption {
  label: string
  value: string
}

/** A select filter; its first option has an empty value and stands for all. */
export interface ScreenFilter {
  key: string
  label: string
  kind: 'select'
  options: FilterOption[]
}

export interface TableColumn {
  key: string
  label: string
  cell: CellKind
  align: CellAlign
}

/** Action identifiers of the catalog; absent where the screen offers no such button. */
export interface RowActions {
  view?: string
  edit?: string
  more?: string
}

export interface ListActions {
  primary?: string
  secondary?: string
  /** Left out when the list has none. */
  bulk?: string[]
  row: RowActions
}

interface SpecificationBase {
  screenId: string
  route: string
  shell: ScreenShell
  variant: ScreenVariant
  dataPort: string
  states: string[]
  header: ScreenHeader
}

export interface ResourceListSpecification extends SpecificationBase {
  pattern: 'resource-list'
  search: { placeholder: string }
  filters: ScreenFilter[]
  table: { selectable: boolean; personRows: boolean; columns: TableColumn[] }
  pagination: { pageSize: number }
  actions: ListActions
}

export interface RecordTab {
  screenId: string
  key: string
  /** Below the record's path; "" for the root tab. */
  path: string
  label: string
  icon: string
  description: string
  /** Action identifiers, in button order. */
  actions: string[]
}

export interface RecordTabsSpecification extends SpecificationBase {
  pattern: 'record-tabs'
  entityLabel: string
  navigationLabel: string
  backLabel: string
  tabs: RecordTab[]
}

export interface WorkflowSpecification extends SpecificationBase {
  pattern: 'workflow'
  steps: { key: string }[]
  actions: { primary?: string; secondary?: string; item?: string[] }
}

export interface DashboardSpecification extends SpecificationBase {
  pattern: 'dashboard'
  entityLabel: string
  backLabel: string
  actions: { primary?: string; secondary?: string }
}

export type ScreenSpecification =
  | ResourceListSpecification
  | RecordTabsSpecification
  | WorkflowSpecification
  | DashboardSpecification

export type ActionTone = 'primary' | 'secondary' | 'danger'
export type ActionEffect = 'navigation' | 'modal' | 'command' | 'confirmation' | 'export' | 'print'

export interface ActionDefinition {
  actionId: string
  label: string
  /** Shown while the action runs (the export actions only). */
  busyLabel?: string
  ariaLabel: string
  icon: string
  tone: ActionTone
  effect: ActionEffect
  /** All are needed to be offered the action. */
  permissions: string[]
  offline: 'local' | 'queued' | 'online-required'
  audit: 'required' | 'none'
  sync: 'outbox' | 'none'
  /** Fixed navigation target, for the few actions that have one. */
  to?: string
}

/** An entry of `screens.actions`: the definition and whether the active post is offered it. */
export interface ScreenAction extends ActionDefinition {
  allowed: boolean
}

// --- rows of a resource list

export type CellScalar = string | number | null

/** A cell with more than its value. */
export interface CellData {
  value: CellScalar
  /** Secondary line under the value: a person's registration number, a detail. */
  meta?: string | null
  /**
   * A person's avatar tone (coral, blue, purple, green, amber) or a status badge's tone
   * (success, warning, danger, info, neutral).
   */
  tone?: string | null
  /** A person's initials, when they are not the first letters of the value. */
  initials?: string | null
  /** A person's photo, shown in place of the initials. */
  photoUrl?: string | null
}

export type CellValue = CellScalar | CellData

export interface ResourceRow {
  /** Rows without an identifier can be neither selected nor acted upon. */
  id: string | null
  /** Keyed by column key. */
  cells: Record<string, CellValue>
}

// --- record with tabs

export interface RecordIdentity {
  title: string
  kicker?: string
  photoUrl?: string | null
  /** An icon name, shown when there is no photo. */
  icon?: string
  status?: { label: string; tone?: string } | null
  meta?: string
}

export interface RecordFact {
  label: string
  value: string
}
