#pragma once
// A signed-in account whose access token stays as given, with no workstation post (the school
// is being founded): for the sync engine's tests, benches and test child processes.

#include <string>

#include "sync/sync_session.h"

namespace vantrel {

class FixedSessionForTest final : public SyncSession {
 public:
  FixedSessionForTest(ApiClient& client, std::string accountId)
      : client_(client), accountId_(std::move(accountId)) {}
  std::string accountId() const override { return accountId_; }
  std::string deviceId() const override { return {}; }
  ApiClient& authenticatedClient() override { return client_; }
  std::optional<ActivePostContext> activePost() const override { return std::nullopt; }
  void clearActivePost() override { ++postsCleared; }

  int postsCleared = 0;  // how often the service asked for a post to be chosen

 private:
  ApiClient& client_;
  std::string accountId_;
};

}  // namespace vantrel
