/*
 * Keeps the device's school binding under kDeviceBindingKey in the persistent values, and the id
 * of the post assigned to this device in the shared workstation fields.
 * resolveDevicePostAssignment finds the post whose assignment holds this device in the open school
 * and passes it, with both school ids, to resolveDeviceBinding. It then writes or removes the
 * binding and stores the assigned post id. The two release methods first require the active post
 * to be the Direction's. They empty a post's device list through the workspace and unbind this
 * device when it was in that list. releasePostDeviceAssignments then re-resolves, so the fields
 * follow the changed records.
 */
#include "workstation/device_assignment.h"

#include <algorithm>

#include "access/guards.h"
#include "access/post_scope.h"
#include "records/accessors.h"
#include "support/calendar_date.h"
#include "support/user_error.h"
#include "workstation/device_binding.h"

namespace vantrel {

void DeviceAssignment::resolveDevicePostAssignment() {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const WorkspacePtr workspace = dependencies.workspace.workspace();
  // With no open school, only the assigned post id is cleared; the stored binding is left as it
  // is.
  if (!workspace) {
    shared_.withFields([](WorkstationFields& fields) { fields.deviceAssignmentPostId.clear(); });
    return;
  }
  std::optional<AssignedPost> assigned;
  if (RecordPtr post = postAssignedToDevice(workspace->records, dependencies.session.deviceId())) {
    assigned = AssignedPost{std::string(post->entityId()), isDirectionPost(post->parsedData())};
  }
  const DeviceBindingDecision decision = resolveDeviceBinding(
      workspace->schoolId, shared_.boundSchoolId(), assigned, !workspace->loadedFromSnapshot);
  // kKeep writes nothing, so a binding already stored stays untouched.
  if (decision.change == DeviceBindingDecision::Change::kBind) {
    setDeviceAssignmentSchool(workspace->schoolId);
  } else if (decision.change == DeviceBindingDecision::Change::kClear) {
    setDeviceAssignmentSchool("");
  }
  shared_.withFields(
      [&](WorkstationFields& fields) { fields.deviceAssignmentPostId = decision.assignedPostId; });
}

void DeviceAssignment::setDeviceAssignmentSchool(const std::string& schoolId) {
  ValueStore& values = shared_.dependencies().persistentValues;
  if (schoolId.empty()) {
    values.remove(kDeviceBindingKey);
  } else {
    values.setText(kDeviceBindingKey, schoolId);
  }
}

void DeviceAssignment::bindAfterActivation(const std::string& schoolId, bool directionPost) {
  setDeviceAssignmentSchool(directionPost ? "" : schoolId);
}

void DeviceAssignment::releasePostDeviceAssignments(const std::string& postId) {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  requireDirection(dependencies.session.activePost());
  const RecordPtr record = shared_.schoolRecords().find(kPostRecordType, postId);
  if (!record || record->isTombstone()) throw UserError("Poste introuvable.", "post_not_found");
  Json data = record->parsedData();
  // The device list is read before it is emptied, because the check for this device needs the old
  // list.
  const std::vector<std::string> devices = fieldList(data, {"assignedDeviceIds"});
  const bool thisDevice =
      std::find(devices.begin(), devices.end(), dependencies.session.deviceId()) != devices.end();
  data["assignedDeviceIds"] = Json::array();
  data["lastDeviceReleaseAt"] = isoNow(dependencies.clock);
  dependencies.workspace.upsert(std::string(kPostRecordType), postId, data);
  // Only this device's own binding is removed here; other devices that were in the list keep
  // theirs until they resolve against the updated records.
  if (thisDevice) setDeviceAssignmentSchool("");
  shared_.reloadPostLists();
  resolveDevicePostAssignment();
}

void DeviceAssignment::releaseCurrentDeviceAssignment() {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  requireDirection(dependencies.session.activePost());
  if (RecordPtr post =
          postAssignedToDevice(shared_.schoolRecords(), dependencies.session.deviceId())) {
    // The whole post is released, every device in its list, not this device alone.
    releasePostDeviceAssignments(std::string(post->entityId()));
  }
  // Unbinds even when no post listed this device, so a binding left with no assignment behind it
  // is still removed.
  setDeviceAssignmentSchool("");
  shared_.clearActivePost();
}

}  // namespace vantrel
