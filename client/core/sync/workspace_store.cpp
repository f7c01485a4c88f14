// Opening a school, local changes, commands, and the plumbing of the workspace store: the
// stored state, the workspace rebuilt from it, notifications and the background flush.

#include "sync/workspace_store.h"

#include <algorithm>

#include "access/post_scope.h"
#include "access/section_scope.h"
#include "api/api_error.h"
#include "api/bootstrap_reader.h"
#include "records/derived_values.h"
#include "records/merge.h"
#include "store/legacy_migration.h"
#include "sync/local_copy_summary.h"
#include "sync/sync_errors.h"

namespace vantrel {
namespace {

// Message used when a workspace exists but the offline state does not; it is raised with the code
// "no_offline_state".
constexpr const char* kNoOfflineState = "Le stockage hors connexion n’est pas initialisé.";

// What a post waiting to be chosen may see of a local copy: enough to pick a post.
bool isStructural(std::string_view type) {
  // Only these six entity types survive while a post is awaited; every other type, students
  // included, is filtered out by structuralSubset.
  return type == "school" || type == "school_year" || type == "period" ||
         type == "grading_profile" || type == "post_account" || type == "role_permissions";
}

// Builds a new set and leaves the given one untouched: rebuildWorkspaceLocked uses it while
// structuralOnly_ is set, so the stored state keeps the full local copy.
RecordSet structuralSubset(const RecordSet& records) {
  std::vector<RecordPtr> kept;
  records.forEach([&](const RecordPtr& record) {
    if (isStructural(record->entityType())) kept.push_back(record);
  });
  return RecordSet::from(kept);
}

// The records of a bootstrap answer, read from its text as they come (a large school's
// answer is hundreds of megabytes: no parsed document of it is made); the rest of the answer
// into `summary`.
RecordSet recordsOfAnswer(std::string_view text, BootstrapSummary& summary) {
  // Records are collected through the reader's callback as each one is parsed; `summary` is
  // overwritten with what readBootstrapAnswer returns, and openSchool reads the school id and
  // cursor from it.
  std::vector<RecordPtr> records;
  summary = readBootstrapAnswer(
      text, [&records](const RecordFields& fields) { records.push_back(makeRecord(fields)); });
  return RecordSet::from(records);
}

}  // namespace

// Dependencies holds references, so the store must not outlive them. The flush thread starts in
// the body, once every member is built, since runBackgroundFlushes locks mutex_ at once.
WorkspaceStore::WorkspaceStore(Dependencies dependencies)
    : dependencies_(dependencies),
      derived_(std::make_shared<DerivedValues>()),
      lifetime_(std::make_shared<Lifetime>()) {
  lifetime_->store = this;
  background_ = std::thread([this] { runBackgroundFlushes(); });
}

// Teardown order matters: the retry timer is cancelled and lifetime_->store cleared first, so no
// retry task reaches this store; then the flush thread is told to stop and joined, which waits for
// a flushPending already running.
WorkspaceStore::~WorkspaceStore() {
  dependencies_.retryTimer.cancel();
  {
    std::lock_guard lock(lifetime_->mutex);
    // Taking lifetime_->mutex waits for a retry task that holds it; after this, tasks find no
    // store.
    lifetime_->store = nullptr;
  }
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under mutex_ so the flush thread cannot miss it between checking its
    // predicate and waiting.
    stopping_ = true;
  }
  backgroundChanged_.notify_all();
  background_.join();
}

void WorkspaceStore::addListener(SyncListener listener) {
  std::lock_guard lock(mutex_);
  listeners_.push_back(std::move(listener));
}

// Going online clears serviceUnreachable_ so the next attempt is tried; a flush is requested only
// when a full school is open, not while a post is awaited.
void WorkspaceStore::setOnline(bool online) {
  bool flush = false;
  {
    std::lock_guard lock(mutex_);
    browserOnline_ = online;
    if (online) serviceUnreachable_ = false;
    flush = online && workspace_ && !structuralOnly_;
  }
  // Called after the lock is released, since listeners may call back into the store.
  notify();
  if (flush) requestBackgroundFlush();
}

bool WorkspaceStore::awaitingPost() const {
  std::lock_guard lock(mutex_);
  return structuralOnly_;
}

bool WorkspaceStore::online() const {
  std::lock_guard lock(mutex_);
  return browserOnline_ && !serviceUnreachable_;
}

// flushMutex_ is held for the whole opening, so no flush runs against a half-replaced state, and
// flushLocked below relies on it. A missing local state is looked for in the legacy storage before
// the bootstrap.
WorkspacePtr WorkspaceStore::openSchool(const std::string& schoolId, bool forceOnline) {
  std::lock_guard flushing(flushMutex_);
  const std::string accountId = dependencies_.session.accountId();
  std::optional<OfflineState> local = dependencies_.offline.read(accountId, schoolId);
  if (!local) {
    local = migrateLegacyState(dependencies_.offline, dependencies_.localValues, accountId,
                               schoolId, dependencies_.clock);
  }

  OfflineState state;
  bool fromLocalCopy = false;
  bool unreachable = false;
  try {
    BootstrapSummary answer;
    // The bootstrap is fetched before `state` takes `local`, so when the call throws, `local` is
    // still whole for the catch branches.
    RecordSet records = recordsOfAnswer(
        dependencies_.session.authenticatedClient().bootstrapText(schoolId), answer);
    // Only the records come from the answer; outbox, conflicts, failures and the selected year
    // stay those of the local copy. The cursor never moves back: local 120 with answer 95 keeps
    // 120.
    state =
        local ? std::move(*local) : newOfflineState(accountId, schoolId, {}, dependencies_.clock);
    if (answer.schoolId) state.schoolId = *answer.schoolId;
    if (answer.cursor) state.cursor = std::max(state.cursor, *answer.cursor);
    state.records = std::move(records);
    state.lastSyncedAt = now();
    state.lastSyncError.reset();
    state.retryAttempt = 0;
    state.nextRetryAt.reset();
  } catch (const VantrelApiError& error) {
    // With forceOnline, post_locked is not special and follows the general rules below.
    if (!forceOnline && error.code() == "post_locked") {
      // A post must be chosen first: show what choosing one needs. A device that has no copy
      // yet starts an empty one, or it could never reach the post screen.
      dependencies_.session.clearActivePost();
      // The kept state is the one write returns, as in storeLocked; an existing local copy is used
      // as read and not stored again here.
      OfflineState kept = local ? std::move(*local)
                                : dependencies_.offline.write(newOfflineState(
                                      accountId, schoolId, {}, dependencies_.clock));
      {
        std::lock_guard lock(mutex_);
        dependencies_.retryTimer.cancel();
        state_ = std::move(kept);
        structuralOnly_ = true;
        // structuralOnly_ is set before the rebuild so the workspace holds only structural
        // records, marked as loaded from the local copy.
        rebuildWorkspaceLocked(true);
      }
      notify();
      return workspace();
    }
    // These statuses rethrow even when a local copy exists, as does every API error without a copy
    // or with forceOnline; any other API error opens the local copy with the error recorded.
    if (!local || forceOnline || error.status() == 401 || error.status() == 403 ||
        error.status() == 426)
      throw;
    state = std::move(*local);
    state.lastSyncError = error.what();
    fromLocalCopy = true;
  } catch (const std::exception& error) {
    if (!local || forceOnline) throw;
    state = std::move(*local);
    state.lastSyncError = error.what();
    fromLocalCopy = true;
    // Only a NetworkError marks the service unreachable; other failures open the local copy
    // without changing what online() reports.
    unreachable = dynamic_cast<const NetworkError*>(&error) != nullptr;
  }

  // The year kept in local values fills in only when the state has none; selectYear writes both.
  if (!state.selectedYearId) {
    state.selectedYearId = dependencies_.localValues.getText(selectedYearKey(schoolId));
  }
  bool flush = false;
  {
    std::unique_lock lock(mutex_);
    dependencies_.retryTimer.cancel();
    state_ = std::move(state);
    structuralOnly_ = false;
    if (unreachable) serviceUnreachable_ = true;
    // Pending entries are replayed over the fresh records so local changes stay visible, and the
    // workspace is then marked as from the local copy. A flush is wanted only when the browser
    // reports online.
    if (!state_->outbox.empty()) {
      state_->records = applyPendingOperations(state_->schoolId, state_->records, state_->outbox);
      fromLocalCopy = true;
      flush = browserOnline_;
    }
    rebuildWorkspaceLocked(fromLocalCopy);
    storeLocked();
  }
  notify();
  dataChanged("manual");
  if (flush) {
    try {
      // Called directly because flushMutex_ is already held here; the background thread would have
      // to wait for it.
      flushLocked();
    } catch (const VantrelApiError& error) {
      // The school is open; when its changes wait for a post to be chosen, the post screen
      // follows and they are sent from there.
      if (error.code() != "post_locked" && !isRetryable(error, !online())) throw;
    } catch (const std::exception& error) {
      // isRetryable is told whether the store is offline now, which may differ from when the flush
      // began.
      if (!isRetryable(error, !online())) throw;
    }
  }
  return workspace();
}

// Clears structuralOnly_ without the service, so the full stored records reappear; nothing is
// written.
WorkspacePtr WorkspaceStore::reopenLocalCopy() {
  {
    std::lock_guard lock(mutex_);
    if (!state_) throw UserError(kNoSchoolOpenMessage, "no_school");
    structuralOnly_ = false;
    rebuildWorkspaceLocked(true);
  }
  notify();
  dataChanged("manual");
  return workspace();
}

// flushMutex_ is taken before mutex_, the order openSchool uses, so a running flush ends before
// the state goes. derived_ is replaced so read models of this school are not reused by the next
// one. Listeners are not told.
void WorkspaceStore::closeSchool() {
  std::lock_guard flushing(flushMutex_);
  dependencies_.retryTimer.cancel();
  std::lock_guard lock(mutex_);
  state_.reset();
  workspace_.reset();
  derived_ = std::make_shared<DerivedValues>();
  structuralOnly_ = false;
}

WorkspacePtr WorkspaceStore::workspace() const {
  std::lock_guard lock(mutex_);
  return workspace_;
}

// The year must be among the workspace records and not deleted; school years stay visible while a
// post is awaited. The loadedFromSnapshot flag is carried over unchanged.
WorkspacePtr WorkspaceStore::selectYear(const std::string& yearId) {
  {
    std::lock_guard lock(mutex_);
    if (!workspace_ || !state_) throw UserError(kNoSchoolOpenMessage, "no_school");
    const RecordPtr year = workspace_->records.find("school_year", yearId);
    if (!year || year->deletedAt()) throw UserError("Année scolaire introuvable.", "not_found");
    dependencies_.localValues.setText(selectedYearKey(state_->schoolId), yearId);
    state_->selectedYearId = yearId;
    rebuildWorkspaceLocked(workspace_->loadedFromSnapshot);
    storeLocked();
  }
  dataChanged("year");
  return workspace();
}

ReadView WorkspaceStore::readView() const {
  std::lock_guard lock(mutex_);
  // No school: an empty view with no filter and no derived values.
  if (!workspace_) return ReadView(RecordSet(), {}, nullptr);
  // The failures are copied into each view; the scope filter is reused or rebuilt under the same
  // lock.
  return ReadView(workspace_->records, state_ ? state_->failures : std::vector<Failure>{},
                  scopeFilterLocked(), derived_);
}

std::vector<RecordPtr> WorkspaceStore::records(std::string_view entityType) const {
  return readView().records(entityType);
}

RecordPtr WorkspaceStore::record(std::string_view entityType, std::string_view entityId) const {
  return readView().record(entityType, entityId);
}

// Reads the posts and sections from the workspace records, so it is empty when no school is open;
// empty means unrestricted.
std::vector<std::string> WorkspaceStore::activeSectionsLocked() const {
  if (!workspace_) return {};
  return sectionsOfActivePost(dependencies_.session.activePost(), workspace_->records,
                              dependencies_.session.deviceId());
}

// scope_ is mutable so this const method can cache: the same filter is returned while the section
// list is equal, order included, and a new one is made when it differs. Unrestricted posts drop
// the cache and get nullptr.
std::shared_ptr<const ScopeFilter> WorkspaceStore::scopeFilterLocked() const {
  std::vector<std::string> sections = activeSectionsLocked();
  if (sections.empty()) {
    scope_.reset();
    return nullptr;
  }
  auto current = std::dynamic_pointer_cast<const SectionScopeFilter>(scope_);
  if (!current || current->sectionIds() != sections) {
    scope_ = std::make_shared<SectionScopeFilter>(std::move(sections));
  }
  return scope_;
}

// A post limited to sections changes only what its sections see, and may not move a record
// out of them (a new student excepted: it joins a class afterwards).
void WorkspaceStore::checkScopeLocked(const std::vector<RecordChange>& changes) const {
  // Two passes: each existing target must already be in scope; then every change is overlaid on a
  // copy of the records, and each changed record must still be in scope as judged over that
  // combined result. An edit whose new data takes an in-scope record out passes the first pass and
  // fails the second.
  const std::vector<std::string> sections = activeSectionsLocked();
  if (sections.empty()) return;
  const RecordSet& records = workspace_->records;
  const SectionScope before(sections, records);
  RecordSet::Editor candidates(records);
  for (const auto& change : changes) {
    const RecordPtr existing = records.find(change.entityType, change.entityId);
    if (existing && !before.keeps(*existing)) {
      throw UserError("Cet enregistrement est hors du périmètre de votre poste.", "out_of_scope");
    }
    RecordFields candidate;
    candidate.schoolId = workspace_->schoolId;
    candidate.entityType = change.entityType;
    candidate.entityId = change.entityId;
    // The change's fields are written over the stored data key by key, so a partial upsert is
    // judged with its untouched fields; a delete, with empty data, keeps the stored fields.
    // Non-object data is ignored.
    Json data = existing ? Json::parse(existing->data()) : Json::object();
    if (change.data.is_object()) {
      for (const auto& [key, value] : change.data.items()) data[key] = value;
    }
    candidate.data = objectText(data);
    candidates.put(candidate);
  }
  const RecordSet after = candidates.finish();
  // The scope is built over the candidate set, so changes of one batch are judged together rather
  // than one at a time.
  const SectionScope scope(sections, after);
  for (const auto& change : changes) {
    // A student not yet among the records is let through even when outside the sections.
    const bool newStudent =
        change.entityType == "student" && !records.find(change.entityType, change.entityId);
    if (!newStudent && !scope.keeps(*after.find(change.entityType, change.entityId))) {
      throw UserError("Cette modification sort du périmètre de votre poste.", "out_of_scope");
    }
  }
}

WorkspacePtr WorkspaceStore::upsert(const std::string& entityType, const std::string& entityId,
                                    Json data) {
  return mutate({RecordChange{entityType, entityId, "upsert", std::move(data)}});
}

WorkspacePtr WorkspaceStore::remove(const std::string& entityType, const std::string& entityId) {
  return mutate({RecordChange{entityType, entityId, "delete", Json::object()}});
}

// Under one lock: scope check, outbox entries built, merged, overlaid on the records and stored.
// An empty change list returns the current workspace without storing or notifying.
WorkspacePtr WorkspaceStore::mutate(const std::vector<RecordChange>& changes,
                                    const std::string& changedScope) {
  bool flush = false;
  {
    std::lock_guard lock(mutex_);
    if (!workspace_) throw UserError(kNoSchoolOpenMessage, "no_school");
    if (changes.empty()) return workspace_;
    checkScopeLocked(changes);
    // The base version comes from the scoped read view, so a record that view does not show gives
    // baseVersion 0.
    const ReadView view(workspace_->records, state_ ? state_->failures : std::vector<Failure>{},
                        scopeFilterLocked());
    std::vector<OutboxEntryPtr> mutations;
    for (const auto& change : changes) {
      OutboxEntry entry;
      entry.mutationId = newId();
      entry.entityType = change.entityType;
      entry.entityId = change.entityId;
      // Any operation other than "delete" is queued as an upsert.
      entry.operation = change.operation == "delete" ? "delete" : "upsert";
      const RecordPtr seen = view.record(change.entityType, change.entityId);
      entry.baseVersion = seen ? seen->version() : 0;
      entry.clientUpdatedAt = now();
      entry.data = change.data.is_object() ? change.data : Json::object();
      mutations.push_back(makeEntry(std::move(entry)));
    }
    if (!state_) throw UserError(kNoOfflineState, "no_offline_state");
    // The previous outbox is kept to tell whether a delete targets a record created only locally.
    const Outbox previous = state_->outbox;
    Outbox merged = mergeIntoOutbox(previous, mutations);
    RecordSet records = overlayMutations(state_->schoolId, state_->records, mutations);
    // A delete that cancelled a creation the service never saw: the record simply goes.
    RecordSet::Editor editor(records);
    // Example: a student created and then deleted before any flush: `previous` holds the creation,
    // and if mergeIntoOutbox leaves no entry for that pair, the overlaid record is removed
    // outright. If `merged` still holds one, the record stays.
    for (const auto& mutation : mutations) {
      if (!mutation->isDelete()) continue;
      auto samePair = [&](const OutboxEntryPtr& entry) {
        return entry->isMutation() && entry->entityType == mutation->entityType &&
               entry->entityId == mutation->entityId;
      };
      const bool wasCreation = std::any_of(previous.begin(), previous.end(), [&](const auto& e) {
        return samePair(e) && e->isCreation();
      });
      if (wasCreation && std::none_of(merged.begin(), merged.end(), samePair)) {
        editor.remove(mutation->entityType, mutation->entityId);
      }
    }
    state_->records = editor.finish();
    state_->outbox = std::move(merged);
    state_->lastSyncError.reset();
    rebuildWorkspaceLocked(true);
    storeLocked();
    // The flush is requested after the lock is released, so the caller returns without waiting on
    // the network.
    flush = browserOnline_ && !serviceUnreachable_;
  }
  notify();
  if (!changedScope.empty()) dataChanged(changedScope);
  if (flush) requestBackgroundFlush();
  return workspace();
}

// The entry is built under the lock, with a scope check of the payload's studentId for restricted
// posts; the network call runs without it. Offline or retryable failures queue the command; a
// rejection, conflict or missing acknowledgement raises UserError.
Json WorkspaceStore::executeCommand(const CommandRequest& request) {
  OutboxEntry entry;
  std::string schoolId;
  bool offline = false;
  {
    std::lock_guard lock(mutex_);
    if (!workspace_ || !state_) throw UserError(kNoSchoolOpenMessage, "no_school");
    auto student = request.payload.find("studentId");
    if (!activeSectionsLocked().empty() && student != request.payload.end() &&
        student->is_string()) {
      const ReadView view(workspace_->records, state_->failures, scopeFilterLocked());
      if (!view.record("student", student->get<std::string>())) {
        throw UserError("Cet élève est hors du périmètre de votre poste.", "out_of_scope");
      }
    }
    // A caller's mutationId is kept, so the same request sent again carries the same id.
    entry.mutationId = request.mutationId.value_or(newId());
    entry.commandType = request.commandType;
    entry.aggregateId = request.aggregateId;
    entry.baseVersion = request.baseVersion;
    entry.clientUpdatedAt = now();
    entry.payload = request.payload.is_object() ? request.payload : Json::object();
    entry.optimisticRecord = request.optimisticRecord;
    schoolId = state_->schoolId;
    offline = !browserOnline_ || serviceUnreachable_;
  }
  const OutboxEntryPtr command = makeEntry(std::move(entry));
  auto queued = [&] {
    enqueueCommand(command);
    return Json{{"queued", true},
                {"mutationId", command->mutationId},
                {"aggregateId", command->aggregateId}};
  };
  // Known offline: queued without trying the network.
  if (offline) return queued();

  Json answer;
  try {
    answer = dependencies_.session.authenticatedClient().command(schoolId, toWireJson(*command));
  } catch (const std::exception& error) {
    // A non-retryable error propagates and nothing is queued; a retryable one queues the command,
    // and only a NetworkError also marks the service unreachable.
    if (!isRetryable(error, !online())) throw;
    if (dynamic_cast<const NetworkError*>(&error)) {
      std::lock_guard lock(mutex_);
      serviceUnreachable_ = true;
    }
    return queued();
  }
  // Finds this command's item in the named list by mutationId; items of other mutations are
  // ignored.
  auto itemOf = [&](const char* list) -> const Json* {
    auto items = answer.find(list);
    if (items == answer.end() || !items->is_array()) return nullptr;
    for (const auto& item : *items) {
      if (item.is_object() && item.value("mutationId", "") == command->mutationId) return &item;
    }
    return nullptr;
  };
  // Rejection is checked before conflicts and acknowledgement; an empty code becomes "rejected".
  if (const Json* rejection = itemOf("rejected")) {
    const std::string code = rejection->value("code", "");
    throw UserError(commandRejectionMessage(code), code.empty() ? "rejected" : code);
  }
  if (itemOf("conflicts")) {
    throw UserError("Cette opération a été modifiée sur un autre poste. Rechargez les données.",
                    "conflict");
  }
  const Json* acknowledgement = itemOf("acknowledged");
  if (!acknowledgement) {
    throw UserError("L’API n’a pas confirmé l’opération financière.", "not_acknowledged");
  }
  {
    std::lock_guard lock(mutex_);
    // The answer is applied only if the same school is still open; if another was opened or none
    // is, the records are dropped but the result is still returned.
    if (state_ && state_->schoolId == schoolId) {
      RecordSet::Editor editor(state_->records);
      auto records = acknowledgement->find("records");
      if (records != acknowledgement->end() && records->is_array()) {
        for (const auto& item : *records) {
          RecordFields fields = recordFromJson(item);
          fields.schoolId = schoolId;
          editor.put(fields);
        }
      }
      state_->records = editor.finish();
      auto cursor = acknowledgement->find("cursor");
      // The cursor only moves forward, as in openSchool.
      if (cursor != acknowledgement->end() && cursor->is_number_integer())
        state_->cursor = std::max(state_->cursor, cursor->get<int64_t>());
      state_->lastSyncedAt = now();
      state_->lastSyncError.reset();
      serviceUnreachable_ = false;
      // Marked as not loaded from the local copy, since the records now include the service's
      // answer.
      rebuildWorkspaceLocked(false);
      storeLocked();
    }
  }
  notify();
  auto result = acknowledgement->find("result");
  // Without a result the caller gets a null Json.
  return result != acknowledgement->end() ? *result : Json();
}

// The command is merged into the outbox and applied to the records at once; the retry attempt and
// next retry time are reset. No flush is requested here.
void WorkspaceStore::enqueueCommand(const OutboxEntryPtr& command) {
  {
    std::lock_guard lock(mutex_);
    if (!state_) throw UserError(kNoSchoolOpenMessage, "no_school");
    state_->outbox = mergeIntoOutbox(state_->outbox, {command});
    state_->records = applyPendingOperations(state_->schoolId, state_->records, {command});
    state_->lastSyncError.reset();
    state_->retryAttempt = 0;
    state_->nextRetryAt.reset();
    rebuildWorkspaceLocked(true);
    storeLocked();
  }
  notify();
}

// --- plumbing

void WorkspaceStore::storeLocked() {
  // state_ takes what write returns; the caller holds mutex_ and state_ has a value.
  state_ = dependencies_.offline.write(*state_);
  // The school list shows the copy's name and counts without opening it.
  keepLocalCopySummary(dependencies_.localValues, state_->accountId, state_->schoolId,
                       summarizeLocalCopy(state_->records, state_->schoolId));
}

// workspace_ is replaced by a new object, so workspaces already handed out keep their old records.
// pendingSync counts every outbox entry, commands included.
void WorkspaceStore::rebuildWorkspaceLocked(bool loadedFromSnapshot) {
  auto workspace = std::make_shared<Workspace>();
  workspace->schoolId = state_->schoolId;
  workspace->cursor = state_->cursor;
  workspace->records = structuralOnly_ ? structuralSubset(state_->records) : state_->records;
  workspace->selectedYearId = state_->selectedYearId;
  workspace->pendingSync = static_cast<int64_t>(state_->outbox.size());
  workspace->loadedFromSnapshot = loadedFromSnapshot;
  workspace_ = std::move(workspace);
}

SyncStateEvent WorkspaceStore::eventLocked() const {
  const SyncCounters counters = countersLocked();
  SyncStateEvent event;
  // `online` is the browser flag alone, reachability is separate, unlike online() which combines
  // both.
  event.online = browserOnline_;
  event.serviceReachable = !serviceUnreachable_;
  event.schoolId = counters.schoolId;
  event.pending = counters.pending;
  event.conflicts = counters.conflicts;
  event.errors = counters.failures;
  event.lastSyncedAt = counters.lastSyncedAt;
  event.lastError = counters.lastSyncError;
  return event;
}

// notifyMutex_ orders deliveries, and each event is computed after taking it, so a later delivery
// never carries an older state. The listener list is copied so they run without mutex_.
void WorkspaceStore::notify() {
  std::lock_guard publishing(notifyMutex_);
  SyncStateEvent event;
  std::vector<SyncListener> listeners;
  {
    std::lock_guard lock(mutex_);
    event = eventLocked();
    listeners = listeners_;
  }
  for (const auto& listener : listeners) {
    if (listener.syncState) listener.syncState(event);
  }
}

// Not ordered by notifyMutex_; the scope is "manual", "year" or a caller's changedScope.
void WorkspaceStore::dataChanged(const std::string& scope) {
  std::vector<SyncListener> listeners;
  {
    std::lock_guard lock(mutex_);
    listeners = listeners_;
  }
  for (const auto& listener : listeners) {
    if (listener.dataChanged) listener.dataChanged(scope);
  }
}

SyncCounters WorkspaceStore::counters() const {
  std::lock_guard lock(mutex_);
  return countersLocked();
}

// No school: default counters. latestFailure is the last entry of failures.
SyncCounters WorkspaceStore::countersLocked() const {
  SyncCounters counters;
  if (!state_) return counters;
  counters.schoolId = state_->schoolId;
  counters.pending = static_cast<int64_t>(state_->outbox.size());
  counters.conflicts = static_cast<int64_t>(state_->conflicts.size());
  counters.failures = static_cast<int64_t>(state_->failures.size());
  counters.lastSyncedAt = state_->lastSyncedAt;
  counters.lastSyncError = state_->lastSyncError;
  if (!state_->failures.empty()) counters.latestFailure = state_->failures.back();
  return counters;
}

std::vector<Conflict> WorkspaceStore::conflicts() const {
  std::lock_guard lock(mutex_);
  return state_ ? state_->conflicts : std::vector<Conflict>{};
}

std::vector<Failure> WorkspaceStore::failures() const {
  std::lock_guard lock(mutex_);
  return state_ ? state_->failures : std::vector<Failure>{};
}

// A copy taken under the lock.
std::optional<OfflineState> WorkspaceStore::stateForTest() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// A flag, not a queue: several requests made while a flush runs lead to one more flush.
void WorkspaceStore::requestBackgroundFlush() {
  {
    std::lock_guard lock(mutex_);
    flushRequested_ = true;
  }
  backgroundChanged_.notify_all();
}

// Waits with mutex_ held and drops it around flushPending, so edits and reads go on during the
// network work. Exceptions are swallowed so the thread keeps running.
void WorkspaceStore::runBackgroundFlushes() {
  std::unique_lock lock(mutex_);
  while (true) {
    // stopping_ wins over a pending request, so a request made during teardown is never run.
    backgroundChanged_.wait(lock, [&] { return stopping_ || flushRequested_; });
    if (stopping_) return;
    flushRequested_ = false;
    flushRunning_ = true;
    lock.unlock();
    try {
      flushPending();
    } catch (const std::exception&) {
      // Recorded in the state and announced by flushPending.
    }
    lock.lock();
    flushRunning_ = false;
    backgroundChanged_.notify_all();
  }
}

// Returns once nothing is requested or running, or when stopping; a request made right after it
// returns is not waited for.
void WorkspaceStore::waitForBackgroundSync() {
  std::unique_lock lock(mutex_);
  backgroundChanged_.wait(lock, [&] { return stopping_ || (!flushRequested_ && !flushRunning_); });
}

}  // namespace vantrel
