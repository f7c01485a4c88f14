/*
 * Builds the settings overview's cards from a fixed table: each row is copied into an owned
 * SettingsCard, and the route guard is asked whether the given post may open that row's route.
 * Cards come back in table order. Every row is returned, allowed or not, so callers can disable a
 * card rather than rely on a filtered list.
 */
#include "screens/settings_cards.h"

#include "routing/route_access.h"

namespace vantrel {
namespace {

// One row of the fixed table. The views point at string literals, so the table needs no allocation
// and lives for the whole program.
struct CardDefinition {
  std::string_view key;
  std::string_view title;
  std::string_view description;
  std::string_view route;
  std::string_view icon;
};

constexpr CardDefinition kCards[] = {
    {"account", "Mon compte", "Prénom, nom, email et mot de passe", "/app/settings/account",
     "user"},
    {"sync", "Synchronisation", "État en ligne et données en attente", "/app/status", "cloud"},
    {"school", "Établissement", "Identité, coordonnées et documents", "/app/settings/school",
     "building"},
    {"posts", "Postes & accès", "Rôles, codes et permissions", "/app/settings/posts", "users"},
    {"grading", "Notes & périodes", "Barèmes et types d’évaluations", "/app/settings/grading",
     "graduation-cap"},
    {"about", "À propos", "Informations et version de l’application", "/app/settings/about",
     "info"},
};

}  // namespace

std::vector<SettingsCard> settingsCards(std::string_view roleKey,
                                        const std::vector<std::string>& permissions) {
  std::vector<SettingsCard> cards;
  for (const CardDefinition& card : kCards) {
    // `allowed` is canOpenRoute's verdict for this very route, so a card and the guard cannot
    // disagree.
    cards.push_back({.key = std::string(card.key),
                     .title = std::string(card.title),
                     .description = std::string(card.description),
                     .route = std::string(card.route),
                     .icon = std::string(card.icon),
                     .allowed = canOpenRoute(roleKey, card.route, permissions)});
  }
  return cards;
}

}  // namespace vantrel
