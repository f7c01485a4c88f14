#pragma once
// What the sync engine needs of the signed-in session: who is signed in, a service client
// with a valid access token, and the active workstation post. The session layer provides it.

#include <optional>
#include <string>

#include "access/effective_permissions.h"
#include "api/api_client.h"

namespace vantrel {

class SyncSession {
 public:
  virtual ~SyncSession() = default;
  // The signed-in account's identifier, or kAnonymousAccount.
  virtual std::string accountId() const = 0;
  // The service client, its access token refreshed when needed (which may reach the
  // network). Raises the service's error when the session cannot be renewed.
  virtual ApiClient& authenticatedClient() = 0;
  // This device's identifier.
  virtual std::string deviceId() const = 0;
  // The active post of the open school, if any.
  virtual std::optional<ActivePostContext> activePost() const = 0;
  // Forgets the active post (the service asked for a post to be chosen again).
  virtual void clearActivePost() = 0;
};

}  // namespace vantrel
