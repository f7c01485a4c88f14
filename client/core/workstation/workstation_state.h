#pragma once
// What the screens show of the workstation: signed in or not, the account's schools, the open
// school, its posts and the active one, and the device's binding to its school. Read with
// WorkstationShared::state() (workstation/workstation_shared.h).

#include <string>
#include <vector>

#include "posts/post_summary.h"
#include "support/json.h"
#include "workstation/school_entries.h"

namespace vantrel {

// "vantrel:verified-post:<accountId>:<schoolId>": the last post activated online for that
// account and school, the only one that may be reopened without the service.
std::string verifiedPostKey(const std::string& accountId, const std::string& schoolId);

struct WorkstationState {
  bool webAuthenticated = false;
  std::string currentUserName;
  std::string currentUserInitials;  // first letters of the first two words, upper-case
  Json schoolChoices = Json::array();
  std::vector<SchoolEntry> schools;
  std::string activeSchoolId;  // "" when no school is open
  std::vector<PostSummary> postAccounts;
  std::string postRole;  // role key of the active post, "" when none
  std::string postAccountId;
  std::string postAccountLabel;
  std::string postRoleLabel;                 // post label, else role label, else "Poste à choisir"
  std::vector<std::string> postPermissions;  // allowedPermissions: empty without a post
  std::vector<std::string> postSectionIds;   // empty: all sections
  std::string deviceAssignmentPostId;
  std::string deviceAssignmentSchoolId;
  bool isDeviceSchoolLocked = false;
};

Json toJson(const WorkstationState& state);

}  // namespace vantrel
