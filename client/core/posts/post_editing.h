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
// the PIN fields. The print limit is the chosen 1, 2, 3 or null; without a choice the stored
// value stays, and a post that had none gets 1. A Direction post always gets null: the
// Direction prints without limit, and a stored 1 would limit it. `pinHash` is the hash of a
// typed PIN; with `keepCurrentPin` and a post that has a PIN, the hash stored here if any
// (a new PIN not yet sent), else no `pinHash` at all (the service keeps the one it holds);
// else null (the PIN is removed). `hasPin` says which.
// A new post gets a new UUID from `random`, which also salts the PIN hash.
//
// Hashing a PIN takes about 0.1 s; it runs only once every check has passed.
SavedPost buildSavedPost(const PostForm& form, const Json& existing, std::string_view schoolId,
                         const std::vector<SchoolRole>& roles,
                         const std::optional<ActivePostContext>& acting, RandomSource& random);

// The refusals of a save that would let a locked session reopen the Direction: once a school
// has more than one post, every post on this device can be locked and the post choice then
// lists the Direction's; without a code, one click opens it with every right.
inline constexpr const char* kDirectionCodeFirst =
    "Définissez d’abord le code d’accès de la Direction\u00a0: sans lui, tout poste verrouillé "
    "peut rouvrir la Direction.";
inline constexpr const char* kDirectionKeepsCode =
    "Un poste de la Direction doit avoir un code d’accès\u00a0: sans lui, tout poste verrouillé "
    "peut rouvrir la Direction.";

// Checks `saved` (buildSavedPost's result) against the school's other posts, `otherPosts`
// being the data of its other live `post_account` records. Applies to a new post
// (`isNew`) and to the save of a Direction post; the edit of another existing post (locking or
// archiving it, say) is never refused here. Once the save is done, if the school has two
// posts or more that are not archived and an active Direction post has no PIN (postHasPin),
// raises UserError(kDirectionKeepsCode, "direction_pin_missing") when that post is the one
// saved, else UserError(kDirectionCodeFirst, "direction_pin_missing").
void refuseWhileDirectionHasNoCode(const SavedPost& saved, bool isNew,
                                   const std::vector<Json>& otherPosts);

}  // namespace vantrel
