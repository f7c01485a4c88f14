/*
 * Drives syncLabel, syncNotices and notificationsSummary with hand-built snapshots and no store. A
 * table pairs connectivity, state and pending count with the expected label and notice titles.
 * Then come the plural of the pending text, an unreachable service while online, and the summary
 * for zero, one and two items.
 */
#include "sync/app_sync_state.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace app_sync_state_test {

TEST(SyncLabel, SaysOfflineFirstThenTheSyncState) {
  struct Case {
    bool online;
    SyncState state;
    int64_t pending;
    const char* label;
    std::vector<std::string> notices;  // titles
  };
  // Offline rows show the offline label whatever the state. The syncing row still gets the pending
  // notice, since only error suppresses it.
  const std::vector<Case> cases = {
      {false, SyncState::kSynced, 0, "Hors connexion", {"Connexion interrompue"}},
      {false,
       SyncState::kPending,
       3,
       "Hors connexion · 3 en attente",
       {"Connexion interrompue", "Données à synchroniser"}},
      {false,
       SyncState::kError,
       1,
       "Hors connexion · 1 en attente",
       {"Connexion interrompue", "Synchronisation à vérifier"}},
      {true, SyncState::kSynced, 0, "Synchronisé", {}},
      {true, SyncState::kSyncing, 2, "Synchronisation…", {"Données à synchroniser"}},
      {true, SyncState::kError, 0, "À vérifier", {"Synchronisation à vérifier"}},
      {true, SyncState::kPending, 1, "À synchroniser", {"Données à synchroniser"}},
  };
  for (const auto& test : cases) {
    AppSyncSnapshot snapshot;
    snapshot.online = test.online;
    snapshot.syncState = test.state;
    snapshot.pendingSync = test.pending;
    EXPECT_EQ(syncLabel(snapshot), test.label);
    std::vector<std::string> titles;
    for (const auto& notice : syncNotices(snapshot)) titles.push_back(notice.title);
    EXPECT_EQ(titles, test.notices) << test.label;
  }
  // A default snapshot is online and reachable, so the pending notice is the first and only one.
  AppSyncSnapshot pending;
  pending.pendingSync = 1;
  EXPECT_EQ(syncNotices(pending)[0].text, "1 modification en attente.");
  pending.pendingSync = 4;
  EXPECT_EQ(syncNotices(pending)[0].text, "4 modifications en attente.");

  // Online, but the service could not be reached: the screens say offline all the same.
  AppSyncSnapshot unreachable;
  unreachable.serviceReachable = false;
  unreachable.pendingSync = 1;
  EXPECT_EQ(syncLabel(unreachable), "Hors connexion · 1 en attente");
  EXPECT_EQ(syncNotices(unreachable)[0].title, "Connexion interrompue");

  EXPECT_EQ(notificationsSummary(0), "Tout est à jour");
  EXPECT_EQ(notificationsSummary(1), "1 élément à consulter");
  EXPECT_EQ(notificationsSummary(2), "2 éléments à consulter");
}

}  // namespace app_sync_state_test
}  // namespace vantrel
