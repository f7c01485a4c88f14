#pragma once
// The Direction's changes to roles: the grants of a role, and new custom roles. Each builds
// the `role_permissions` record to store, after checking the rules in order; nothing is
// written here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "access/role_matrix.h"
#include "support/json.h"
#include "support/random.h"

namespace vantrel {

// A `role_permissions` record to upsert (entityId = the role's identifier).
struct RoleRecordChange {
  std::string entityId;
  Json data;
};

// The role's new grants. Raises, in order: the Direction guard's message; "Rôle introuvable."
// for a role not in `roles`; "Le rôle Direction conserve toujours l’accès complet." for the
// Direction; the reserved-keys message when `permissionKeys` holds archives.execute,
// posts.manage or payments.cancel. `existing` is the role's current record data (null when it
// has none): its other fields are kept.
RoleRecordChange roleGrantsChange(const std::optional<ActivePostContext>& acting,
                                  const std::vector<SchoolRole>& roles, std::string_view schoolId,
                                  std::string_view roleId,
                                  const std::vector<std::string>& permissionKeys,
                                  const Json& existing);

// A new custom role copying the template's allowed keys, the reserved ones left out. Raises,
// in order: the Direction guard's message; "Le nom du rôle doit contenir au moins 2
// caractères." (trimmed label); "Un rôle porte déjà ce nom." (labels compared case-
// insensitively with French rules); "Le rôle modèle est introuvable.".
RoleRecordChange customRoleChange(const std::optional<ActivePostContext>& acting,
                                  const std::vector<SchoolRole>& roles, std::string_view schoolId,
                                  std::string_view label, std::string_view templateRoleId,
                                  RandomSource& random);

}  // namespace vantrel
