import { describe, expect, it } from 'vitest'
import type { SchoolRecovery } from '../../core/types'
import { unsentChangesLines } from './recoveryTexts'

function outcome(fields: Partial<SchoolRecovery>): SchoolRecovery {
  return { keptFile: '/d/a.sqlite', reportFile: '/d/a.txt', changesReadable: true, unsentCount: 0, kinds: [], ...fields }
}

describe('unsentChangesLines', () => {
  it.each([
    { name: 'nothing waited', fields: {}, lines: ['Aucune opération n’attendait d’être envoyée\u00a0: rien n’a été perdu.'] },
    {
      name: 'one change',
      fields: { unsentCount: 1, kinds: [{ kind: 'student (modification)', count: 1 }] },
      lines: [
        '1 opération n’avait pas encore été envoyée au service\u00a0; elle ne sera pas reprise.',
        'student (modification)\u00a0: 1',
      ],
    },
    {
      name: 'several, by kind',
      fields: { unsentCount: 1200, kinds: [{ kind: 'grade_entry (modification)', count: 1199 }, { kind: 'class (suppression)', count: 1 }] },
      lines: [
        '1\u202f200 opérations n’avaient pas encore été envoyées au service\u00a0; elles ne seront pas reprises.',
        'grade_entry (modification)\u00a0: 1\u202f199',
        'class (suppression)\u00a0: 1',
      ],
    },
    { name: 'unreadable', fields: { changesReadable: false }, lines: ['Les opérations non envoyées de ce fichier n’ont pas pu être lues.'] },
    {
      name: 'partly read',
      fields: { changesReadable: false, unsentCount: 2, kinds: [{ kind: 'subject (modification)', count: 2 }] },
      lines: ['Les opérations non envoyées n’ont pas pu être lues entièrement\u00a0: 2 ont pu l’être.', 'subject (modification)\u00a0: 2'],
    },
  ])('$name', ({ fields, lines }) => {
    expect(unsentChangesLines(outcome(fields))).toEqual(lines)
  })
})
