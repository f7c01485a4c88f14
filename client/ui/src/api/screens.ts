// RPC methods of the generic screens: a screen's declaration, the action catalog with whether the
// active post is offered each action, the settings cards with whether the post may open each, and
// what else the post may do (its abilities). The core decides every `allowed`.
import type { ScreenAction, ScreenSpecification } from '../components/generic/types'
import { core } from '../core/client'

/** A card of the settings overview (`screens.settingsCards`). */
export interface SettingsCardEntry {
  key: 'account' | 'sync' | 'school' | 'posts' | 'grading' | 'about'
  title: string
  description: string
  route: string
  icon: string
  /** The post may open the card's screen, as the route guard decides. */
  allowed: boolean
}

/** What the active post may do beyond the catalog's buttons (`screens.abilities`). */
export interface PostAbilities {
  /** Create, edit, activate, close and reopen years. */
  changeYears: boolean
  /** Save the school's configuration. */
  changeSchoolSettings: boolean
  /** Give a post the archived status. */
  archivePosts: boolean
  /** Create, close and reopen holiday sessions. */
  manageHolidaySessions: boolean
  /** Export a list. */
  exportLists: boolean
  /** Read a pupil's account and the finance screens. */
  readFinance: boolean
  /** Give a pupil one of the year's optional fees. */
  assignOptionalFees: boolean
  /** Correct a pupil's enrollment type (the Direction). */
  correctEnrollmentTypes: boolean
  /** Delete a pupil's file for good (the Direction). */
  deleteStudents: boolean
}

export const screensApi = {
  /** Refused with "Écran introuvable." (screen_not_found) for an unknown identifier. */
  specification: async (screenId: string) =>
    (await core.call<{ specification: ScreenSpecification }>('screens.specification', { screenId }))
      .specification,
  actions: async () => (await core.call<{ actions: ScreenAction[] }>('screens.actions')).actions,
  /** Every card, in the overview's order, allowed or not. */
  settingsCards: async () => (await core.call<{ cards: SettingsCardEntry[] }>('screens.settingsCards')).cards,
  abilities: async () => (await core.call<{ abilities: PostAbilities }>('screens.abilities')).abilities,
}
