/*
 * Checks the status screen's pure helpers and its whole JSON view against fixed cases. Small
 * builders make snapshots, mutation failures and command failures carrying only the fields the
 * view reads. Each table test runs every case and tags a mismatch with its input or its expected
 * text. The two view tests compare the serialized view with a parsed JSON literal, so the
 * literal's layout does not matter.
 */
#include "sync/sync_status_view.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace sync_status_view_test {

// Sets only the four fields that the state counter and the counters block read; everything else
// keeps its default.
AppSyncSnapshot snapshotOf(bool online, int64_t conflicts, int64_t failures, int64_t pending) {
  AppSyncSnapshot snapshot;
  snapshot.online = online;
  snapshot.conflicts = conflicts;
  snapshot.failures = failures;
  snapshot.pendingSync = pending;
  return snapshot;
}

Failure mutationFailure(const std::string& entityType, const std::string& entityId, Json data,
                        const std::string& code = "permission_denied") {
  Failure failure;
  // The mutation identifier is built from the record identifier, so "co-1" gives "m-co-1".
  failure.mutationId = "m-" + entityId;
  failure.code = code;
  failure.detectedAt = "2025-03-01T10:00:00Z";
  failure.operation.entityType = entityType;
  failure.operation.entityId = entityId;
  failure.operation.data = std::move(data);
  return failure;
}

Failure commandFailure(const std::string& aggregateId) {
  Failure failure;
  failure.mutationId = "m-cmd";
  failure.code = "invalid_operation";
  failure.operation.commandType = "payment.record";
  failure.operation.aggregateId = aggregateId;
  // This name must never appear in the output, because a command's line is named by its aggregate.
  failure.operation.payload = {{"name", "not the name"}};
  return failure;
}

TEST(SyncStatusView, StateCounterTakesTheFirstMatch) {
  struct Case {
    AppSyncSnapshot snapshot;
    const char* state;
  };
  // Every case also sets the counters that rank below its expected state, so a case passes only if
  // the checks run in order.
  const std::vector<Case> cases = {
      {snapshotOf(false, 1, 1, 1), "Hors connexion"},
      {snapshotOf(true, 1, 1, 1), "Conflits à résoudre"},
      {snapshotOf(true, 0, 2, 3), "Erreur"},
      {snapshotOf(true, 0, 0, 3), "En attente"},
      {snapshotOf(true, 0, 0, 0), "À jour"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(syncStateCounter(test.snapshot), test.state) << test.state;
  }
}

TEST(SyncStatusView, EntityLabelsFallBackToTheTypeWithBlanks) {
  // The last two types have no label: underscores turn into blanks, and a type without underscores
  // comes back unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"evaluation_type", "Type d’évaluation"},
      {"holiday_enrollment", "Inscription aux cours de vacances"},
      {"role_permissions", "Permissions"},
      {"expense", "Dépense"},
      {"cash_session_close", "cash session close"},
      {"attendance", "attendance"},
  };
  for (const auto& [type, label] : cases) EXPECT_EQ(syncEntityLabel(type), label) << type;
}

TEST(SyncStatusView, PayloadNameFollowsTheFieldOrder) {
  struct Case {
    Json payload;
    const char* name;
  };
  // The cases list keys out of field order: "title" beats "id", and "name" beats both "label" and
  // "title". A blank name yields to "label", an integer prints as digits, and a boolean name or a
  // non-object payload gives the default.
  const std::vector<Case> cases = {
      {{{"id", "x"}, {"title", "Devoir 1"}}, "Devoir 1"},
      {{{"label", "L"}, {"title", "T"}, {"name", "N"}}, "N"},
      {{{"name", "   "}, {"label", "Trimestre 1"}}, "Trimestre 1"},
      {{{"matricule", "M-12"}, {"id", "st-1"}}, "M-12"},
      {{{"name", 7}, {"id", "x"}}, "7"},
      {{{"id", 42}}, "42"},
      {{{"name", true}, {"amount", 3}}, "Données structurées"},
      {Json::object(), "Données structurées"},
      {Json::array({"name"}), "Données structurées"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(syncPayloadName(test.payload), test.name) << test.payload.dump();
  }
}

TEST(SyncStatusView, FailureLineNamesKindAndData) {
  struct Case {
    Failure failure;
    const char* line;
  };
  // The student's name beats its matricule because "name" comes first in the field list; a blank
  // title falls back to the record identifier.
  const std::vector<Case> cases = {
      {mutationFailure("student", "st-1", {{"matricule", "M-1"}, {"name", "Awa DOSSOU"}}),
       "Élève : Awa DOSSOU"},
      {mutationFailure("student_enrollment", "en-1", {{"label", "CM1 A"}}), "Inscription : CM1 A"},
      {mutationFailure("fee_plan", "fp-1", {{"title", " "}}), "Plan de frais : fp-1"},
      // Kinds outside the failure list read "Donnée", even those with an entity label.
      {mutationFailure("expense", "e-1", Json::object()), "Donnée : e-1"},
      {mutationFailure("school_year", "", Json::object()), "Donnée : Donnée concernée"},
      {commandFailure("pay-9"), "Donnée : pay-9"},
      {commandFailure(""), "Donnée : Donnée concernée"},
  };
  for (const auto& test : cases) EXPECT_EQ(syncFailureLine(test.failure), test.line) << test.line;
}

TEST(SyncStatusView, FailureErrorTextPerCode) {
  // The last code has no text of its own and comes back as is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"duplicate_active_entity",
       "Cette donnée existe déjà sur le serveur. Vérifiez le doublon local avant de réessayer."},
      {"permission_denied", "Votre accès ne permet pas d’envoyer cette modification."},
      {"invalid_operation",
       "Le service de synchronisation ne reconnaît pas encore cette donnée. Mettez le service à "
       "jour puis réessayez l’envoi."},
      {"version_conflict", "version_conflict"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(syncFailureErrorText(code), text) << code;
}

TEST(SyncStatusView, ShowsTheLatestFailureAndLabelledConflicts) {
  // Conflicts, failures and pending entries are all set, so the state reads "Conflits à résoudre".
  AppSyncSnapshot snapshot = snapshotOf(true, 2, 2, 3);
  snapshot.syncState = SyncState::kError;
  snapshot.lastSyncedAt = "2025-03-01T09:00:00Z";
  Conflict withLocal;
  withLocal.id = "c1";
  withLocal.entityType = "class";
  withLocal.entityId = "cl-1";
  withLocal.localPayload = {{"name", "CM1 A"}};
  withLocal.serverPayload = {{"name", "CM1 B"}};
  withLocal.serverVersion = 4;
  withLocal.detectedAt = "2025-03-01T10:00:00Z";
  withLocal.hasLocalMutation = true;
  // This conflict has no local mutation, so canCleanUp becomes true. Its server payload and
  // version stay unset, which gives the default name and "Version 0".
  Conflict stale;
  stale.id = "c2";
  stale.entityType = "grade_entry";
  stale.entityId = "ge-1";
  stale.localPayload = {{"value", 12}};
  stale.detectedAt = "2025-03-01T11:00:00Z";

  // The command failure comes last, so it becomes latestFailure, and its code selects the
  // invalid_operation text.
  const Json view = syncStatusView(
      snapshot, {withLocal, stale},
      {mutationFailure("course", "co-1", {{"name", "Maths"}}), commandFailure("pay-9")},
      "Modification refusée : invalid_operation");

  // Both sides are dumped, so key order and spacing follow the same serializer.
  EXPECT_EQ(view.dump(), Json::parse(R"({
    "online": true, "network": "En ligne", "state": "Conflits à résoudre",
    "counters": {"pending": 3, "failures": 2, "conflicts": 2},
    "lastSyncedAt": "2025-03-01T09:00:00Z",
    "lastSyncError": "Modification refusée : invalid_operation",
    "notices": [{"title": "Synchronisation à vérifier", "text": "Une erreur demande votre attention.",
                 "to": "/app/status"}],
    "latestFailure": {"mutationId": "m-cmd", "line": "Donnée : pay-9",
      "error": "Le service de synchronisation ne reconnaît pas encore cette donnée. Mettez le service à jour puis réessayez l’envoi."},
    "canCleanUp": true,
    "conflicts": [
      {"id": "c1", "entityLabel": "Classe", "entityId": "cl-1", "localName": "CM1 A",
       "serverName": "CM1 B", "serverVersion": "Version 4", "detectedAt": "2025-03-01T10:00:00Z",
       "hasLocalMutation": true},
      {"id": "c2", "entityLabel": "Note", "entityId": "ge-1", "localName": "Données structurées",
       "serverName": "Données structurées", "serverVersion": "Version 0",
       "detectedAt": "2025-03-01T11:00:00Z", "hasLocalMutation": false}]})")
                             .dump());
}

TEST(SyncStatusView, NothingToShowOffline) {
  // Offline with two pending entries and no failures or conflicts: the state reads "Hors
  // connexion" rather than "En attente", and the omitted error reads "Aucune".
  const Json view = syncStatusView(snapshotOf(false, 0, 0, 2), {}, {});
  // Two notices are expected here: one for the lost connection and one counting the pending
  // modifications.
  EXPECT_EQ(view.dump(), Json::parse(R"({
    "online": false, "network": "Hors connexion", "state": "Hors connexion",
    "counters": {"pending": 2, "failures": 0, "conflicts": 0},
    "lastSyncedAt": null, "lastSyncError": "Aucune",
    "notices": [{"title": "Connexion interrompue", "text": "Vantrel continue de fonctionner hors connexion.",
                 "to": "/app/status"},
                {"title": "Données à synchroniser", "text": "2 modifications en attente.", "to": "/app/status"}],
    "latestFailure": null, "canCleanUp": false, "conflicts": []})")
                             .dump());
}

}  // namespace sync_status_view_test
}  // namespace vantrel
