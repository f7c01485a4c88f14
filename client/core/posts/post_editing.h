#pragma once
// Saving a workstation post from the posts screen: the checks, in the order the screen
// reports them, and the record data that results. Pure: the caller upserts the data as a
// `post_account` record and reloads the lists.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "access/role_matrix.h"
#include "support/json.h"
#include "support/random.h"

namespace vantrel {

// The code of the UserError raised for a form the rules refuse.
inline constexpr std::string_view kInvalidPostCode = "invalid_post";

// What the edit dialog sends.
struct PostForm {
  std::string id;  // empty for a new post
  std::string label;
  std::string holderName;
  // The choice of "Impressions par reçu": 1, 2, 3, or nullopt for "Illimité". Only read when
  // `receiptPrintLimitChosen`; a number other than 1, 2 or 3 counts as no choice.
  std::optional<int> receiptPrintLimit;
  bool receiptPrintLimitChosen = true;
  std::string roleId;
  std::string status = "active";  // "active", "locked" or "archived"; anything else is active
  std::vector<std::string> sectionIds;
  std::string pin;              // as typed; empty when none was typed
  bool keepCurrentPin = false;  // "Conserver le code actuel"
};

struct SavedPost {
  std::string entityId;
  Json data;  // the whole `post_account` data to upsert
};

// Checks the form and builds the data of the saved post. `existing` is the post's current
// data (null or {} for a new post); `roles` are the school's roles (rolesOfSchool); `acting`
// is the active post. Raises UserError for the first rule that fails:
//   0. the acting post must hold posts.manage (the save sets the role, the Direction
//      included, the PIN and the sections) — the guard's message;
//   1. holder name of at least 2 characters once trimmed: "Le titulaire du poste est
//      obligatoire.";
//   2. a typed PIN of 4 to 8 digits: "Le code doit contenir entre 4 et 8 chiffres.";
//   3. status "archived" needs archives.execute — the guard's message;
//   4. label of at least 2 characters once trimmed: "Le nom du poste est obligatoire.";
//   5. the role among `roles` by identifier: "Rôle introuvable.".
// Characters are Unicode code points. No message ever holds the PIN.
//
// The data is `existing` with these fields overwritten: `id`, `schoolId`, `label` and
// `holderName` (trimmed), `receiptPrintLimit`, `roleId`, `roleKey`, `status`, `sectionIds`
// (blank entries dropped, duplicates removed, order kept; empty for a Direction post) and
// `pinHash`. The print limit is the chosen 1, 2, 3 or null; without a choice the stored
// value stays, and a post that had none gets 1. A Direction post always gets null: the
// Direction prints without limit, and a stored 1 would limit it. `pinHash` is the hash of a
// typed PIN; else the stored hash when `keepCurrentPin`; else null (the PIN is removed).
// A new post gets a new UUID from `random`, which also salts the PIN hash.
//
// Hashing a PIN takes about 0.1 s; it runs only once every check has passed.
SavedPost buildSavedPost(const PostForm& form, const Json& existing, std::string_view schoolId,
                         const std::vector<SchoolRole>& roles,
                         const std::optional<ActivePostContext>& acting, RandomSource& random);

}  // namespace vantrel
