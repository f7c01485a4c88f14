#pragma once
// The action catalog: every button a declared screen may offer, with its label, icon, tone,
// what pressing it does and the permissions a post needs to be offered it. Screens name
// actions by identifier (dotted lower-case keys such as "class.create"); an identifier that is
// not in the catalog is neither offered nor allowed.
//
// The catalog is built once and never changes; every function here may be called from any
// thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace vantrel {

enum class ActionTone { kPrimary, kSecondary, kDanger };

// What pressing the button does, for the screen that handles it.
enum class ActionEffect { kNavigation, kModal, kCommand, kConfirmation, kExport, kPrint };

// How the work behind an action or a screen stands to the service, to the audit trail and to
// the outbox. Descriptive: carried for the screens and the documentation, no generic code acts
// on it. Queuing, auditing and synchronisation happen in the use cases themselves.
enum class OfflineMode { kLocal, kQueued, kOnlineRequired };
enum class AuditMode { kRequired, kNone };
enum class SyncMode { kOutbox, kNone };

// The names the interface reads: "primary", "confirmation", "online-required", "outbox" …
std::string_view wireName(ActionTone tone);
std::string_view wireName(ActionEffect effect);
std::string_view wireName(OfflineMode mode);
std::string_view wireName(AuditMode mode);
std::string_view wireName(SyncMode mode);

struct ActionDefinition {
  std::string actionId;                  // "class.create"
  std::string label;                     // the button's text
  std::optional<std::string> busyLabel;  // shown while it runs (the export actions only)
  // The button's accessible name: its own where it has one, else its label, which is what a
  // button without one is announced by.
  std::string ariaLabel;
  std::string icon;  // one of the shell's icon names
  ActionTone tone = ActionTone::kSecondary;
  ActionEffect effect = ActionEffect::kNavigation;
  // All are needed to be offered the action; empty: always offered.
  std::vector<std::string> permissions;
  OfflineMode offline = OfflineMode::kLocal;
  AuditMode audit = AuditMode::kNone;
  SyncMode sync = SyncMode::kNone;
  std::optional<std::string> to;  // fixed navigation target, for the few actions that have one
};

// Every action, grouped by the entity it acts on (classes, subjects, courses, teachers,
// students, years), in the order the screens present them.
const std::vector<ActionDefinition>& actionCatalog();

bool isKnownAction(std::string_view actionId);
// The action's definition, or null when the identifier is not in the catalog. The pointer
// stays valid for the whole run.
const ActionDefinition* getAction(std::string_view actionId);

// Whether a post holding `permissions` (its effective permissions, effective_permissions.h)
// is offered the action: the action exists and every one of its permissions is in the list.
// An unknown action is never allowed.
//
// The archive actions need archives.execute, which only the Direction's effective permissions
// can hold: the matrix strips it from every other role, so no other post is offered them.
bool isActionAllowed(std::string_view actionId, const std::vector<std::string>& permissions);

// {actionId, label, busyLabel?, ariaLabel, icon, tone, effect, permissions, offline, audit,
// sync, to?}: the fields in "?" are left out when the action has none.
Json toJson(const ActionDefinition& action);

}  // namespace vantrel
