// RPC methods of the grading settings: the sections with their rules and periods, and the
// catalog of evaluation types of each section. The core checks every form and permission.
import { core } from '../core/client'

/** A section's grading rules as the core reads them, every default filled in. */
export interface GradingProfile {
  /** Empty for the profile used when the school has no section. */
  id: string
  schoolId: string
  key: string
  name: string
  defaultScale: number
  passingGrade: number
  rankingMode: string
  absentPolicy: string
  roundingMode: string
  decimalPlaces: number
  assessmentMode: string
  periodMode: string
  documentKind: string
  position: number
  version: number
}

/** A period of the year that belongs to the section; `dates` and `statusLabel` as the core words them. */
export interface SectionPeriod {
  id: string
  position: number
  name: string
  dates: string
  status: string
  statusLabel: string
}

/** A section with what the grading screen says of it. */
export interface GradingSection extends GradingProfile {
  /** "Notes sur 20", "Observations", "Compétences". */
  caption: string
  explanation: string
  assessmentLabel: string
  /** "Par trimestre · 2026 – 2027". */
  cadenceLabel: string
  periods: SectionPeriod[]
}

export interface GradingSectionsAnswer {
  sections: GradingSection[]
  yearName: string
  /** The rules the form edits when the school has no section, when the core sends them. */
  defaultProfile?: GradingProfile
}

/** The six rule fields of the form; a field left empty is sent as null. */
export interface GradingRulesForm {
  defaultScale: number | null
  passingGrade: number | null
  rankingMode: string
  absentPolicy: string
  roundingMode: string
  decimalPlaces: number
}

export interface EvaluationType {
  id: string
  grading_profile_id: string | null
  name: string
  code: string
  default_weight: number
  position: number
  status: string
  version: number
  /** Evaluations of the work context's year that use the type. */
  usage_count: number
}

export interface EvaluationTypeForm {
  /** Empty for a new type. */
  id: string
  /** Empty for a type of every section. */
  gradingProfileId: string
  name: string
  code: string
  weight: number
  position: number | null
  status: string
}

export const gradingApi = {
  /** The active sections in position order, each with its periods of the work context's year. */
  sections: () => core.call<GradingSectionsAnswer>('grading.sections'),
  saveRules: async (profileId: string, rules: GradingRulesForm) =>
    (await core.call<{ profileId: string }>('grading.saveRules', { profileId, rules: { ...rules } })).profileId,
  /** The types of one section (all sections for an empty id), archived ones included. */
  evaluationTypes: async (profileId: string) =>
    (await core.call<{ types: EvaluationType[] }>('grading.evaluationTypes', { profileId })).types,
  saveEvaluationType: async (form: EvaluationTypeForm) =>
    (await core.call<{ typeId: string }>('grading.saveEvaluationType', { form: { ...form } })).typeId,
}
