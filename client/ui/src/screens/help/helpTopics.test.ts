import { describe, expect, it } from 'vitest'
import {
  HELP_CATEGORIES,
  HELP_TOPICS,
  categoriesOf,
  helpContextOf,
  searchTopics,
  topicsFor,
  type HelpContext,
} from './helpTopics'

describe('searchTopics', () => {
  it.each<{ context: HelpContext; query: string; first: string | null }>([
    { context: 'school_year', query: 'synchro', first: 'Lire l’état de la synchronisation' },
    { context: 'school_year', query: 'ECHEC', first: 'Échecs d’envoi et « Réessayer les envois »' },
    { context: 'school_year', query: "d'envoi", first: 'Échecs d’envoi et « Réessayer les envois »' },
    { context: 'school_year', query: 'code poste', first: 'Créer un poste avec un code' },
    { context: 'school_year', query: 'garder la version partagée', first: 'Résoudre un conflit' },
    { context: 'holiday_session', query: 'RELEVÉ', first: 'Notes et relevés de notes de la session' },
    { context: 'school_year', query: 'relevé', first: null },
    { context: 'school_year', query: 'zzz', first: null },
    { context: 'school_year', query: '   ', first: null },
  ])('$context: "$query" → $first', ({ context, query, first }) => {
    expect(searchTopics(topicsFor(context), query)[0]?.title.replace(/\u00a0/g, ' ') ?? null).toBe(first)
  })

  it('finds topics by their text as well, after those whose title matches', () => {
    const titles = searchTopics(topicsFor('school_year'), 'synchronisation').map((topic) => topic.id)
    expect(titles[0]).toBe('sync-status')
    expect(titles).toEqual(expect.arrayContaining(['sync-status', 'offline', 'conflicts', 'failures', 'sign-out']))
  })
})

describe('topics by work context', () => {
  it.each([
    { kind: null, categories: ['Premiers pas', 'Synchronisation', 'Postes & accès', 'Mon compte'], has: 'departments', lacks: 'holiday-session' },
    { kind: 'school_year' as const, categories: ['Premiers pas', 'Synchronisation', 'Postes & accès', 'Mon compte'], has: 'departments', lacks: 'holiday-payments' },
    { kind: 'holiday_session' as const, categories: ['Premiers pas', 'Cours de vacances', 'Synchronisation', 'Postes & accès', 'Mon compte'], has: 'holiday-payments', lacks: 'departments' },
  ])('$kind', ({ kind, categories, has, lacks }) => {
    const topics = topicsFor(helpContextOf(kind))
    expect({
      categories: categoriesOf(topics).map((category) => category.title),
      has: topics.some((topic) => topic.id === has),
      lacks: topics.some((topic) => topic.id === lacks),
    }).toEqual({ categories, has: true, lacks: false })
  })
})

describe('help content', () => {
  it('has unique topics, each in a known category', () => {
    const ids = HELP_TOPICS.map((topic) => topic.id)
    const categories = new Set(HELP_CATEGORIES.map((category) => category.id))
    expect({
      duplicates: ids.filter((id, index) => ids.indexOf(id) !== index),
      unknownCategories: HELP_TOPICS.filter((topic) => !categories.has(topic.category)).map((topic) => topic.id),
      emptyCategories: HELP_CATEGORIES.filter((category) => !HELP_TOPICS.some((topic) => topic.category === category.id)).map((category) => category.id),
    }).toEqual({ duplicates: [], unknownCategories: [], emptyCategories: [] })
  })

  it('follows French typography', () => {
    const texts = [
      ...HELP_CATEGORIES.flatMap((category) => [category.title, category.summary]),
      ...HELP_TOPICS.flatMap((topic) => [topic.title, ...topic.paragraphs, ...topic.links.map((link) => link.label)]),
    ]
    // An ordinary space before « : ; ? ! » or inside guillemets, or a straight apostrophe.
    expect(texts.filter((text) => / [:;?!»]|« |'/.test(text))).toEqual([])
  })
})
