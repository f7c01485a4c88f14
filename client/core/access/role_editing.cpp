/*
 * Builds role_permissions record data for two Direction actions: replacing a role's grants and
 * creating a custom role from a template. Each first calls requireDirection, then checks its rules
 * in order and throws UserError with a French message and a code on the first failure.
 * roleRecordData stamps identity and status over the object it is given.
 */
#include "access/role_editing.h"

#include <algorithm>

#include "access/guards.h"
#include "access/permissions.h"
#include "access/roles.h"
#include "support/french_text.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {

namespace {

// Keeps the first occurrence of each key in its original order: [a, b, a] gives [a, b].
std::vector<std::string> withoutDuplicates(const std::vector<std::string>& keys) {
  std::vector<std::string> unique;
  for (const std::string& key : keys) {
    if (std::find(unique.begin(), unique.end(), key) == unique.end()) unique.push_back(key);
  }
  return unique;
}

Json roleRecordData(Json data, std::string_view schoolId, const SchoolRole& role,
                    std::vector<std::string> keys) {
  // Non-object data, such as null for a role with no record yet, is replaced so the fields below
  // can be set.
  if (!data.is_object()) data = Json::object();
  data["id"] = role.id;
  data["schoolId"] = schoolId;
  data["roleId"] = role.id;
  data["roleKey"] = role.key;
  data["roleLabel"] = role.label;
  data["isCustom"] = !role.isSystem;
  // Status is forced to active on every write, whatever the existing record held.
  data["status"] = "active";
  data["permissionKeys"] = std::move(keys);
  return data;
}

}  // namespace

RoleRecordChange roleGrantsChange(const std::optional<ActivePostContext>& acting,
                                  const std::vector<SchoolRole>& roles, std::string_view schoolId,
                                  std::string_view roleId,
                                  const std::vector<std::string>& permissionKeys,
                                  const Json& existing) {
  requireDirection(acting);
  const SchoolRole* role = findRoleById(roles, roleId);
  if (!role) throw UserError("Rôle introuvable.", "role_not_found");
  // The check uses the key, so any role carrying the Direction key is refused whatever its id.
  if (role->key == kDirectionRoleKey) {
    throw UserError("Le rôle Direction conserve toujours l’accès complet.", "invalid_role");
  }
  // A single reserved key rejects the whole request, whereas customRoleChange silently leaves
  // reserved keys out.
  if (std::any_of(permissionKeys.begin(), permissionKeys.end(),
                  [](const std::string& key) { return isReservedPermission(key); })) {
    throw UserError(
        "L’archivage, la gestion des rôles et l’annulation des paiements restent réservés à la "
        "Direction.",
        "reserved_permission");
  }
  return {role->id, roleRecordData(existing, schoolId, *role, withoutDuplicates(permissionKeys))};
}

RoleRecordChange customRoleChange(const std::optional<ActivePostContext>& acting,
                                  const std::vector<SchoolRole>& roles, std::string_view schoolId,
                                  std::string_view label, std::string_view templateRoleId,
                                  RandomSource& random) {
  requireDirection(acting);
  const std::string name = trimmed(label);
  if (characterCount(name) < 2) {
    throw UserError("Le nom du rôle doit contenir au moins 2 caractères.", "invalid_role");
  }
  if (std::any_of(roles.begin(), roles.end(), [&](const SchoolRole& role) {
        // Both labels are trimmed before comparing, so a stored label with a leading space still
        // clashes.
        return equalsIgnoringCaseFrench(trimmed(role.label), name);
      })) {
    throw UserError("Un rôle porte déjà ce nom.", "duplicate_role");
  }
  const SchoolRole* model = findRoleById(roles, templateRoleId);
  if (!model) throw UserError("Le rôle modèle est introuvable.", "role_not_found");

  SchoolRole role;
  role.id = newUuid(random);
  // The key is derived from the school and the fresh id, so it can only be set after the id.
  role.key = customRoleKey(schoolId, role.id);
  role.label = name;
  role.isSystem = false;
  std::vector<std::string> keys;
  for (const std::string& key : model->permissions) {
    if (!isReservedPermission(key)) keys.push_back(key);
  }
  Json data = roleRecordData(Json::object(), schoolId, role, withoutDuplicates(keys));
  // Set after roleRecordData, which starts from an empty object here, so the template link is the
  // only extra field.
  data["templateRoleId"] = model->id;
  return {role.id, std::move(data)};
}

}  // namespace vantrel
