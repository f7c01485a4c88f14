// RPC methods of the school configuration screen: the school's form, its sections and the
// choices a section offers; saving sends the whole form and the full edited list of sections,
// which the core checks and writes in one batch.
import { core } from '../core/client'

/** The school's form as the core reads it: snake_case keys, blank fields as null. */
export interface SchoolForm {
  id: string
  code: string | null
  name: string | null
  short_name: string | null
  kind: string
  education_sector: string
  address: string | null
  district: string | null
  city: string | null
  department: string | null
  country: string | null
  director_name: string | null
  founder_name: string | null
  founder_phone: string | null
  founder_email: string | null
  phone: string | null
  whatsapp: string | null
  email: string | null
  website: string | null
  motto: string | null
  /** A data URL of an image, or a path. */
  logo_path: string | null
  stamp_path: string | null
  signature_path: string | null
  version: number
}

/** A section of the school (a grading profile); `id` is "" and `version` 0 until saved. */
export interface SchoolSection {
  id: string
  school_id: string
  profile_key: string
  name: string | null
  sector: string
  type_keys: string[]
  position: number
  version: number
  official_code: string | null
  director_name: string | null
  director_phone: string | null
  director_email: string | null
  academic_lead_name: string | null
  academic_lead_phone: string | null
  academic_lead_email: string | null
}

export interface SectorChoice {
  value: string
  label: string
}

export interface SectionTypeChoice {
  key: string
  label: string
  sector: string
}

export interface SchoolSettings {
  /** Null while the school has no record yet. */
  school: SchoolForm | null
  sections: SchoolSection[]
  sectors: SectorChoice[]
  sectionTypes: SectionTypeChoice[]
}

export interface SavedSchoolSettings extends SchoolSettings {
  /** The core's confirmation, shown to the user. */
  message: string
}

export const schoolSettingsApi = {
  read: () => core.call<SchoolSettings>('settings.school'),
  /** The form of a school that has no record yet, with the school's usual defaults. */
  blankSchool: async () => (await core.call<{ school: SchoolForm }>('settings.blankSchool')).school,
  /** What "Ajouter une section" adds after the `sectionCount` sections being edited. */
  newSection: async (sectionCount: number) =>
    (await core.call<{ section: SchoolSection }>('settings.newSection', { sectionCount })).section,
  save: (form: SchoolForm, sections: SchoolSection[]) =>
    core.call<SavedSchoolSettings>('settings.saveSchool', { form, sections }),
}
