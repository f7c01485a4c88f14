/*
 * Works out which sections a post is limited to, and filters objects by them. Sections carried in
 * the context win. Otherwise deciderPost picks the record, and its sectionIds apply unless it is a
 * Direction post. isSectionRestrictedPost follows the same order of checks.
 */
#include "access/post_scope.h"

#include <algorithm>

#include "access/roles.h"
#include "records/accessors.h"

namespace vantrel {

namespace {

constexpr std::string_view kPostType = "post_account";

// The post record that decides the scope when the context carries no sections.
RecordPtr deciderPost(const std::optional<ActivePostContext>& context, const RecordSet& records,
                      std::string_view deviceId) {
  if (context && !context->postId.empty()) {
    RecordPtr active = records.find(kPostType, context->postId);
    // A missing or tombstoned active post does not end the search; the device binding is tried
    // next.
    if (active && !active->isTombstone()) return active;
  }
  return postAssignedToDevice(records, deviceId);
}

}  // namespace

bool isDirectionPost(const Json& data) {
  // Either field is enough, so a record whose roleId matches the Direction's counts even under
  // another roleKey.
  return fieldText(data, {"roleKey"}) == kDirectionRoleKey ||
         fieldText(data, {"roleId"}) == systemRoleByKey(kDirectionRoleKey)->id;
}

RecordPtr postAssignedToDevice(const RecordSet& records, std::string_view deviceId) {
  if (deviceId.empty()) return nullptr;
  for (const RecordPtr& post : records.ofType(kPostType)) {
    if (post->isTombstone()) continue;
    const std::vector<std::string> devices = fieldList(post->parsedData(), {"assignedDeviceIds"});
    // When several live posts list the device, the first one in record order wins.
    if (std::find(devices.begin(), devices.end(), deviceId) != devices.end()) return post;
  }
  return nullptr;
}

std::vector<std::string> sectionsOfActivePost(const std::optional<ActivePostContext>& context,
                                              const RecordSet& records, std::string_view deviceId) {
  if (context && context->sectionIds && !context->sectionIds->empty()) {
    return *context->sectionIds;
  }
  const RecordPtr post = deciderPost(context, records, deviceId);
  if (!post) return {};
  const Json data = post->parsedData();
  // A Direction post gets the empty list, which isInActiveSections treats as no limit.
  if (isDirectionPost(data)) return {};
  std::vector<std::string> sections;
  for (std::string& id : fieldList(data, {"sectionIds"})) {
    // Duplicates are dropped in first-seen order: [g-1, g-2, g-1] yields [g-1, g-2].
    if (std::find(sections.begin(), sections.end(), id) == sections.end()) {
      sections.push_back(std::move(id));
    }
  }
  return sections;
}

bool isSectionRestrictedPost(const std::optional<ActivePostContext>& context,
                             const RecordSet& records, std::string_view deviceId) {
  if (context && context->sectionIds && !context->sectionIds->empty()) return true;
  const RecordPtr post = deciderPost(context, records, deviceId);
  // A non-Direction post counts as restricted even when its sectionIds is empty, although
  // sectionsOfActivePost then returns the empty list.
  return post && !isDirectionPost(post->parsedData());
}

bool isInActiveSections(const Json& object, const std::vector<std::string>& sections) {
  if (sections.empty()) return true;
  const std::string section = fieldText(object, {"gradingProfileId"});
  return std::find(sections.begin(), sections.end(), section) != sections.end();
}

}  // namespace vantrel
