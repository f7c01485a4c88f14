// Editing the school's sections before they are saved: how a change of sector or a type toggle
// reshapes the section's types, and the texts the cards and the identity block show. A new
// section comes drafted by the core (stores/schoolSettings.ts); the core checks the whole list
// when the school is saved.
import type { SchoolSection, SectionTypeChoice } from '../../../api/schoolSettings'
import { formatCount } from '../../../format'

export const UNNAMED_SECTION = 'Section sans nom'

/** A section the user added on this screen and has not saved yet. */
export function isUnsaved(section: SchoolSection): boolean {
  return section.version === 0
}

/** The section types a section of `sector` may carry, in the core's order. */
export function typesOfSector(types: SectionTypeChoice[], sector: string): SectionTypeChoice[] {
  return types.filter((type) => type.sector === sector)
}

/** The section in another sector: its types valid there, else the sector's first type. */
export function withSector(section: SchoolSection, sector: string, types: SectionTypeChoice[]): SchoolSection {
  const offered = typesOfSector(types, sector)
  const kept = offered.filter((type) => section.type_keys.includes(type.key)).map((type) => type.key)
  return { ...section, sector, type_keys: kept.length > 0 ? kept : offered.slice(0, 1).map((type) => type.key) }
}

/** Whether a press on this type's toggle changes anything: a section keeps at least one type. */
export function mayToggleType(section: SchoolSection, key: string): boolean {
  return !(section.type_keys.length === 1 && section.type_keys[0] === key)
}

/** The type added (in the core's order) or removed; the last remaining type stays. */
export function withTypeToggled(section: SchoolSection, key: string, types: SectionTypeChoice[]): SchoolSection {
  if (!mayToggleType(section, key)) return section
  const chosen = section.type_keys.includes(key)
    ? section.type_keys.filter((current) => current !== key)
    : [...section.type_keys, key]
  const known = types.map((type) => type.key)
  return {
    ...section,
    type_keys: [...known.filter((current) => chosen.includes(current)), ...chosen.filter((current) => !known.includes(current))],
  }
}

const filled = (value: string | null) => (value ?? '').trim() !== ''

export function hasDirection(section: SchoolSection): boolean {
  return filled(section.director_name) || filled(section.director_phone) || filled(section.director_email)
}

/** The academic lead takes the section director's name, phone and e-mail. */
export function withDirectionCopied(section: SchoolSection): SchoolSection {
  return {
    ...section,
    academic_lead_name: section.director_name,
    academic_lead_phone: section.director_phone,
    academic_lead_email: section.director_email,
  }
}

export function sectionTitle(section: SchoolSection): string {
  const name = (section.name ?? '').trim()
  return name === '' ? UNNAMED_SECTION : name
}

/** The labels of the section's types, joined by " · ". */
export function typesText(section: SchoolSection, types: SectionTypeChoice[]): string {
  return section.type_keys.map((key) => types.find((type) => type.key === key)?.label ?? key).join(' · ')
}

/** "Organisation pédagogique": the count of sections, the only one's name, or none. */
export function organisationText(sections: SchoolSection[]): string {
  if (sections.length > 1) return `${formatCount(sections.length)} sections configurées`
  return sections.length === 1 ? sectionTitle(sections[0]!) : 'Aucune section'
}
