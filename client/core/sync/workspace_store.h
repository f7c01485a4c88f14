#pragma once
// The workspace store: the open school and everything that keeps it in step with the
// service. It opens a school (bootstrap, or the local copy when the service cannot be
// reached), applies every local change at once and queues it in the outbox, pushes the outbox
// in batches, pulls the service's changes, keeps rejections and conflicts for the user, and
// retries on its own with a growing delay.
//
// Concurrency. The state is changed in short critical sections; no lock is held across a
// network call. A local change returns as soon as it is applied and stored: the flush it
// starts runs on the store's own thread and reports through the listener. At most one flush
// runs at a time. An outbox entry is sealed when it is first sent, so an edit made while it
// is in flight (or after its answer was lost) is queued as an entry of its own and nothing is
// lost (see mergeIntoOutbox).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "records/offline_state.h"
#include "records/read_view.h"
#include "store/local_values.h"
#include "store/offline_state_store.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/retry_timer.h"
#include "sync/sync_events.h"
#include "sync/sync_session.h"
#include "sync/workspace.h"

namespace vantrel {

// One record change of a local step.
struct RecordChange {
  std::string entityType;
  std::string entityId;
  std::string operation = "upsert";  // or "delete"
  Json data = Json::object();
};

struct CommandRequest {
  std::string commandType;
  std::string aggregateId;
  int64_t baseVersion = 0;
  Json payload = Json::object();
  std::optional<std::string> mutationId;
  std::optional<Record> optimisticRecord;
};

// What the status screen counts.
struct SyncCounters {
  std::string schoolId;
  int64_t pending = 0;
  int64_t conflicts = 0;
  int64_t failures = 0;
  std::optional<std::string> lastSyncedAt;
  std::optional<std::string> lastSyncError;
  std::optional<Failure> latestFailure;
};

class WorkspaceStore {
 public:
  struct Dependencies {
    OfflineStateStore& offline;
    ValueStore& localValues;
    SyncSession& session;
    const Clock& clock;
    RandomSource& random;
    RetryTimer& retryTimer;
  };

  explicit WorkspaceStore(Dependencies dependencies);
  ~WorkspaceStore();
  WorkspaceStore(const WorkspaceStore&) = delete;
  WorkspaceStore& operator=(const WorkspaceStore&) = delete;

  // Listeners are called outside the store's lock, in the order they were added.
  void addListener(SyncListener listener);

  // Connectivity as the interface reports it. Going online starts a flush when a school is
  // open.
  void setOnline(bool online);
  // Online as reported, and the service reached at the last attempt.
  bool online() const;

  // Opens a school: bootstrap (or the local copy), then sends what is pending.
  WorkspacePtr openSchool(const std::string& schoolId, bool forceOnline = false);
  // Shows the whole local copy of the open school again, after a post was reopened without
  // the service (marked as loaded from the local copy). Raises when no school is open.
  WorkspacePtr reopenLocalCopy();
  // Forgets the open school and cancels the retry (sign-out).
  void closeSchool();
  WorkspacePtr workspace() const;
  // Whether the service asked for a post to be chosen: the workspace then holds only what
  // choosing one needs (school, years, periods, sections, posts and roles).
  bool awaitingPost() const;

  WorkspacePtr selectYear(const std::string& yearId);

  // The read view of the open school: live, in-scope records.
  ReadView readView() const;
  std::vector<RecordPtr> records(std::string_view entityType) const;
  RecordPtr record(std::string_view entityType, std::string_view entityId) const;

  // Local changes: applied and stored at once; sent in the background when online. A change
  // many screens show names its `changedScope` ("teachers", "students", …): screens are then
  // told through the data-changed notification, with that label, to reload.
  WorkspacePtr upsert(const std::string& entityType, const std::string& entityId, Json data);
  WorkspacePtr remove(const std::string& entityType, const std::string& entityId);
  WorkspacePtr mutate(const std::vector<RecordChange>& changes,
                      const std::string& changedScope = "");

  // Sends a command now and returns its result, or queues it when the service cannot be
  // reached and returns {queued: true, mutationId, aggregateId}.
  Json executeCommand(const CommandRequest& request);

  // Pushes the outbox in batches, then pulls. Raises the first failure (after recording it
  // and arming the retry when it is worth one).
  WorkspacePtr flushPending();
  // Waits until no background flush is queued or running.
  void waitForBackgroundSync();

  // Requeues every failure as a new entry; returns how many.
  int retryFailures();
  void discardFailure(const std::string& mutationId);
  // `choice`: "keep_local" or "keep_server".
  void resolveConflict(const std::string& conflictId, const std::string& choice);
  // Resolves, with the service's version, the conflicts that no local change waits on: per
  // record the one with the highest service version is kept and resolved, the others
  // dropped. Returns the message for the user.
  std::string cleanUpStaleConflicts();

  SyncCounters counters() const;
  std::vector<Conflict> conflicts() const;
  std::vector<Failure> failures() const;
  // The stored state of the open school (a consistent copy).
  std::optional<OfflineState> stateForTest() const;

 private:
  // Lets the retry timer reach the store only while it exists: the destructor waits for a
  // running task and disarms the rest.
  struct Lifetime {
    std::mutex mutex;
    WorkspaceStore* store = nullptr;
  };

  // Stores the state (the caller holds mutex_ and has a state).
  void storeLocked();
  // A new workspace from the state.
  void rebuildWorkspaceLocked(bool loadedFromSnapshot);
  SyncCounters countersLocked() const;
  // The notification's detail: the counters and connectivity.
  SyncStateEvent eventLocked() const;
  // Calls the listeners, never with mutex_ held. Notifications go out one at a time, each
  // computed when its turn comes, so that the last one a listener receives always describes
  // the latest state (two threads may change the state at once: a page's edit and the
  // background flush).
  void notify();
  void dataChanged(const std::string& scope);

  // The sections the active post is limited to (empty: all), see sectionsOfActivePost.
  std::vector<std::string> activeSectionsLocked() const;
  std::shared_ptr<const ScopeFilter> scopeFilterLocked() const;
  void checkScopeLocked(const std::vector<RecordChange>& changes) const;
  void enqueueCommand(const OutboxEntryPtr& command);

  // The flush proper; the caller holds flushMutex_.
  WorkspacePtr flushLocked();
  void pullLocked(ApiClient& client, const std::string& schoolId);
  void recordFlushFailure(const std::exception& error);
  void scheduleRetry();
  void retryNow();
  void requestBackgroundFlush();
  void runBackgroundFlushes();

  std::string newId() { return newUuid(dependencies_.random); }
  std::string now() const { return isoNow(dependencies_.clock); }

  Dependencies dependencies_;

  mutable std::mutex mutex_;  // guards everything below
  std::optional<OfflineState> state_;
  WorkspacePtr workspace_;
  bool browserOnline_ = true;
  bool serviceUnreachable_ = false;
  // A post must be chosen: the workspace shows only what choosing one needs.
  bool structuralOnly_ = false;
  std::vector<SyncListener> listeners_;
  // The post's scope filter, kept while its sections stay the same.
  mutable std::shared_ptr<const ScopeFilter> scope_;
  // What read models computed from the open school's records (records/derived_values.h),
  // handed to every read view; dropped with the school.
  std::shared_ptr<DerivedValues> derived_;

  std::mutex flushMutex_;   // held by the one running flush
  std::mutex notifyMutex_;  // held while one notification is computed and delivered

  // The background flush thread.
  std::condition_variable backgroundChanged_;
  bool flushRequested_ = false;
  bool flushRunning_ = false;
  bool stopping_ = false;
  std::thread background_;
  std::shared_ptr<Lifetime> lifetime_;
};

}  // namespace vantrel
