/*
 * Builds the post summaries that screens list, from two sources. Local `post_account` records are
 * resolved against the school's roles and named through its grading-profile sections. The
 * service's JSON items carry role and section labels themselves. Both paths read status and print
 * limit through readPostStatus and readReceiptPrintLimit. orderForPostChoice then filters and
 * sorts summaries for the post choice, and toJson and postScopeText render a single summary.
 */
#include "posts/post_summary.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "access/roles.h"
#include "records/accessors.h"
#include "support/french_text.h"
#include "support/text.h"

namespace vantrel {
namespace {

constexpr std::string_view kGradingProfileType = "grading_profile";

// 1, 2 or 3 from a number or a numeric text; nullopt for anything else.
std::optional<int> printCount(const Json& value) {
  // NAN fails every equality test, so any value other than exactly 1, 2 or 3 ends as nullopt: 2.0
  // gives 2, while 2.5 and 4 give nullopt. The text " 3 " gives 3 once trimmed.
  double number = NAN;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    const std::string text = trimmed(value.get<std::string>());
    if (text == "1" || text == "2" || text == "3") number = text[0] - '0';
  }
  if (number == 1 || number == 2 || number == 3) return static_cast<int>(number);
  return std::nullopt;
}

// Keeps the first occurrence of each value, in order: ["a", "b", "a"] gives ["a", "b"].
std::vector<std::string> deduplicated(std::vector<std::string> values) {
  std::vector<std::string> unique;
  for (auto& value : values) {
    if (std::find(unique.begin(), unique.end(), value) == unique.end()) {
      unique.push_back(std::move(value));
    }
  }
  return unique;
}

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The key's position in systemRoles() sets the order of the post choice. Any key outside the
// system roles ranks after all of them.
int roleRank(std::string_view roleKey) {
  const auto roles = systemRoles();
  for (size_t i = 0; i < roles.size(); ++i) {
    if (roles[i].key == roleKey) return static_cast<int>(i);
  }
  return static_cast<int>(roles.size());
}

// The post's `roleId` names its role; its `roleKey` is a copy, used when the identifier is
// missing.
const SchoolRole* findRole(const std::vector<SchoolRole>& roles, std::string_view roleId,
                           std::string_view roleKey) {
  // A non-empty identifier that matches no role still falls back to matching by key, and the first
  // role with that key wins.
  if (!roleId.empty()) {
    for (const SchoolRole& role : roles) {
      if (role.id == roleId) return &role;
    }
  }
  if (!roleKey.empty()) {
    for (const SchoolRole& role : roles) {
      if (role.key == roleKey) return &role;
    }
  }
  return nullptr;
}

// The school's live sections in record order, "Section <n>" for one without a name.
std::vector<SectionChoice> sectionChoicesOf(const std::vector<RecordPtr>& profiles,
                                            std::string_view schoolId) {
  // Tombstones and other schools' profiles are skipped before numbering, so the number counts only
  // live sections of this school: an unnamed third such section is "Section 3".
  std::vector<SectionChoice> sections;
  for (const RecordPtr& profile : profiles) {
    if (profile->isTombstone() || profile->schoolId() != schoolId) continue;
    std::string name = fieldText(profile->parsedData(), {"name"});
    if (name.empty()) name = "Section " + std::to_string(sections.size() + 1);
    sections.push_back({std::string(profile->entityId()), std::move(name)});
  }
  return sections;
}

// Section names by grading profile identifier.
using SectionNames = std::unordered_map<std::string, std::string>;

SectionNames sectionNames(const std::vector<RecordPtr>& profiles, std::string_view schoolId) {
  SectionNames names;
  for (SectionChoice& section : sectionChoicesOf(profiles, schoolId)) {
    names.emplace(std::move(section.id), std::move(section.name));
  }
  return names;
}

std::optional<PostSummary> summaryOfRecord(const Record& record,
                                           const std::vector<SchoolRole>& roles,
                                           const SectionNames& sections) {
  const Json data = record.parsedData();
  const std::string storedKey = fieldText(data, {"roleKey"});
  // A post whose stored role key is present but invalid is left out of the list, and so is one
  // whose role cannot be found.
  if (!storedKey.empty() && !isValidRoleKey(storedKey)) return std::nullopt;
  const SchoolRole* role = findRole(roles, fieldText(data, {"roleId"}), storedKey);
  if (!role) return std::nullopt;

  PostSummary post;
  post.id = std::string(record.entityId());
  post.label = fieldText(data, {"label"});
  if (post.label.empty()) post.label = role->label;
  post.holderName = nonEmpty(fieldText(data, {"holderName"}));
  post.receiptPrintLimit = readReceiptPrintLimit(data, role->key);
  post.roleId = role->id;
  post.roleKey = role->key;
  post.roleLabel = role->label;
  post.status = std::string(readPostStatus(fieldText(data, {"status"})));
  post.hasPin = postHasPin(data);
  // Counts distinct device identifiers, so a device listed twice counts once.
  post.assignedDeviceCount =
      static_cast<int>(deduplicated(fieldList(data, {"assignedDeviceIds"})).size());
  // A Direction post always shows no sections, whatever its data holds.
  if (role->key != kDirectionRoleKey) {
    post.sectionIds = deduplicated(fieldList(data, {"sectionIds"}));
  }
  // Only sections with a known name get a label, so sectionLabels can be shorter than sectionIds
  // when a profile is a tombstone or belongs to another school.
  for (const std::string& id : post.sectionIds) {
    auto name = sections.find(id);
    if (name != sections.end()) post.sectionLabels.push_back(name->second);
  }
  post.version = record.version();
  return post;
}

std::vector<PostSummary> summariesOf(const std::vector<RecordPtr>& posts,
                                     const std::vector<RecordPtr>& profiles,
                                     const std::vector<SchoolRole>& roles,
                                     std::string_view schoolId, bool activeOnly) {
  const SectionNames sections = sectionNames(profiles, schoolId);
  std::vector<PostSummary> summaries;
  for (const RecordPtr& record : posts) {
    if (record->isTombstone() || record->schoolId() != schoolId) continue;
    auto post = summaryOfRecord(*record, roles, sections);
    // activeOnly drops locked and archived posts. Records the summary rejects are dropped in
    // either mode.
    if (!post || (activeOnly && post->status != kPostActive)) continue;
    summaries.push_back(std::move(*post));
  }
  return summaries;
}

int64_t wholeNumber(const Json& item, std::string_view key) {
  const double number = fieldNumber(item, {key});
  // Any value not above zero gives 0, and a fraction is cut off: 2.7 gives 2.
  return number > 0 ? static_cast<int64_t>(number) : 0;
}

}  // namespace

Json toJson(const PostSummary& post) {
  // The keys are snake_case. A missing holder and an unlimited print limit become null, and
  // has_pin is 1 or 0.
  return {{"id", post.id},
          {"label", post.label},
          {"holder_name", post.holderName ? Json(*post.holderName) : Json()},
          {"receipt_print_limit", post.receiptPrintLimit ? Json(*post.receiptPrintLimit) : Json()},
          {"role_id", post.roleId},
          {"role_key", post.roleKey},
          {"role_label", post.roleLabel},
          {"status", post.status},
          {"has_pin", post.hasPin ? 1 : 0},
          {"assigned_device_count", post.assignedDeviceCount},
          {"section_ids", post.sectionIds},
          {"section_labels", post.sectionLabels},
          {"version", post.version}};
}

bool postHasPin(const Json& data) {
  // A non-empty hash settles it. Otherwise only a boolean true `hasPin` counts, so the string
  // "true" or the number 1 gives false.
  if (!fieldText(data, {"pinHash"}).empty()) return true;
  const auto flag = dataValue(data, {"hasPin"});
  return flag && flag->is_boolean() && flag->get<bool>();
}

std::string_view readPostStatus(std::string_view stored) {
  // Surrounding spaces are ignored, and an unknown or empty status reads as active.
  const std::string status = trimmed(stored);
  if (status == kPostLocked) return kPostLocked;
  if (status == kPostArchived) return kPostArchived;
  return kPostActive;
}

std::optional<int> readReceiptPrintLimit(const Json& data, std::string_view roleKey) {
  // An explicit null means unlimited, and a valid 1, 2 or 3 is returned as it is. A missing or
  // invalid value gives the role's default: unlimited for the Direction, 1 for the others. A
  // stored 4 on a non-Direction post gives 1.
  const Json* stored = storedValue(data, "receiptPrintLimit");
  if (stored && stored->is_null()) return std::nullopt;
  if (stored) {
    if (auto count = printCount(*stored)) return count;
  }
  if (roleKey == kDirectionRoleKey) return std::nullopt;
  return 1;
}

std::vector<PostSummary> postSummaries(const ReadView& view, std::string_view schoolId,
                                       bool activeOnly) {
  return summariesOf(view.records(kPostRecordType), view.records(kGradingProfileType),
                     rolesOfSchool(view, schoolId), schoolId, activeOnly);
}

std::vector<PostSummary> postSummaries(const RecordSet& records, std::string_view schoolId,
                                       bool activeOnly) {
  return summariesOf(records.ofType(kPostRecordType), records.ofType(kGradingProfileType),
                     rolesOfSchool(records, schoolId), schoolId, activeOnly);
}

std::optional<PostSummary> postSummaryFromService(const Json& item) {
  // An item with a missing or invalid role key is skipped. When systemRoleByKey finds no role,
  // roleId and roleLabel stay as the item gives them, possibly empty.
  const std::string roleKey = fieldText(item, {"roleKey"});
  if (!isValidRoleKey(roleKey)) return std::nullopt;
  const SystemRole* system = systemRoleByKey(roleKey);

  PostSummary post;
  post.id = fieldText(item, {"id"});
  post.roleKey = roleKey;
  post.roleId = fieldText(item, {"roleId"});
  if (post.roleId.empty() && system) post.roleId = std::string(system->id);
  post.roleLabel = fieldText(item, {"roleLabel"});
  if (post.roleLabel.empty() && system) post.roleLabel = std::string(system->label);
  post.label = fieldText(item, {"label"});
  if (post.label.empty()) post.label = post.roleLabel;
  post.holderName = nonEmpty(fieldText(item, {"holderName"}));
  post.receiptPrintLimit = readReceiptPrintLimit(item, roleKey);
  post.status = std::string(readPostStatus(fieldText(item, {"status"})));
  // Unlike postHasPin, this path reads hasPin as a number, any nonzero value meaning a PIN.
  post.hasPin = fieldNumber(item, {"hasPin"}) != 0;
  post.assignedDeviceCount = static_cast<int>(wholeNumber(item, "assignedDeviceCount"));
  if (roleKey != kDirectionRoleKey) {
    // Section identifiers and labels are taken as the item sends them, without removing
    // duplicates.
    post.sectionIds = fieldList(item, {"sectionIds"});
    post.sectionLabels = fieldList(item, {"sectionLabels"});
  }
  post.version = wholeNumber(item, "version");
  return post;
}

std::vector<PostSummary> postSummariesFromService(const Json& posts) {
  std::vector<PostSummary> summaries;
  if (!posts.is_array()) return summaries;
  for (const Json& item : posts) {
    if (auto post = postSummaryFromService(item)) summaries.push_back(std::move(*post));
  }
  return summaries;
}

std::vector<PostSummary> orderForPostChoice(std::vector<PostSummary> posts) {
  // Only active posts are offered. The stable sort orders them by system-role rank, then by label
  // in French order, and equal labels keep their input order.
  std::erase_if(posts, [](const PostSummary& post) { return post.status != kPostActive; });
  std::stable_sort(posts.begin(), posts.end(), [](const PostSummary& a, const PostSummary& b) {
    const int rankA = roleRank(a.roleKey), rankB = roleRank(b.roleKey);
    if (rankA != rankB) return rankA < rankB;
    return compareFrench(a.label, b.label) < 0;
  });
  return posts;
}

std::string postScopeText(const PostSummary& post) {
  // A Direction post, or a post with neither section identifiers nor labels, reads as having
  // access to every section.
  const bool limited = post.roleKey != kDirectionRoleKey &&
                       (!post.sectionIds.empty() || !post.sectionLabels.empty());
  if (!limited) return "Toutes les sections de l’établissement";
  std::string text = "Accès limité à : ";
  // Only the labels are listed, joined by " · ", so sections with no known name do not appear.
  for (size_t i = 0; i < post.sectionLabels.size(); ++i) {
    if (i) text += " · ";
    text += post.sectionLabels[i];
  }
  return text;
}

std::vector<SectionChoice> sectionChoices(const RecordSet& records, std::string_view schoolId) {
  return sectionChoicesOf(records.ofType(kGradingProfileType), schoolId);
}

}  // namespace vantrel
