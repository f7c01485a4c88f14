/*
 * Holds the fixed table of the four system roles, with the lookups and key helpers built on it.
 * Lookups scan the table linearly and return pointers into static storage, so a returned pointer
 * stays valid for the whole program. Custom role keys are recognised only by their "custom:"
 * prefix.
 */
#include "access/roles.h"

#include <array>

namespace vantrel {
namespace {

// The fields are identifier, key, label, short label and description; this order is the order
// systemRoles returns and rolesOfSchool lists.
constexpr std::array<SystemRole, 4> kSystemRoles = {{
    {"role-direction", kDirectionRoleKey, "Direction", "Direction",
     "Accès complet à l’établissement"},
    {"role-administration", kAdministrationRoleKey, "Secrétariat", "Secrétariat",
     "Élèves, classes, enseignants et dossiers scolaires"},
    {"role-accounting", kAccountingRoleKey, "Comptabilité", "Compta",
     "Scolarité, reçus et rapports financiers"},
    {"role-grades", kGradesRoleKey, "Saisie des notes", "Notes", "Saisie des notes et bulletins"},
}};

}  // namespace

std::span<const SystemRole> systemRoles() {
  return kSystemRoles;
}

const SystemRole* systemRoleByKey(std::string_view key) {
  for (const auto& role : kSystemRoles) {
    if (role.key == key) return &role;
  }
  return nullptr;
}

const SystemRole* systemRoleById(std::string_view id) {
  for (const auto& role : kSystemRoles) {
    if (role.id == id) return &role;
  }
  return nullptr;
}

bool isSystemRoleKey(std::string_view key) {
  return systemRoleByKey(key) != nullptr;
}

// Only the prefix is checked, so neither the school part nor the identifier part is verified.
bool isCustomRoleKey(std::string_view key) {
  return key.starts_with(kCustomRoleKeyPrefix);
}

bool isValidRoleKey(std::string_view key) {
  return isSystemRoleKey(key) || isCustomRoleKey(key);
}

// For example, ("school-1", "r-surv") gives "custom:school-1:r-surv".
std::string customRoleKey(std::string_view schoolId, std::string_view roleId) {
  std::string key(kCustomRoleKeyPrefix);
  key.append(schoolId).append(":").append(roleId);
  return key;
}

std::string_view roleDescription(std::string_view roleKey) {
  // The system lookup comes before the prefix test, and a key that is neither gives an empty view.
  if (const SystemRole* role = systemRoleByKey(roleKey)) return role->description;
  return isCustomRoleKey(roleKey) ? kCustomRoleDescription : std::string_view();
}

}  // namespace vantrel
