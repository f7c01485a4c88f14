import { describe, expect, it } from 'vitest'
import type { SchoolSection, SectionTypeChoice } from '../../../api/schoolSettings'
import { organisationText, withDirectionCopied, withSector, withTypeToggled } from './sectionDrafts'

const types: SectionTypeChoice[] = [
  { key: 'creche', label: 'Crèche', sector: 'preschool' },
  { key: 'preschool', label: 'Maternelle', sector: 'preschool' },
  { key: 'primary', label: 'Primaire', sector: 'general' },
  { key: 'secondary', label: 'Secondaire', sector: 'general' },
  { key: 'university', label: 'Université', sector: 'higher_ed' },
  { key: 'institute', label: 'Institut', sector: 'higher_ed' },
]
const section = (fields: Partial<SchoolSection>): SchoolSection => ({
  id: 'sec-1',
  school_id: 's1',
  profile_key: 'primary',
  name: 'Primaire',
  sector: 'general',
  type_keys: ['primary'],
  position: 1,
  version: 1,
  official_code: null,
  director_name: null,
  director_phone: null,
  director_email: null,
  academic_lead_name: null,
  academic_lead_phone: null,
  academic_lead_email: null,
  ...fields,
})

describe('section types', () => {
  it.each([
    { name: 'a new sector selects its first type', sector: 'general', keys: ['preschool'], to: 'higher_ed', expected: ['university'] },
    { name: 'types valid in the sector are kept', sector: 'preschool', keys: ['creche', 'preschool'], to: 'preschool', expected: ['creche', 'preschool'] },
  ])('changing the sector: $name', ({ sector, keys, to, expected }) => {
    expect(withSector(section({ sector, type_keys: keys }), to, types)).toMatchObject({ sector: to, type_keys: expected })
  })

  it.each([
    { name: 'an added type takes its place in the core’s order', keys: ['preschool'], toggled: 'creche', expected: ['creche', 'preschool'] },
    { name: 'a chosen type is removed', keys: ['creche', 'preschool'], toggled: 'creche', expected: ['preschool'] },
    { name: 'the last remaining type stays', keys: ['preschool'], toggled: 'preschool', expected: ['preschool'] },
    { name: 'a stored type unknown here is kept', keys: ['legacy'], toggled: 'creche', expected: ['creche', 'legacy'] },
  ])('toggling a type: $name', ({ keys, toggled, expected }) => {
    expect(withTypeToggled(section({ sector: 'preschool', type_keys: keys }), toggled, types).type_keys).toEqual(expected)
  })
})

it('"Reprendre la direction" copies the three director fields, blanks included', () => {
  const copied = withDirectionCopied(
    section({ director_name: 'Awa SOGLO', director_phone: null, director_email: 'awa@ecole.bj', academic_lead_phone: '97 00 00 00' }),
  )
  expect([copied.academic_lead_name, copied.academic_lead_phone, copied.academic_lead_email]).toEqual(['Awa SOGLO', null, 'awa@ecole.bj'])
})

it.each([
  { sections: [], text: 'Aucune section' },
  { sections: [section({ name: ' Primaire ' })], text: 'Primaire' },
  { sections: [section({ name: '  ' })], text: 'Section sans nom' },
  { sections: [section({}), section({}), section({})], text: '3 sections configurées' },
])('"Organisation pédagogique" reads "$text"', ({ sections, text }) => {
  expect(organisationText(sections)).toBe(text)
})
