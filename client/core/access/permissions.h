#pragma once
// The permission catalog: every key a role may be granted, in the order the access matrix
// shows them, with their French labels; the keys reserved to the Direction; and the grants
// each system role has when its school never changed them.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr std::string_view kArchivesExecute = "archives.execute";
inline constexpr std::string_view kPostsManage = "posts.manage";
inline constexpr std::string_view kPaymentsCancel = "payments.cancel";
inline constexpr std::string_view kExpensesWrite = "expenses.write";

// Every permission key, grouped by domain, in display order.
std::span<const std::string_view> permissionCatalog();
bool isCatalogPermission(std::string_view key);

// The permission's own French label, else the label made from its key (labelFromKey).
std::string permissionLabel(std::string_view key);
// The part of a key before its first "." ("holiday.sessions.manage" → "holiday"); the whole
// key when it has none.
std::string_view permissionDomain(std::string_view key);
// The domain's own French label, else the label made from the domain.
std::string domainLabel(std::string_view domain);
// Whether the permission, or the domain, has a French label of its own. Every key and domain
// of the catalog has one; the label made from the key is for keys that come from elsewhere
// (a role saved by a newer version of the program).
bool hasOwnPermissionLabel(std::string_view key);
bool hasOwnDomainLabel(std::string_view domain);
// The label shown for a key or domain that has none of its own: each run of ".", "_" or
// "-" becomes one blank, the result is trimmed and its first letter upper-cased with French
// rules ("attendance.read" → "Attendance read").
std::string labelFromKey(std::string_view key);

// archives.execute, posts.manage and payments.cancel: removed from the grants of every role
// but the Direction when the matrix is read, and never saved for another role.
std::span<const std::string_view> reservedPermissions();
bool isReservedPermission(std::string_view key);

// What a role is granted while its school has no `role_permissions` record for it: the
// whole catalog for the Direction, a fixed list for the other system roles, nothing for a
// custom or unknown key. Catalog order.
std::vector<std::string> defaultGrants(std::string_view roleKey);
// What a post works with when its role's grants come out empty: the default grants, except
// that the accounting list also holds expenses.write. Catalog order.
std::vector<std::string> builtInPermissions(std::string_view roleKey);

}  // namespace vantrel
