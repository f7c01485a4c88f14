/*
 * Keeps the fixed wording of the three year status changes and the period statuses offered, as
 * constant arrays handed out through spans. Both arrays have static storage, so the spans stay
 * valid for the whole run of the program.
 */
#include "years/status_changes.h"

namespace vantrel {
namespace {

// Entries follow the order the header promises, active, closed, draft; only closing is drawn as
// dangerous.
constexpr YearStatusChange kChanges[] = {
    {.status = "active",
     .button = "Activer",
     .title = "Activer cette année\u00a0?",
     .message = "Aucune autre année ne doit être active. La première période sera ouverte si "
                "nécessaire.",
     .confirmLabel = "Activer",
     .busyLabel = "Activation…",
     .done = "Année active modifiée",
     .danger = false},
    {.status = "closed",
     .button = "Clôturer",
     .title = "Clôturer cette année\u00a0?",
     .message = "Toutes les périodes doivent être verrouillées ou clôturées.",
     .confirmLabel = "Clôturer",
     .busyLabel = "Clôture…",
     .done = "Année clôturée",
     .danger = true},
    {.status = "draft",
     .button = "Rouvrir en brouillon",
     .title = "Rouvrir cette année\u00a0?",
     .message = "L’année reviendra en brouillon.",
     .confirmLabel = "Rouvrir",
     .busyLabel = "Réouverture…",
     .done = "Année rouverte en brouillon",
     .danger = false},
};

constexpr std::string_view kOfferedPeriodStatuses[] = {"draft", "open", "locked", "closed"};

}  // namespace

std::span<const YearStatusChange> yearStatusChanges() {
  return kChanges;
}

std::span<const std::string_view> offeredPeriodStatuses() {
  return kOfferedPeriodStatuses;
}

}  // namespace vantrel
