// Data made through the program's own API before a test drives the page.

import type { Vantrel } from './fixtures'

export const direction = {
  firstName: 'Aïcha',
  lastName: 'HOUNKPÈ',
  email: 'direction@ecole.bj',
  password: 'motdepasse-sûr',
}

// The Direction's access code: no other post may be created while the Direction has none.
export const directionPin = '2580'

// Registers the Direction's account, founds a school (named `name`), opens it, activates its
// first post and gives it `directionPin`.
export async function schoolWithDirectionPost(vantrel: Vantrel, name = 'Complexe scolaire Les Palmiers'): Promise<string> {
  await vantrel.call('session.register', { ...direction, confirmation: direction.password })
  const { schoolId } = await vantrel.call('schools.create', {
    name,
    city: 'Cotonou',
    country: 'Bénin',
  })
  await vantrel.call('schools.open', { schoolId })
  const { posts } = await vantrel.call('posts.choices')
  await vantrel.call('posts.select', { roleKey: 'direction', postId: posts[0].id, pin: '' })
  await vantrel.call('posts.save', {
    id: posts[0].id,
    label: posts[0].label,
    holderName: `${direction.lastName} ${direction.firstName}`,
    roleId: 'role-direction',
    pin: directionPin,
  })
  return schoolId
}

// Signs a second device in to the Direction's account, opens the school there and activates
// the Direction's post with its code.
export async function directionOnAnotherDevice(device: Vantrel, schoolId: string): Promise<void> {
  await device.call('session.login', { identifier: direction.email, password: direction.password })
  await device.call('schools.open', { schoolId })
  const { posts } = await device.call('posts.choices')
  const post = posts.find((candidate: { role_key: string }) => candidate.role_key === 'direction')
  await device.call('posts.select', { roleKey: 'direction', postId: post.id, pin: directionPin })
}

// Registers the Direction's account and founds a school with a primary and a general
// secondary section and its 2026 – 2027 year, then activates the Direction's post with its
// code. Answers the school and the two sections' identifiers.
export async function schoolWithSections(
  vantrel: Vantrel,
): Promise<{ schoolId: string; primaryId: string; secondaryId: string }> {
  await vantrel.call('session.register', { ...direction, confirmation: direction.password })
  const { schoolId } = await vantrel.call('onboarding.create', {
    draft: {
      schoolName: 'Complexe scolaire Les Palmiers',
      schoolTypes: ['Primaire', 'Secondaire général'],
      year: '2026 – 2027',
      city: 'Cotonou',
      country: 'Bénin',
    },
    directionPin,
    directionPinConfirmation: directionPin,
  })
  const { posts } = await vantrel.call('posts.choices')
  await vantrel.call('posts.select', { roleKey: 'direction', postId: posts[0].id, pin: directionPin })
  const { sections } = await vantrel.call('grading.sections')
  const idOf = (name: RegExp) => sections.find((section: { name: string }) => name.test(section.name)).id
  return { schoolId, primaryId: idOf(/Primaire/), secondaryId: idOf(/Secondaire/) }
}

// Founds the school as schoolWithDirectionPost does, creates its first year and makes it the
// active one, then adds one section per entry of `sections` (its name, and the label of its
// section type as the settings list them). Answers the year's identifier.
export async function schoolWithActiveYearAndSections(
  vantrel: Vantrel,
  sections: { name: string; type: string }[],
): Promise<string> {
  await schoolWithDirectionPost(vantrel)
  const yearForm = await vantrel.call('years.newForm')
  const { yearId } = await vantrel.call('years.create', { form: yearForm })
  await vantrel.call('years.setStatus', { yearId, status: 'active' })
  const settings = await vantrel.call('settings.school')
  const saved = [...settings.sections]
  for (const { name, type: label } of sections) {
    const type = settings.sectionTypes.find((candidate: { label: string }) => candidate.label === label)
    const { section } = await vantrel.call('settings.newSection', { sectionCount: saved.length })
    saved.push({ ...section, name, sector: type.sector, type_keys: [type.key] })
  }
  await vantrel.call('settings.saveSchool', {
    form: settings.school ?? { ...(await vantrel.call('settings.blankSchool')).school, name: 'Complexe scolaire Les Palmiers' },
    sections: saved,
  })
  return yearId
}

// The school of schoolWithActiveYearAndSections with one primary section, which classes need.
export function schoolWithPrimarySection(vantrel: Vantrel): Promise<string> {
  return schoolWithActiveYearAndSections(vantrel, [{ name: 'Primaire', type: 'Primaire' }])
}

// Creates the class `name` of `level` in the active year, in the section its form offers first;
// answers the class's identifier.
export async function newClass(vantrel: Vantrel, name: string, level: string): Promise<string> {
  const form = await vantrel.call('classes.formData', {})
  const { classId } = await vantrel.call('classes.save', { form: { ...form, name, level } })
  return classId
}
