/*
 * Forwards post, device and role operations to the workstation services and adds display data for
 * two screens. choices pairs each post, in orderForPostChoice's order, with its role description
 * and scope text, and preselects the post whose session was locked when it is still listed.
 * roleMatrix adds to the role-permission rows a catalog of every permission with its label,
 * domain, domain label and reserved flag.
 */
#include "posts_facade.h"

#include <algorithm>

#include "access/permissions.h"
#include "access/roles.h"
#include "sync/workspace_store.h"
#include "workstation/device_assignment.h"
#include "workstation/workstation_posts.h"
#include "workstation/workstation_roles.h"

namespace vantrel {

PostChoices PostsFacade::choices() {
  PostChoices choices;
  for (PostSummary& post : orderForPostChoice(parts_.posts.refreshPostChoices())) {
    std::string description(roleDescription(post.roleKey));
    std::string scopeText = postScopeText(post);
    // description and scopeText are built from `post` in earlier statements, so moving `post` into
    // the choice here does not affect them.
    choices.posts.push_back({std::move(post), std::move(description), std::move(scopeText)});
  }
  // Only the post whose session was locked here is preselected, and only while it is listed.
  const std::string locked = parts_.posts.preselectedPostId();
  const bool listed =
      std::any_of(choices.posts.begin(), choices.posts.end(),
                  [&](const PostChoice& choice) { return choice.post.id == locked; });
  // Both tests are needed: a locked post no longer listed is not preselected, and an empty id is
  // never a preselection even if a listed post had an empty id.
  if (listed && !locked.empty()) choices.preselectedId = locked;
  return choices;
}

void PostsFacade::select(const std::string& roleKey, const std::string& postId,
                         const std::string& pin) {
  parts_.posts.selectPostRole(roleKey, postId, pin);
}

void PostsFacade::clear() {
  parts_.posts.clearPostRole();
}

void PostsFacade::lock() {
  parts_.posts.lockPostSession();
}

std::vector<SectionChoice> PostsFacade::sections() {
  const WorkspacePtr workspace = parts_.workspace.workspace();
  // With no school open the screen gets an empty list instead of an error.
  if (!workspace) return {};
  return sectionChoices(workspace->records, workspace->schoolId);
}

std::vector<PostSummary> PostsFacade::list(bool activeOnly) {
  return parts_.posts.postSummaries(activeOnly);
}

std::string PostsFacade::save(const PostForm& form) {
  return parts_.posts.savePost(form);
}

void PostsFacade::releaseDevices(const std::string& postId) {
  parts_.deviceAssignment.releasePostDeviceAssignments(postId);
}

void PostsFacade::releaseCurrentDevice() {
  parts_.deviceAssignment.releaseCurrentDeviceAssignment();
}

std::vector<SchoolRole> PostsFacade::roles() {
  return parts_.roles.roles();
}

RoleMatrix PostsFacade::roleMatrix() {
  RoleMatrix matrix{.rows = parts_.roles.rolePermissionMatrix()};
  for (std::string_view key : permissionCatalog()) {
    const std::string_view domain = permissionDomain(key);
    // Keys and domains are string_views; they are copied into strings so the matrix owns its text.
    matrix.catalog.push_back({.key = std::string(key),
                              .label = permissionLabel(key),
                              .domain = std::string(domain),
                              .domainLabel = domainLabel(domain),
                              .reserved = isReservedPermission(key)});
  }
  return matrix;
}

void PostsFacade::saveRoleGrants(const std::string& roleId,
                                 const std::vector<std::string>& permissionKeys) {
  parts_.roles.saveRolePermissions(roleId, permissionKeys);
}

std::string PostsFacade::createRole(const std::string& label, const std::string& templateRoleId) {
  return parts_.roles.createCustomRole(label, templateRoleId);
}

}  // namespace vantrel
