/*
 * Builds the sync status screen's JSON and its action messages from a sync snapshot and the
 * store's conflicts and failures. Static maps turn record types and rejection codes into French
 * texts, and nameOf picks a readable name out of a record payload; both feed the failure line and
 * the conflict rows. The action functions call the WorkspaceStore before returning any text, so an
 * exception from the store reaches the caller with no message.
 */
#include "sync/sync_status_view.h"

#include <array>
#include <map>

namespace vantrel {
namespace {

using Texts = std::map<std::string, std::string, std::less<>>;

// The kinds a failure line names; every other type reads "Donnée".
const Texts& failureKinds() {
  // Narrower than entityLabels: a type such as "expense" has an entity label, yet its failure line
  // still reads "Donnée".
  static const Texts kinds = {
      {"subject", "Matière"},        {"class", "Classe"},  {"course", "Cours"},
      {"teacher", "Enseignant"},     {"student", "Élève"}, {"student_enrollment", "Inscription"},
      {"fee_plan", "Plan de frais"},
  };
  return kinds;
}

// Conflict rows use these labels; a type that is not listed falls back to its own name in
// syncEntityLabel.
const Texts& entityLabels() {
  static const Texts labels = {
      {"subject", "Matière"},
      {"class", "Classe"},
      {"course", "Cours"},
      {"teacher", "Enseignant"},
      {"school_year", "Année scolaire"},
      {"evaluation_type", "Type d’évaluation"},
      {"fee_plan", "Plan de frais"},
      {"role_permissions", "Permissions"},
      {"grading_profile", "Paramètres de notation"},
      {"bulletin_template", "Modèle de bulletin"},
      {"grade_entry", "Note"},
      {"student", "Élève"},
      {"payment", "Paiement"},
      {"holiday_session", "Session de cours de vacances"},
      {"holiday_class", "Classe de vacances"},
      {"holiday_enrollment", "Inscription aux cours de vacances"},
      {"holiday_payment", "Paiement des cours de vacances"},
      {"holiday_subject", "Matière des cours de vacances"},
      {"holiday_grade", "Note des cours de vacances"},
      {"expense", "Dépense"},
  };
  return labels;
}

// Only these rejection codes have a text; syncFailureErrorText shows any other code verbatim.
const Texts& failureCodeTexts() {
  static const Texts texts = {
      {"duplicate_active_entity",
       "Cette donnée existe déjà sur le serveur. Vérifiez le doublon local avant de réessayer."},
      {"permission_denied", "Votre accès ne permet pas d’envoyer cette modification."},
      {"invalid_operation",
       "Le service de synchronisation ne reconnaît pas encore cette donnée. Mettez le service à "
       "jour puis réessayez l’envoi."},
  };
  return texts;
}

// An empty text counts as blank too, since find_first_not_of then returns npos.
bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

// The first of the naming fields holding a non-blank text or a number.
std::optional<std::string> nameOf(const Json& payload) {
  // Arrays, strings and null have no fields to search.
  if (!payload.is_object()) return std::nullopt;
  static constexpr std::array<const char*, 5> kFields = {"name", "title", "label", "matricule",
                                                         "id"};
  // The field order decides, not the payload's key order: with both "id" and "title" present, the
  // title wins. A field holding a blank text, a boolean or an object is skipped and the next field
  // is tried.
  for (const char* field : kFields) {
    auto it = payload.find(field);
    if (it == payload.end()) continue;
    if (it->is_string() && !isBlank(it->get<std::string>())) return it->get<std::string>();
    if (it->is_number_integer()) return it->dump();
    if (it->is_number_float()) {
      const double value = it->get<double>();
      // A float with an integral value prints without a fraction, so 7.0 reads "7"; 7.5 keeps the
      // JSON text from dump.
      if (value == static_cast<double>(static_cast<int64_t>(value)))
        return std::to_string(static_cast<int64_t>(value));
      return it->dump();
    }
  }
  return std::nullopt;
}

std::string failureKind(const std::string& entityType) {
  auto it = failureKinds().find(entityType);
  return it != failureKinds().end() ? it->second : "Donnée";
}

Json optionalText(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

std::string syncStateCounter(const AppSyncSnapshot& snapshot) {
  // The checks are ordered: offline wins even with conflicts, failures and pending entries
  // present, and conflicts outrank failures.
  if (!isConnected(snapshot)) return "Hors connexion";
  if (snapshot.conflicts > 0) return "Conflits à résoudre";
  if (snapshot.failures > 0) return "Erreur";
  if (snapshot.pendingSync > 0) return "En attente";
  return "À jour";
}

std::string syncEntityLabel(const std::string& entityType) {
  auto it = entityLabels().find(entityType);
  if (it != entityLabels().end()) return it->second;
  std::string label = entityType;
  // Only underscores change: "cash_session_close" becomes "cash session close", and letters keep
  // their case.
  for (char& c : label) {
    if (c == '_') c = ' ';
  }
  return label;
}

std::string syncPayloadName(const Json& payload) {
  return nameOf(payload).value_or("Données structurées");
}

std::string syncFailureLine(const Failure& failure) {
  const OutboxEntry& entry = failure.operation;
  if (entry.isCommand()) {
    // A command's line ignores its payload and is named by its aggregate identifier alone.
    const std::string name = entry.aggregateId.empty() ? "Donnée concernée" : entry.aggregateId;
    return failureKind("payment") + " : " + name;
  }
  // The name comes from the data, else from the record identifier; a fee_plan with a blank title
  // and id "fp-1" reads "Plan de frais : fp-1".
  std::string name = nameOf(entry.data).value_or(entry.entityId);
  if (name.empty()) name = "Donnée concernée";
  return failureKind(entry.entityType) + " : " + name;
}

std::string syncFailureErrorText(const std::string& code) {
  auto it = failureCodeTexts().find(code);
  // An unknown code such as "version_conflict" is returned unchanged.
  return it != failureCodeTexts().end() ? it->second : code;
}

Json syncStatusView(const AppSyncSnapshot& snapshot, const std::vector<Conflict>& conflicts,
                    const std::vector<Failure>& failures,
                    const std::optional<std::string>& lastSyncError) {
  Json notices = Json::array();
  for (const SyncNotice& notice : syncNotices(snapshot)) {
    notices.push_back({{"title", notice.title}, {"text", notice.text}, {"to", notice.to}});
  }
  Json latestFailure = nullptr;
  if (!failures.empty()) {
    const Failure& latest = failures.back();
    latestFailure = {{"mutationId", latest.mutationId},
                     {"line", syncFailureLine(latest)},
                     {"error", syncFailureErrorText(latest.code)}};
  }
  Json rows = Json::array();
  bool canCleanUp = false;
  for (const Conflict& conflict : conflicts) {
    // Becomes true once any conflict has no local mutation, which is the only kind that automatic
    // clean-up handles.
    canCleanUp = canCleanUp || !conflict.hasLocalMutation;
    rows.push_back({{"id", conflict.id},
                    {"entityLabel", syncEntityLabel(conflict.entityType)},
                    {"entityId", conflict.entityId},
                    {"localName", syncPayloadName(conflict.localPayload)},
                    {"serverName", syncPayloadName(conflict.serverPayload)},
                    {"serverVersion", "Version " + std::to_string(conflict.serverVersion)},
                    {"detectedAt", conflict.detectedAt},
                    {"hasLocalMutation", conflict.hasLocalMutation}});
  }
  return Json{
      {"online", isConnected(snapshot)},
      {"network", isConnected(snapshot) ? "En ligne" : "Hors connexion"},
      {"state", syncStateCounter(snapshot)},
      {"counters",
       {{"pending", snapshot.pendingSync},
        {"failures", snapshot.failures},
        {"conflicts", snapshot.conflicts}}},
      {"lastSyncedAt", optionalText(snapshot.lastSyncedAt)},
      {"lastSyncError", lastSyncError && !lastSyncError->empty() ? *lastSyncError : "Aucune"},
      {"notices", std::move(notices)},
      {"latestFailure", std::move(latestFailure)},
      {"canCleanUp", canCleanUp},
      {"conflicts", std::move(rows)}};
}

std::string discardSyncFailure(WorkspaceStore& store, const std::string& mutationId) {
  // Discarding an unknown identifier removes nothing but still returns the message.
  store.discardFailure(mutationId);
  return "Cette tentative a été retirée. La donnée locale reste disponible pour correction.";
}

std::string resolveSyncConflict(WorkspaceStore& store, const std::string& conflictId,
                                const std::string& choice) {
  // The store raises before any message is chosen when the conflict is gone or no school is open.
  // Any choice other than "keep_local" keeps the service's version there, which matches the second
  // message.
  store.resolveConflict(conflictId, choice);
  return choice == "keep_local"
             ? "La version locale a été renvoyée avec la version serveur comme nouvelle base."
             : "La version serveur a remplacé la modification locale en conflit.";
}

SyncRetry retrySyncFailures(WorkspaceStore& store, AppSyncState& sync) {
  SyncRetry retry;
  // Failures are requeued first, whatever the connection; offline, the entries wait in the outbox.
  retry.count = store.retryFailures();
  // The snapshot's online flag decides. Online, the message is synchronizeNow's, and any exception
  // it raises leaves the entries already requeued.
  retry.message = sync.snapshot().online
                      ? sync.synchronizeNow()
                      : std::to_string(retry.count) +
                            " tentative(s) seront envoyées dès le retour de la connexion.";
  return retry;
}

}  // namespace vantrel
