// posts.choices, posts.sections, posts.select, posts.clear, posts.lock, posts.list,
// posts.save, posts.releaseDevices, posts.releaseCurrentDevice, roles.list, roles.matrix,
// roles.save, roles.create.

#include <limits>

#include "rpc/area_methods.h"
#include "rpc/posts_protocol.h"
#include "rpc/shell_protocol.h"

namespace vantrel {

// roleKey and postId are required strings; pin falls back to "" when it is absent or null.
void fromJson(const Json& json, PostSelectionParams& params) {
  params.roleKey = textParam(json, "roleKey");
  params.postId = textParam(json, "postId");
  params.pin = textParam(json, "pin", "");
}

// An absent or null value gives false, and a value that is not a boolean is refused as invalid.
void fromJson(const Json& json, PostListParams& params) {
  params.activeOnly = boolParam(json, "activeOnly", false);
}

void fromJson(const Json& json, PostForm& form) {
  form.id = textParam(json, "id", "");
  form.label = textParam(json, "label");
  form.holderName = textParam(json, "holderName");
  // Absent: the stored limit stays; null: "Illimité".
  const auto limit = json.find("receiptPrintLimit");
  // Chosen is true even when the value is null, which keeps null ("no limit") apart from absence
  // ("keep the stored one"). Example: {"receiptPrintLimit": null} gives chosen with no limit, and
  // {} gives not chosen.
  form.receiptPrintLimitChosen = limit != json.end();
  if (form.receiptPrintLimitChosen && !limit->is_null()) {
    // integerParam accepts the whole int64 range and refuses floats, so a second range check is
    // needed: 4294967296 passes integerParam, but it is above the int maximum of 2147483647 and is
    // refused here with the same "invalide" message.
    const int64_t chosen = integerParam(json, "receiptPrintLimit");
    if (chosen < std::numeric_limits<int>::min() || chosen > std::numeric_limits<int>::max()) {
      throw InvalidParams{"Paramètre « receiptPrintLimit » invalide."};
    }
    // The check above keeps this narrowing within the int range.
    form.receiptPrintLimit = static_cast<int>(chosen);
  }
  form.roleId = textParam(json, "roleId");
  form.status = textParam(json, "status", "active");
  // When sectionIds is absent or null, the form's default is left in place; when it is given, it
  // must be a list of strings.
  if (json.contains("sectionIds") && !json["sectionIds"].is_null()) {
    form.sectionIds = textListParam(json, "sectionIds");
  }
  // pin falls back to "" and keepCurrentPin to false, so a form that has no PIN field decodes
  // without error.
  form.pin = textParam(json, "pin", "");
  form.keepCurrentPin = boolParam(json, "keepCurrentPin", false);
}

void fromJson(const Json& json, PostParams& params) {
  params.postId = textParam(json, "postId");
}

void fromJson(const Json& json, RoleGrantsParams& params) {
  params.roleId = textParam(json, "roleId");
  params.permissionKeys = textListParam(json, "permissionKeys");
}

void fromJson(const Json& json, RoleCreationParams& params) {
  params.label = textParam(json, "label");
  params.templateRoleId = textParam(json, "templateRoleId");
}

// Each card is the post's own JSON, with its description and scope text added.
Json toJson(const PostChoices& choices) {
  Json posts = Json::array();
  for (const PostChoice& choice : choices.posts) {
    Json card = toJson(choice.post);
    card["description"] = choice.description;
    card["scopeText"] = choice.scopeText;
    posts.push_back(std::move(card));
  }
  return Json{{"posts", std::move(posts)}, {"preselectedId", optionalJson(choices.preselectedId)}};
}

Json toJson(const SectionChoice& section) {
  // The section's name goes out under the key "label".
  return Json{{"id", section.id}, {"label", section.name}};
}

Json toJson(const SchoolRole& role) {
  return Json{{"id", role.id},
              {"key", role.key},
              {"label", role.label},
              {"isSystem", role.isSystem},
              {"permissions", role.permissions}};
}

Json toJson(const PermissionEntry& permission) {
  return Json{{"key", permission.key},
              {"label", permission.label},
              {"domain", permission.domain},
              {"domainLabel", permission.domainLabel},
              {"reserved", permission.reserved}};
}

Json toJson(const RoleMatrix& matrix) {
  return Json{{"rows", listJson(matrix.rows)}, {"catalog", listJson(matrix.catalog)}};
}

void addPostsMethods(RpcBinder& binder, Application& app) {
  PostsFacade& posts = app.posts();
  ShellFacade& shell = app.shell();
  // Captures the shell by reference and is copied into each handler, so that every method that
  // changes the session answers with the app state read after the change.
  const auto appState = [&shell] { return toJson(shell.appState()); };

  binder.add("posts.choices", [&posts] { return toJson(posts.choices()); });
  binder.add("posts.sections", [&posts] { return Json{{"sections", listJson(posts.sections())}}; });
  binder.add<PostSelectionParams>("posts.select",
                                  [&posts, appState](const PostSelectionParams& params) {
                                    posts.select(params.roleKey, params.postId, params.pin);
                                    return appState();
                                  });
  binder.add("posts.clear", [&posts, appState] {
    posts.clear();
    return appState();
  });
  binder.add("posts.lock", [&posts, appState] {
    posts.lock();
    return appState();
  });
  binder.add<PostListParams>("posts.list", [&posts](const PostListParams& params) {
    return Json{{"posts", listJson(posts.list(params.activeOnly))}};
  });
  binder.add<PostForm>("posts.save", [&posts](const PostForm& form) {
    return Json{{"postId", posts.save(form)}};
  });
  binder.add<PostParams>("posts.releaseDevices", [&posts, appState](const PostParams& params) {
    posts.releaseDevices(params.postId);
    return appState();
  });
  binder.add("posts.releaseCurrentDevice", [&posts, appState] {
    posts.releaseCurrentDevice();
    return appState();
  });

  // roles.list and roles.matrix read through the posts facade, like the posts methods above.
  binder.add("roles.list", [&posts] { return Json{{"roles", listJson(posts.roles())}}; });
  binder.add("roles.matrix", [&posts] { return toJson(posts.roleMatrix()); });
  // The grants are replaced by the facade; the reply is an empty object because the call has
  // nothing to return.
  binder.add<RoleGrantsParams>("roles.save", [&posts](const RoleGrantsParams& params) {
    posts.saveRoleGrants(params.roleId, params.permissionKeys);
    return Json::object();
  });
  binder.add<RoleCreationParams>("roles.create", [&posts](const RoleCreationParams& params) {
    return Json{{"roleId", posts.createRole(params.label, params.templateRoleId)}};
  });
}

}  // namespace vantrel
