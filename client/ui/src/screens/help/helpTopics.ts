// The help centre's content: its categories and topics, written for the two work contexts (a
// school year or a holiday session), and the search over them. Each topic may point to screens;
// the help centre shows a link only when the core says the active post can reach it.

import type { WorkContextKind } from '../../core/types'

export type HelpContext = WorkContextKind

export interface HelpLink {
  label: string
  path: string
}

export interface HelpCategory {
  id: string
  title: string
  summary: string
  icon: string
}

export interface HelpTopic {
  id: string
  category: string
  title: string
  paragraphs: readonly string[]
  links: readonly HelpLink[]
  /** The work contexts the topic belongs to; every context when absent. */
  contexts?: readonly HelpContext[]
}

export const HELP_CATEGORIES: readonly HelpCategory[] = [
  {
    id: 'start',
    title: 'Premiers pas',
    summary: 'Ouvrir l’établissement, choisir son poste, verrouiller la session',
    icon: 'play',
  },
  {
    id: 'holiday',
    title: 'Cours de vacances',
    summary: 'Session, inscriptions, encaissements et relevés de notes',
    icon: 'calendar',
  },
  {
    id: 'sync',
    title: 'Synchronisation',
    summary: 'Travail hors connexion, envois en attente, conflits et échecs',
    icon: 'refresh',
  },
  {
    id: 'posts',
    title: 'Postes & accès',
    summary: 'Postes, codes d’accès, rôles et appareils',
    icon: 'users',
  },
  {
    id: 'account',
    title: 'Mon compte',
    summary: 'Identité, email, mot de passe et déconnexion',
    icon: 'user',
  },
]

const SCHOOL_YEAR_ONLY: readonly HelpContext[] = ['school_year']
const HOLIDAY_ONLY: readonly HelpContext[] = ['holiday_session']

const STATUS_LINK: HelpLink = { label: 'État de la synchronisation', path: '/app/status' }

export const HELP_TOPICS: readonly HelpTopic[] = [
  // Premiers pas
  {
    id: 'open-school',
    category: 'start',
    title: 'Ouvrir l’établissement',
    paragraphs: [
      'Après la connexion, l’écran « Votre espace de travail » présente les écoles de votre compte. Choisissez celle avec laquelle vous travaillez : Vantrel l’ouvre, puis vous demande de choisir votre poste.',
      'Si le service ne peut pas être joint, Vantrel ouvre la copie conservée sur cet ordinateur : vos données et vos recherches restent disponibles.',
      'Pour passer à une autre école, choisissez « Changer d’école » dans le menu du compte. Un appareil affecté à un établissement ne propose pas ce choix : la Direction doit d’abord libérer l’appareil.',
    ],
    links: [{ label: 'Départements', path: '/app/departments' }],
  },
  {
    id: 'choose-post',
    category: 'start',
    title: 'Choisir son poste',
    paragraphs: [
      'Un poste réunit un rôle, ses permissions et, le cas échéant, les sections auxquelles il a accès. Chaque poste ouvre son propre espace de travail : seuls les départements et les actions utiles à votre travail y apparaissent.',
      'Sur l’écran « Avec quel poste travaillez-vous ? », choisissez votre poste, saisissez son code d’accès s’il en a un, puis choisissez « Ouvrir Vantrel ».',
      'Sans connexion, seul le dernier poste ouvert en ligne sur cet ordinateur peut être rouvert ; son code est alors vérifié sur l’appareil.',
      'Pour travailler avec un autre poste, choisissez « Changer de poste » dans le menu du poste ou dans celui du compte.',
    ],
    links: [{ label: 'Choisir un poste', path: '/poste' }],
  },
  {
    id: 'lock-session',
    category: 'start',
    title: 'Verrouiller la session',
    paragraphs: [
      'Avant de vous éloigner de l’ordinateur, choisissez « Verrouiller la session » dans le menu du compte. Lorsque la connexion le permet, Vantrel envoie d’abord les modifications en attente, puis revient à l’écran des postes.',
      'Pour reprendre, il faut choisir de nouveau un poste et saisir son code d’accès s’il en a un. Les données restent enregistrées sur l’ordinateur.',
      'Si le service ne peut pas être joint, le poste est tout de même fermé sur cet ordinateur.',
    ],
    links: [],
  },
  {
    id: 'departments',
    category: 'start',
    title: 'Se repérer dans les départements',
    contexts: SCHOOL_YEAR_ONLY,
    paragraphs: [
      'L’écran « Départements » présente les espaces de travail de votre poste : Direction, Administration scolaire, Pédagogie, Gestion financière et Configuration. Seuls ceux que votre poste peut ouvrir y figurent.',
      'Dans un espace, le menu latéral liste ses écrans et le fil d’Ariane rappelle l’école et l’espace en cours. La carte « Synchronisation », en bas du menu, indique l’état des envois.',
      '« Actualiser les données » lance une synchronisation et met à jour les informations affichées.',
    ],
    links: [{ label: 'Départements', path: '/app/departments' }],
  },

  // Cours de vacances
  {
    id: 'holiday-session',
    category: 'holiday',
    title: 'Travailler dans une session de vacances',
    contexts: HOLIDAY_ONLY,
    paragraphs: [
      'Pendant une session de cours de vacances, les espaces Direction, Administration scolaire, Pédagogie et Gestion financière mènent aux écrans de la session : vue d’ensemble, classes, élèves, encaissements, notes et relevés.',
      'Une session clôturée reste consultable, mais n’accepte plus aucune modification : inscriptions, encaissements et notes sont refusés.',
      'Clôturer ou rouvrir une session demande la permission « Créer et clôturer les sessions ».',
    ],
    links: [{ label: 'Vue d’ensemble de la session', path: '/app/holiday' }],
  },
  {
    id: 'holiday-enrollments',
    category: 'holiday',
    title: 'Inscrire un élève aux cours de vacances',
    contexts: HOLIDAY_ONLY,
    paragraphs: [
      'Les inscriptions se font dans Cours de vacances › Élèves : chaque élève est inscrit dans une classe de la session. Un même nom ne peut pas être inscrit deux fois dans une classe.',
      'Un paiement initial peut accompagner l’inscription lorsque votre poste a la permission d’enregistrer les paiements.',
      'Le dossier de l’élève regroupe son inscription, ses paiements et ses résultats.',
    ],
    links: [
      { label: 'Élèves de la session', path: '/app/holiday/students' },
      { label: 'Classes de la session', path: '/app/holiday/classes' },
    ],
  },
  {
    id: 'holiday-payments',
    category: 'holiday',
    title: 'Encaisser les frais de vacances',
    contexts: HOLIDAY_ONLY,
    paragraphs: [
      'Les encaissements s’enregistrent dans Cours de vacances › Encaissements ou depuis le dossier de l’élève. Un paiement ne peut pas dépasser le solde restant de l’élève.',
      'Le reçu indique le solde restant après l’opération, en FCFA.',
      '« Comptes des élèves » montre ce que chaque élève a versé et ce qu’il reste à payer ; « Suivi du recouvrement » fait le point classe par classe.',
    ],
    links: [
      { label: 'Encaissements', path: '/app/holiday/payments' },
      { label: 'Comptes des élèves', path: '/app/holiday/accounts' },
      { label: 'Suivi du recouvrement', path: '/app/holiday/recovery' },
    ],
  },
  {
    id: 'holiday-reports',
    category: 'holiday',
    title: 'Notes et relevés de notes de la session',
    contexts: HOLIDAY_ONLY,
    paragraphs: [
      'Les notes se saisissent dans Cours de vacances › Saisie des notes, sur le barème de la session : une note supérieure au barème est refusée.',
      '« Contrôle des résultats » signale les lignes incomplètes : une matière sans note est écartée de la moyenne.',
      'Dans « Relevés de notes », chaque ligne ouvre l’aperçu du relevé de l’élève, prêt à imprimer. Un élève qui atteint la moitié du barème est « Admis » ; s’il lui manque une note, son relevé indique « Incomplet ».',
    ],
    links: [
      { label: 'Saisie des notes', path: '/app/holiday/evaluations' },
      { label: 'Contrôle des résultats', path: '/app/holiday/results' },
      { label: 'Relevés de notes', path: '/app/holiday/reports' },
    ],
  },

  // Synchronisation
  {
    id: 'offline',
    category: 'sync',
    title: 'Travailler hors connexion',
    paragraphs: [
      'Vantrel enregistre chaque modification d’abord sur cet ordinateur. Sans connexion, vous continuez à travailler normalement : vos données et vos recherches restent disponibles.',
      'Les modifications faites hors connexion restent « en attente » et partent d’elles-mêmes dès le retour de la connexion. Pendant la coupure, la carte « Synchronisation » du menu affiche « Hors connexion », suivi du nombre de modifications en attente s’il y en a.',
      '« Synchroniser maintenant », sur l’écran de synchronisation, n’est disponible qu’en ligne.',
    ],
    links: [STATUS_LINK],
  },
  {
    id: 'sync-status',
    category: 'sync',
    title: 'Lire l’état de la synchronisation',
    paragraphs: [
      'L’écran « Synchronisation des données » résume la situation en quatre compteurs : « État », « En attente », « Erreurs » et « Conflits ».',
      '« En attente » compte les modifications enregistrées sur cet ordinateur qui n’ont pas encore été envoyées. Elles partent par lots dès que possible ; après une coupure, Vantrel réessaie de lui-même, à intervalles de plus en plus espacés.',
      '« À jour » signifie qu’aucune modification n’attend d’envoi et qu’aucune erreur ni aucun conflit ne demande votre attention.',
    ],
    links: [STATUS_LINK],
  },
  {
    id: 'conflicts',
    category: 'sync',
    title: 'Résoudre un conflit',
    paragraphs: [
      'Un conflit survient lorsqu’une donnée modifiée sur cet ordinateur a changé entre-temps sur le serveur, depuis un autre appareil. Vantrel ne choisit pas à votre place : le conflit attend dans « Conflits à résoudre », sur l’écran de synchronisation.',
      '« Garder ma version » renvoie votre modification, qui remplace alors la version partagée. « Garder la version partagée » abandonne votre modification et reprend celle qui est enregistrée en ligne.',
      'Les anciens envois qui ne contiennent aucune modification de votre part se retirent en une fois avec « Nettoyer et resynchroniser ».',
    ],
    links: [STATUS_LINK],
  },
  {
    id: 'failures',
    category: 'sync',
    title: 'Échecs d’envoi et « Réessayer les envois »',
    paragraphs: [
      'Lorsque le service refuse une modification, par exemple parce que la donnée existe déjà ou que votre accès ne permet pas de l’envoyer, l’écran de synchronisation affiche « Des envois n’ont pas abouti » avec la donnée concernée et la raison du refus.',
      'Vos données locales sont conservées. Une fois la cause corrigée, « Réessayer les envois » renvoie toutes les modifications refusées ; « Retirer cette tentative » abandonne celle qui est affichée.',
      'Une coupure de connexion n’est pas un échec : les envois interrompus restent en attente et repartent d’eux-mêmes.',
    ],
    links: [STATUS_LINK],
  },

  // Postes & accès
  {
    id: 'create-post',
    category: 'posts',
    title: 'Créer un poste avec un code',
    paragraphs: [
      'Dans Configuration › Postes & accès, choisissez « Nouveau poste ». Indiquez le nom du poste et celui de son titulaire, puis choisissez son rôle : c’est le rôle qui détermine les permissions.',
      'Le code d’accès est facultatif. Il compte de 4 à 8 chiffres et sera demandé à chaque ouverture du poste.',
      'Pour un poste déjà protégé, saisissez un nouveau code pour le remplacer. Si vous décochez « Conserver le code actuel » sans en saisir un autre, le poste n’aura plus de code.',
    ],
    links: [{ label: 'Postes & accès', path: '/app/settings/posts' }],
  },
  {
    id: 'post-sections',
    category: 'posts',
    title: 'Limiter un poste à certaines sections',
    paragraphs: [
      'Dans la fenêtre du poste, cochez les « Sections accessibles » : le poste ne verra que les classes de ces sections. Sans section cochée, il a accès à toutes les sections.',
      'La Direction conserve toujours l’accès complet à l’établissement.',
    ],
    links: [{ label: 'Postes & accès', path: '/app/settings/posts' }],
  },
  {
    id: 'custom-roles',
    category: 'posts',
    title: 'Créer un rôle personnalisé',
    paragraphs: [
      'Dans Postes & accès, ouvrez la « Matrice d’accès » et choisissez « Nouveau rôle ». Nommez-le et choisissez le rôle dont les accès seront copiés.',
      'Cochez ensuite les permissions du rôle, puis choisissez « Enregistrer les accès » : le changement s’applique à tous les postes qui utilisent ce rôle.',
      'Le changement d’école, l’archivage et la gestion des rôles restent réservés à la Direction, dont l’accès est toujours complet.',
    ],
    links: [
      { label: 'Matrice d’accès', path: '/app/settings/access' },
      { label: 'Postes & accès', path: '/app/settings/posts' },
    ],
  },
  {
    id: 'reassign-device',
    category: 'posts',
    title: 'Réaffecter un appareil',
    paragraphs: [
      'Un appareil ouvert avec un poste autre que la Direction reste affecté à l’établissement de ce poste : il ne peut pas ouvrir une autre école tant que la Direction ne l’a pas libéré.',
      'Sur l’appareil lui-même, un poste de la Direction peut choisir « Réaffecter cet appareil » dans le menu du compte : l’appareil est libéré et la prochaine ouverture demandera une nouvelle affectation.',
      'Pour libérer tous les appareils d’un poste, choisissez « Libérer les appareils » sur la ligne du poste, dans Postes & accès.',
    ],
    links: [{ label: 'Postes & accès', path: '/app/settings/posts' }],
  },

  // Mon compte
  {
    id: 'account-details',
    category: 'account',
    title: 'Modifier son nom ou son email',
    paragraphs: [
      'Ouvrez Configuration › Mon compte. Modifiez le prénom, le nom ou l’email, saisissez votre mot de passe actuel pour confirmer, puis choisissez « Enregistrer ».',
      'Le compte est enregistré auprès du service : cette page demande une connexion.',
    ],
    links: [{ label: 'Mon compte', path: '/app/settings/account' }],
  },
  {
    id: 'password',
    category: 'account',
    title: 'Changer de mot de passe',
    paragraphs: [
      'Dans Mon compte, saisissez votre mot de passe actuel, puis le nouveau mot de passe et sa confirmation. Le mot de passe doit contenir au moins 8 caractères, à l’inscription comme à chaque changement.',
      'Mot de passe oublié ? Sur l’écran de connexion, choisissez « Mot de passe oublié ? » : un code vous est envoyé par email pour en choisir un nouveau.',
    ],
    links: [{ label: 'Mon compte', path: '/app/settings/account' }],
  },
  {
    id: 'sign-out',
    category: 'account',
    title: 'Se déconnecter',
    paragraphs: [
      '« Déconnecter le compte », dans le menu du compte, ferme la session du compte et ramène à l’écran de connexion. Les copies des établissements restent sur cet ordinateur.',
      'Avant de vous déconnecter, vérifiez sur l’écran de synchronisation qu’aucune modification n’est en attente.',
    ],
    links: [STATUS_LINK],
  },
]

/** The help context of the core's work context: a school year unless a holiday session is open. */
export function helpContextOf(kind: WorkContextKind | null | undefined): HelpContext {
  return kind === 'holiday_session' ? 'holiday_session' : 'school_year'
}

/** The topics offered in `context`, in reading order. */
export function topicsFor(context: HelpContext): HelpTopic[] {
  return HELP_TOPICS.filter((topic) => !topic.contexts || topic.contexts.includes(context))
}

/** The categories that have at least one of `topics`, in the catalog's order. */
export function categoriesOf(topics: readonly HelpTopic[]): HelpCategory[] {
  return HELP_CATEGORIES.filter((category) => topics.some((topic) => topic.category === category.id))
}

/** Every distinct path the links of `topics` point to. */
export function linkPathsOf(topics: readonly HelpTopic[]): string[] {
  return [...new Set(topics.flatMap((topic) => topic.links.map((link) => link.path)))]
}

/**
 * `text` as the search compares it: lower case, without accents or ligatures, with one kind
 * of apostrophe and of space ("Échec d’envoi" → "echec d'envoi").
 */
export function foldText(text: string): string {
  return text
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .toLocaleLowerCase('fr-FR')
    .replace(/œ/g, 'oe')
    .replace(/æ/g, 'ae')
    .replace(/[’‘`]/g, "'")
    .replace(/\s+/g, ' ')
}

/**
 * The topics of `topics` whose title or text holds every word of `query`, whatever the case
 * and accents; topics whose title holds them all come first. A blank query finds nothing.
 */
export function searchTopics(topics: readonly HelpTopic[], query: string): HelpTopic[] {
  const words = foldText(query).split(' ').filter((word) => word !== '')
  if (words.length === 0) return []
  const titleHits: HelpTopic[] = []
  const textHits: HelpTopic[] = []
  for (const topic of topics) {
    const title = foldText(topic.title)
    const whole = `${title} ${foldText(topic.paragraphs.join(' '))}`
    if (words.every((word) => title.includes(word))) titleHits.push(topic)
    else if (words.every((word) => whole.includes(word))) textHits.push(topic)
  }
  return [...titleHits, ...textHits]
}
