/*
 * Turns the posts screen's form into `post_account` data and checks a save against the
 * Direction-code rule. buildSavedPost runs its refusals first and hashes any PIN only after them.
 * It then copies the existing data and rewrites each field through `overwrite`, so fields it does
 * not set survive and older snake_case spellings of the fields it does set are dropped.
 * refuseWhileDirectionHasNoCode takes that result, along with the school's other posts, as a
 * second step.
 */
#include "posts/post_editing.h"

#include <algorithm>

#include "access/guards.h"
#include "access/permissions.h"
#include "access/pin_hash.h"
#include "access/post_scope.h"
#include "access/roles.h"
#include "posts/post_summary.h"
#include "records/accessors.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// Every rule failure goes through here. The code defaults to invalid_post, and the role lookup
// passes not_found.
[[noreturn]] void refuse(const char* message, std::string_view code = kInvalidPostCode) {
  throw UserError(message, std::string(code));
}

// Trims each entry, drops blanks and keeps the first of repeated identifiers: [" a", "a", "", "b"]
// gives ["a", "b"].
std::vector<std::string> cleanSectionIds(const std::vector<std::string>& sectionIds) {
  std::vector<std::string> clean;
  for (const std::string& raw : sectionIds) {
    std::string id = trimmed(raw);
    if (!id.empty() && std::find(clean.begin(), clean.end(), id) == clean.end()) {
      clean.push_back(std::move(id));
    }
  }
  return clean;
}

// Writes the field under its camelCase key and drops an older snake_case spelling, which
// readers would otherwise still find behind a null ("pin_hash" behind "pinHash": null would
// keep a removed PIN).
void overwrite(Json& data, std::string_view key, Json value) {
  // For a key with no capital letter, such as "id", the snake spelling equals the key and nothing
  // is erased.
  const std::string snake = snakeCase(key);
  if (snake != key) data.erase(snake);
  data[std::string(key)] = std::move(value);
}

// Order of cases: a Direction role always stores null; a valid choice stores its number, or null
// for unlimited; otherwise any stored value stays, null included; otherwise 1. A chosen 5 with a
// stored 2 keeps 2.
Json printLimitToStore(const PostForm& form, const Json& existing, const SchoolRole& role) {
  if (role.key == kDirectionRoleKey) return nullptr;
  const std::optional<int> chosen = form.receiptPrintLimit;
  const bool validChoice = !chosen || (*chosen >= 1 && *chosen <= 3);
  if (form.receiptPrintLimitChosen && validChoice) return chosen ? Json(*chosen) : Json();
  if (const Json* stored = storedValue(existing, "receiptPrintLimit")) return *stored;
  return 1;
}

}  // namespace

SavedPost buildSavedPost(const PostForm& form, const Json& existing, std::string_view schoolId,
                         const std::vector<SchoolRole>& roles,
                         const std::optional<ActivePostContext>& acting, RandomSource& random) {
  requirePermission(acting, kPostsManage);

  const std::string holderName = trimmed(form.holderName);
  if (characterCount(holderName) < 2) refuse("Le titulaire du poste est obligatoire.");

  const bool pinTyped = !form.pin.empty();
  if (pinTyped && !isValidPin(form.pin)) refuse("Le code doit contenir entre 4 et 8 chiffres.");

  const std::string_view status = readPostStatus(form.status);
  if (status == kPostArchived) requirePermission(acting, kArchivesExecute);

  const std::string label = trimmed(form.label);
  if (characterCount(label) < 2) refuse("Le nom du poste est obligatoire.");

  const SchoolRole* role = findRoleById(roles, form.roleId);
  if (!role) refuse("Rôle introuvable.", "not_found");

  // A null or non-object `existing`, as for a new post, starts from an empty object so that fields
  // can be written into it.
  const Json current = existing.is_object() ? existing : Json::object();
  // The service keeps PIN hashes to itself: a post it sent carries `hasPin` only, and an
  // upsert without `pinHash` keeps the hash it holds. A hash still stored here is a new PIN
  // of this device not yet synchronised, and is sent again.
  std::optional<Json> pinHash = Json(nullptr);
  // pinHash has three states. A JSON null removes the PIN, and it is the default when no PIN is
  // typed and keepCurrentPin is off. A string sets the PIN. An empty optional leaves `pinHash` out
  // of the data altogether.
  if (pinTyped) {
    pinHash = hashPin(form.pin, random);
  } else if (form.keepCurrentPin && postHasPin(current)) {
    const Json* stored = storedValue(current, "pinHash");
    if (stored && stored->is_string() && !stored->get<std::string>().empty()) {
      pinHash = *stored;
    } else {
      // The PIN is known here only through `hasPin`, so the field is left out and the service
      // keeps the hash it holds.
      pinHash.reset();
    }
  }

  SavedPost saved;
  saved.entityId = form.id.empty() ? newUuid(random) : form.id;
  saved.data = current;
  Json& data = saved.data;
  overwrite(data, "id", saved.entityId);
  overwrite(data, "schoolId", std::string(schoolId));
  overwrite(data, "label", label);
  // Never empty here: the holder rule above requires two characters.
  overwrite(data, "holderName", holderName);
  overwrite(data, "receiptPrintLimit", printLimitToStore(form, current, *role));
  overwrite(data, "roleId", role->id);
  overwrite(data, "roleKey", role->key);
  overwrite(data, "status", std::string(status));
  overwrite(data, "sectionIds",
            role->key == kDirectionRoleKey ? std::vector<std::string>()
                                           : cleanSectionIds(form.sectionIds));
  if (pinHash) {
    overwrite(data, "pinHash", *pinHash);
  } else {
    data.erase("pinHash");
    data.erase("pin_hash");
  }
  // A hash left out still means the post has a PIN; only an explicit null gives false.
  overwrite(data, "hasPin", !pinHash || !pinHash->is_null());
  return saved;
}

void refuseWhileDirectionHasNoCode(const SavedPost& saved, bool isNew,
                                   const std::vector<Json>& otherPosts) {
  // An existing post that is not a Direction post returns at once, so locking or archiving it is
  // never refused here.
  if (!isNew && !isDirectionPost(saved.data)) return;
  std::vector<const Json*> after{&saved.data};
  for (const Json& post : otherPosts) after.push_back(&post);
  // The saved post comes first in `after`, so if it is the Direction post lacking a code it is
  // reported before any other. Three posts with one archived count 2, and the check goes on.
  const auto count = std::count_if(after.begin(), after.end(), [](const Json* post) {
    return readPostStatus(fieldText(*post, {"status"})) != kPostArchived;
  });
  if (count < 2) return;
  for (const Json* post : after) {
    if (!isDirectionPost(*post) || postHasPin(*post)) continue;
    if (readPostStatus(fieldText(*post, {"status"})) != kPostActive) continue;
    if (post == &saved.data) refuse(kDirectionKeepsCode, "direction_pin_missing");
    refuse(kDirectionCodeFirst, "direction_pin_missing");
  }
}

}  // namespace vantrel
