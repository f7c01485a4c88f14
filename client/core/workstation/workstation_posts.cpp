// The post list, locking, and saving a post. Activation is in post_activation.cpp.

#include "workstation/workstation_posts.h"

#include "access/role_matrix.h"
#include "support/user_error.h"

namespace vantrel {

std::vector<PostSummary> WorkstationPosts::postSummaries(bool activeOnly) const {
  return shared_.postSummaries(activeOnly);
}

std::vector<PostSummary> WorkstationPosts::refreshPostChoices() {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const std::string schoolId = shared_.openSchoolId();
  std::vector<PostSummary> posts;
  bool fromService = false;
  if (dependencies.workspace.online()) {
    // Posts saved here a moment ago (the "Direction initiale" of a school just opened) must
    // reach the service before it lists them.
    shared_.sendPendingChanges();
    try {
      const Json answer = dependencies.session.authenticatedClient().listPosts(schoolId);
      posts = postSummariesFromService(answer.value("posts", Json::array()));
      fromService = true;
    } catch (const std::exception&) {
      // The service cannot answer: the posts of the local copy serve.
    }
  }
  if (!fromService) posts = postSummaries(false);
  shared_.withFields([&](WorkstationFields& fields) { fields.postAccounts = posts; });
  device_.resolveDevicePostAssignment();
  return posts;
}

void WorkstationPosts::clearPostRole() {
  shared_.clearActivePost();
}

void WorkstationPosts::lockPostSession() {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const WorkspacePtr workspace = dependencies.workspace.workspace();
  if (const auto context = dependencies.session.activePost();
      workspace && context && !context->postId.empty()) {
    shared_.withFields([&](WorkstationFields& fields) {
      fields.lockedSchoolId = workspace->schoolId;
      fields.lockedPostId = context->postId;
    });
  }
  if (workspace && dependencies.workspace.online()) {
    // Once the post is locked the service takes nothing more from this session: what it
    // changed is sent first, or the next post could not open until it was.
    shared_.sendPendingChanges();
    try {
      dependencies.session.authenticatedClient().lockPost(workspace->schoolId);
    } catch (const std::exception&) {
      clearPostRole();
      throw;
    }
  }
  clearPostRole();
}

std::string WorkstationPosts::preselectedPostId() const {
  const WorkspacePtr workspace = shared_.dependencies().workspace.workspace();
  return shared_.withFields([&](const WorkstationFields& fields) {
    if (!workspace || workspace->schoolId != fields.lockedSchoolId) return std::string();
    return fields.lockedPostId;
  });
}

void WorkstationPosts::refreshActivePostAuthorization() {
  shared_.refreshActivePostAuthorization();
}

std::string WorkstationPosts::savePost(const PostForm& form) {
  const WorkstationDependencies& dependencies = shared_.dependencies();
  const std::string schoolId = shared_.openSchoolId();
  const RecordSet records = shared_.schoolRecords();
  Json existing = Json::object();
  bool isNew = true;
  if (!form.id.empty()) {
    if (RecordPtr current = records.find(kPostRecordType, form.id);
        current && !current->isTombstone()) {
      existing = current->parsedData();
      isNew = false;
    }
  }
  const SavedPost saved = buildSavedPost(form, existing, schoolId, rolesOfSchool(records, schoolId),
                                         dependencies.session.activePost(), dependencies.random);
  std::vector<Json> otherPosts;
  for (const RecordPtr& post : records.ofType(kPostRecordType)) {
    if (!post->isTombstone() && post->entityId() != saved.entityId) {
      otherPosts.push_back(post->parsedData());
    }
  }
  refuseWhileDirectionHasNoCode(saved, isNew, otherPosts);
  dependencies.workspace.upsert(std::string(kPostRecordType), saved.entityId, saved.data);
  shared_.reloadPostLists();
  return saved.entityId;
}

}  // namespace vantrel
