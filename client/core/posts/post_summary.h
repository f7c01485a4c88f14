#pragma once
// What the screens show of a workstation post (`post_account` record): its label and holder,
// its role, whether a PIN protects it, its devices and sections. Built from the school's
// records, or from the service's `posts` list before the school is open.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/role_matrix.h"
#include "records/read_view.h"
#include "records/record_set.h"
#include "support/json.h"

namespace vantrel {

inline constexpr std::string_view kPostRecordType = "post_account";

inline constexpr std::string_view kPostActive = "active";
inline constexpr std::string_view kPostLocked = "locked";
inline constexpr std::string_view kPostArchived = "archived";

struct PostSummary {
  std::string id;
  std::string label;  // the post's own label, else its role's label
  std::optional<std::string> holderName;
  std::optional<int> receiptPrintLimit;  // prints allowed per receipt; nullopt: unlimited
  std::string roleId;
  std::string roleKey;
  std::string roleLabel;
  std::string status;  // kPostActive, kPostLocked or kPostArchived
  bool hasPin = false;
  int assignedDeviceCount = 0;
  std::vector<std::string> sectionIds;     // empty: all sections
  std::vector<std::string> sectionLabels;  // names of those sections that are known
  int64_t version = 0;

  bool operator==(const PostSummary&) const = default;
};

// The screen form: {id, label, holder_name, receipt_print_limit, role_id, role_key,
// role_label, status, has_pin, assigned_device_count, section_ids, section_labels, version},
// with has_pin as 1 or 0 and null for no holder or an unlimited print count.
Json toJson(const PostSummary& post);

// Whether the post whose record data is `data` is protected by a PIN. The service keeps PIN
// hashes to itself and sends `hasPin` (true or false) in their place; a local edit not yet
// synchronised still carries the new `pinHash` it will send.
bool postHasPin(const Json& data);

// A stored status as the rules read it: "active", "locked" or "archived" (surrounding blanks
// ignored); anything else reads as "active".
std::string_view readPostStatus(std::string_view stored);

// The prints allowed per receipt for a post whose data (record data, or a service list item)
// is `data` and whose role key is `roleKey`. `receiptPrintLimit` (else `receipt_print_limit`)
// null means unlimited; absent means 1, except for a Direction post where it means unlimited.
// A value other than 1, 2 or 3 (as a number or a numeric text) reads as absent.
std::optional<int> readReceiptPrintLimit(const Json& data, std::string_view roleKey);

// The summaries of the school's live `post_account` records, in record order; with
// `activeOnly`, only those whose status reads "active". Roles come from rolesOfSchool, found
// by the post's `roleId`, else by its `roleKey`; a post whose role is not found, or whose
// stored role key is not a valid role key, is left out. Section labels are the names of the
// school's live grading profiles (archived ones included: the post is still limited to them),
// "Section <n>" for one without a name (n: its 1-based place among them); identifiers of
// unknown sections are kept without a label. A Direction post has no sections.
std::vector<PostSummary> postSummaries(const ReadView& view, std::string_view schoolId,
                                       bool activeOnly);
std::vector<PostSummary> postSummaries(const RecordSet& records, std::string_view schoolId,
                                       bool activeOnly);

// One item of the service's `posts` list, or nullopt when its `role_key` is not a valid role
// key. A missing `label` reads as `role_label`, a missing `role_label` (or `role_id`) as the
// system role's; camelCase spellings are accepted too.
std::optional<PostSummary> postSummaryFromService(const Json& item);
// Every item of the list that postSummaryFromService accepts, in list order; [] when `posts`
// is not a list.
std::vector<PostSummary> postSummariesFromService(const Json& posts);

// The posts the post choice screen lists: only active ones, the Direction first, then the
// secretariat, the accounting office, grade entry and custom roles, each group by label in
// French collation (equal labels keep their order).
std::vector<PostSummary> orderForPostChoice(std::vector<PostSummary> posts);

// A section a post may be limited to: a live grading profile of the school.
struct SectionChoice {
  std::string id;
  std::string name;  // its name, else "Section <n>" (n: its place among them)
};

// The school's sections in record order: what the post dialog offers.
std::vector<SectionChoice> sectionChoices(const RecordSet& records, std::string_view schoolId);

// The post card's scope line: "Toutes les sections de l’établissement" for a post not
// limited to sections (a Direction post never is), else "Accès limité à : " and the section
// names joined by " · ".
std::string postScopeText(const PostSummary& post);

}  // namespace vantrel
