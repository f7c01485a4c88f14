// How the posts screen names a post's status, sections, protection and devices. Display only.
import type { PostSummary } from '../../core/types'
import { formatCount } from '../../format'

export const STATUS_LABELS: Record<string, string> = {
  active: 'Actif',
  locked: 'Verrouillé',
  archived: 'Archivé',
}

export const statusLabel = (status: string) => STATUS_LABELS[status] ?? STATUS_LABELS.active!

export const sectionsText = (post: PostSummary) =>
  post.section_labels.length > 0 ? post.section_labels.join(' · ') : 'Toutes les sections'

export const protectionText = (post: PostSummary) => (post.has_pin ? 'Code activé' : 'Sans code')

export const devicesText = (post: PostSummary) =>
  post.assigned_device_count > 0 ? formatCount(post.assigned_device_count) : 'Aucun'

export const releaseQuestion = (post: PostSummary) =>
  `Libérer ${formatCount(post.assigned_device_count)} appareil(s) affecté(s) au poste «\u00a0${post.label}\u00a0»\u00a0?`

