// What the recovery screen says of a damaged database set aside: where it is kept and what
// could be read of the changes this device had not yet sent.
import type { SchoolRecovery } from '../../core/types'
import { formatCount } from '../../format'

/** The lines of the recovery report: the count first, then one line per kind. */
export function unsentChangesLines(outcome: SchoolRecovery): string[] {
  const count = formatCount(outcome.unsentCount)
  const plural = outcome.unsentCount > 1
  let heading: string
  if (!outcome.changesReadable) {
    heading =
      outcome.unsentCount === 0
        ? 'Les opérations non envoyées de ce fichier n’ont pas pu être lues.'
        : `Les opérations non envoyées n’ont pas pu être lues entièrement\u00a0: ${count} ${plural ? 'ont pu l’être' : 'a pu l’être'}.`
  } else if (outcome.unsentCount === 0) {
    heading = 'Aucune opération n’attendait d’être envoyée\u00a0: rien n’a été perdu.'
  } else if (plural) {
    heading = `${count} opérations n’avaient pas encore été envoyées au service\u00a0; elles ne seront pas reprises.`
  } else {
    heading = `${count} opération n’avait pas encore été envoyée au service\u00a0; elle ne sera pas reprise.`
  }
  return [heading, ...outcome.kinds.map((kind) => `${kind.kind}\u00a0: ${formatCount(kind.count)}`)]
}
