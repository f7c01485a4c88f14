#pragma once
// The roles a workstation post can hold: four system roles shared by every school, and the
// custom roles the Direction of one school defines (they exist only through their
// `role_permissions` record, see role_matrix.h).

#include <span>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kDirectionRoleKey = "direction";
inline constexpr std::string_view kAdministrationRoleKey = "administration";
inline constexpr std::string_view kAccountingRoleKey = "accounting";
inline constexpr std::string_view kGradesRoleKey = "grades";

// Every custom role key begins with this.
inline constexpr std::string_view kCustomRoleKeyPrefix = "custom:";
// What the post screen says of a post holding a custom role.
inline constexpr std::string_view kCustomRoleDescription =
    "Accès personnalisé défini par la Direction";

struct SystemRole {
  std::string_view id;           // "role-direction"
  std::string_view key;          // "direction"
  std::string_view label;        // "Direction"
  std::string_view shortLabel;   // "Compta"
  std::string_view description;  // shown on the post screen
};

// Direction, Secrétariat, Comptabilité, Saisie des notes, in that order.
std::span<const SystemRole> systemRoles();
// The system role with that key (or that identifier), or null.
const SystemRole* systemRoleByKey(std::string_view key);
const SystemRole* systemRoleById(std::string_view id);

bool isSystemRoleKey(std::string_view key);
bool isCustomRoleKey(std::string_view key);
// One of the four system keys, or a key beginning with "custom:". Posts and service post
// lists carrying any other key are ignored.
bool isValidRoleKey(std::string_view key);

// "custom:" + school identifier + ":" + the role's identifier (a random UUID).
std::string customRoleKey(std::string_view schoolId, std::string_view roleId);

// The post screen's description of a role: the system role's own text, the custom role
// text for a custom key, "" for an invalid key.
std::string_view roleDescription(std::string_view roleKey);

}  // namespace vantrel
