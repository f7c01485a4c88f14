/*
 * Creates schools at the service and opens schools from the account's list in the workspace store.
 * Each opening clears the active post first and reloads the post lists afterwards, so no post of
 * the previous school stays active over the new one. openRemoteSchool enforces the device binding
 * twice, on the chosen identifier and on the one preparation returns, and the Direction's active
 * post is exempt from both checks. When the opened school has no post and none is awaited, a
 * Direction post without PIN or device is written into its records.
 */
#include "workstation/workstation_schools.h"

#include "access/roles.h"
#include "posts/post_summary.h"
#include "records/accessors.h"
#include "session/school_preparation.h"
#include "support/user_error.h"

namespace vantrel {

std::string WorkstationSchools::createSchool(const std::string& name, const std::string& city,
                                             const std::string& country) {
  const std::string schoolId = registerSchool(name, city, country);
  openCreatedSchool(schoolId);
  return schoolId;
}

std::string WorkstationSchools::registerSchool(const std::string& name, const std::string& city,
                                               const std::string& country) {
  const Json answer =
      shared_.dependencies().session.authenticatedClient().createSchool(name, city, country);
  // The answer must hold school.schoolId; a missing "school" object or an empty identifier both
  // end in the school_missing error, and nothing is opened.
  const std::string schoolId =
      answer.contains("school") ? fieldText(answer["school"], {"schoolId"}) : std::string();
  if (schoolId.empty()) {
    throw UserError("L’API n’a pas retourné l’école créée.", "school_missing");
  }
  return schoolId;
}

WorkspacePtr WorkstationSchools::openCreatedSchool(const std::string& schoolId) {
  // Cleared before opening so the previous school's post never applies to the new workspace, even
  // if opening fails.
  shared_.clearActivePost();
  WorkspacePtr workspace =
      shared_.dependencies().workspace.openSchool(schoolId, /*forceOnline=*/true);
  shared_.reloadPostLists();
  return workspace;
}

WorkspacePtr WorkstationSchools::openRemoteSchool(const Json& choice) {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const auto context = dependencies.session.activePost();
  const bool direction = context && context->roleKey == kDirectionRoleKey;
  // Read before anything runs; "" means the device is unbound and every school may be opened.
  const std::string bound = shared_.boundSchoolId();
  const std::string chosenId = fieldText(choice, {"schoolId", "legacySchoolId"});
  // Checked before preparation, so a locked device never asks the service to migrate an
  // older-version school.
  if (!bound.empty() && bound != chosenId && !direction) {
    throw UserError(
        "Cet appareil est verrouillé sur son école. La Direction doit d’abord le "
        "libérer.",
        "device_locked");
  }
  AccountSession& session = dependencies.session;
  // The lambdas capture the session by reference; they are only used during the prepareSchool call
  // below.
  const SchoolPreparationCalls calls{
      .migrate =
          [&session](const std::string& legacyId) {
            return session.authenticatedClient().migrateLegacySchool(legacyId);
          },
      .listSchools = [&session] { return session.listSchools(); },
  };
  const std::string schoolId =
      prepareSchool(choice, calls, dependencies.clock, dependencies.preparationWaiter);
  // Preparing an older-version choice can yield a school identifier other than the chosen one, so
  // the binding is checked again on the result.
  if (!bound.empty() && bound != schoolId && !direction) {
    throw UserError("L’école préparée ne correspond pas à l’affectation de cet appareil.",
                    "device_locked");
  }

  shared_.clearActivePost();
  WorkspacePtr workspace = dependencies.workspace.openSchool(schoolId);
  // A school that asks for a post to be chosen has posts, even when this device has no copy
  // of them yet.
  if (!dependencies.workspace.awaitingPost() &&
      workspace->records.ofType(kPostRecordType).empty()) {
    const std::string postId = newUuid(dependencies.random);
    const SystemRole* role = systemRoleByKey(kDirectionRoleKey);
    // upsert returns the updated workspace, which replaces the one opened above so the caller sees
    // the new post.
    workspace = dependencies.workspace.upsert(std::string(kPostRecordType), postId,
                                              Json{{"id", postId},
                                                   {"schoolId", schoolId},
                                                   {"roleId", role->id},
                                                   {"roleKey", role->key},
                                                   {"label", "Direction initiale"},
                                                   {"holderName", nullptr},
                                                   {"status", kPostActive},
                                                   {"sectionIds", Json::array()},
                                                   {"pinHash", nullptr},
                                                   {"assignedDeviceIds", Json::array()},
                                                   {"provisionedFromLegacyImport", true}});
  }
  shared_.reloadPostLists();
  // Runs after the post lists are reloaded, so the binding is resolved against the opened school's
  // posts.
  device_.resolveDevicePostAssignment();
  try {
    account_.refreshRemoteSchools();
  } catch (const std::exception&) {
    // The school is open; the list is only refreshed for its state labels.
  }
  return workspace;
}

}  // namespace vantrel
