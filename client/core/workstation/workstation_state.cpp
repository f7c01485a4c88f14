/*
 * Builds the storage key of the last post verified online and turns the screens' state into JSON.
 * Schools and posts go through their own toJson conversions, while the other fields are copied
 * under keys named like the fields.
 */
#include "workstation/workstation_state.h"

namespace vantrel {

std::string verifiedPostKey(const std::string& accountId, const std::string& schoolId) {
  // Example: account "a1" and school "s1" give "vantrel:verified-post:a1:s1", so each account and
  // school pair has its own key.
  return "vantrel:verified-post:" + accountId + ":" + schoolId;
}

Json toJson(const WorkstationState& state) {
  // The entries are kept in the order of state.schools, and the posts in the order of
  // state.postAccounts.
  Json schools = Json::array();
  for (const SchoolEntry& entry : state.schools) schools.push_back(toJson(entry));
  Json posts = Json::array();
  for (const PostSummary& post : state.postAccounts) posts.push_back(toJson(post));
  return Json{{"webAuthenticated", state.webAuthenticated},
              {"currentUserName", state.currentUserName},
              {"currentUserInitials", state.currentUserInitials},
              {"schoolChoices", state.schoolChoices},
              {"schools", std::move(schools)},
              {"activeSchoolId", state.activeSchoolId},
              {"postAccounts", std::move(posts)},
              {"postRole", state.postRole},
              {"postAccountId", state.postAccountId},
              {"postAccountLabel", state.postAccountLabel},
              {"postRoleLabel", state.postRoleLabel},
              {"postPermissions", state.postPermissions},
              {"postSectionIds", state.postSectionIds},
              {"deviceAssignmentPostId", state.deviceAssignmentPostId},
              {"deviceAssignmentSchoolId", state.deviceAssignmentSchoolId},
              {"isDeviceSchoolLocked", state.isDeviceSchoolLocked}};
}

}  // namespace vantrel
