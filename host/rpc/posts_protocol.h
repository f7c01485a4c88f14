#pragma once
// The posts' and roles' methods on the wire: posts.* and roles.* (the table in
// host/README.md).

#include <string>
#include <vector>

#include "posts_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// posts.select: {roleKey, postId, pin ("")}.
struct PostSelectionParams {
  std::string roleKey;
  std::string postId;
  std::string pin;
};
void fromJson(const Json& json, PostSelectionParams& params);

// posts.list: {activeOnly (false)}.
struct PostListParams {
  bool activeOnly = false;
};
void fromJson(const Json& json, PostListParams& params);

// posts.save: {id (""), label, holderName, receiptPrintLimit (absent: the stored one stays;
// null: "Illimité"), roleId, status ("active"), sectionIds (all), pin (""), keepCurrentPin}.
void fromJson(const Json& json, PostForm& form);

// posts.releaseDevices: {postId}.
struct PostParams {
  std::string postId;
};
void fromJson(const Json& json, PostParams& params);

// roles.save: {roleId, permissionKeys}.
struct RoleGrantsParams {
  std::string roleId;
  std::vector<std::string> permissionKeys;
};
void fromJson(const Json& json, RoleGrantsParams& params);

// roles.create: {label, templateRoleId}.
struct RoleCreationParams {
  std::string label;
  std::string templateRoleId;
};
void fromJson(const Json& json, RoleCreationParams& params);

// {"posts": [post summary + "description" + "scopeText"], "preselectedId" (or null)}.
Json toJson(const PostChoices& choices);
// {"id", "label"}.
Json toJson(const SectionChoice& section);
// {"id", "key", "label", "isSystem", "permissions"}.
Json toJson(const SchoolRole& role);
// {"key", "label", "domain", "domainLabel", "reserved"}.
Json toJson(const PermissionEntry& permission);
// {"rows": [matrix row], "catalog": [permission]}.
Json toJson(const RoleMatrix& matrix);

}  // namespace vantrel
