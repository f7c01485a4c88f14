/*
 * Builds the action catalog once and answers lookups on it. The action and withBusyLabel helpers,
 * with the four Handling presets, produce the rows. getAction scans the rows by identifier;
 * isKnownAction and isActionAllowed both go through getAction. toJson, with the wireName
 * functions, turns a definition into the interface's form. The catalog lives in a function-local
 * static, so every pointer handed out points into that one vector.
 */
#include "screens/action_catalog.h"

#include <algorithm>

namespace vantrel {
namespace {

// Short aliases so each catalog row fits on a line or two; they are the enum values themselves.
constexpr auto kPrimary = ActionTone::kPrimary;
constexpr auto kSecondary = ActionTone::kSecondary;
constexpr auto kDanger = ActionTone::kDanger;
constexpr auto kNavigation = ActionEffect::kNavigation;
constexpr auto kModal = ActionEffect::kModal;
constexpr auto kConfirmation = ActionEffect::kConfirmation;
constexpr auto kExport = ActionEffect::kExport;

// The four ways the catalog's actions stand to the service, the audit trail and the outbox.
struct Handling {
  OfflineMode offline;
  AuditMode audit;
  SyncMode sync;
};
// A change queued in the outbox and audited.
constexpr Handling kQueuedChange{OfflineMode::kQueued, AuditMode::kRequired, SyncMode::kOutbox};
// Reading the local copy.
constexpr Handling kLocalRead{OfflineMode::kLocal, AuditMode::kNone, SyncMode::kNone};
// Work on the local copy that leaves a trace in the audit trail (exports).
constexpr Handling kLocalAudited{OfflineMode::kLocal, AuditMode::kRequired, SyncMode::kNone};
// Work on the local copy whose result goes through the outbox (the student import).
constexpr Handling kLocalAuditedOutbox{OfflineMode::kLocal, AuditMode::kRequired,
                                       SyncMode::kOutbox};

// `ariaLabel` "" when the button is announced by its label; `to` "" without a fixed target.
ActionDefinition action(std::string_view actionId, std::string_view label,
                        std::string_view ariaLabel, std::string_view icon, ActionTone tone,
                        ActionEffect effect, std::vector<std::string> permissions,
                        Handling handling, std::string_view to = {}) {
  // Designated initialisers must follow ActionDefinition's member order. busyLabel is skipped and
  // stays empty until withBusyLabel sets it. With an empty ariaLabel the label is used, so
  // "Modifier la classe" is announced by its label. An empty `to` becomes no target rather than an
  // empty one.
  return {
      .actionId = std::string(actionId),
      .label = std::string(label),
      .ariaLabel = std::string(ariaLabel.empty() ? label : ariaLabel),
      .icon = std::string(icon),
      .tone = tone,
      .effect = effect,
      .permissions = std::move(permissions),
      .offline = handling.offline,
      .audit = handling.audit,
      .sync = handling.sync,
      .to = to.empty() ? std::nullopt : std::optional<std::string>(to),
  };
}

// Takes the definition by value and returns it changed, so it can wrap an action() call directly
// in the catalog list.
ActionDefinition withBusyLabel(ActionDefinition action, std::string_view busyLabel) {
  action.busyLabel = std::string(busyLabel);
  return action;
}

// Rows are grouped by entity. Identifiers must stay unique: getAction returns the first row with a
// given identifier and would hide any later one. Every identifier a screen names has to appear
// here to be offered.
std::vector<ActionDefinition> buildCatalog() {
  // Only subject.catalog.open, student.create and student.import pass a fixed target as the last
  // argument; the other rows get none. The export rows wrap action() in withBusyLabel.
  return {
      action("class.create", "Nouvelle classe", "Créer une classe", "plus", kPrimary, kModal,
             {"classes.write"}, kQueuedChange),
      action("class.open", "Voir la classe", "Voir le détail", "eye", kSecondary, kNavigation,
             {"classes.read"}, kLocalRead),
      action("class.edit", "Modifier la classe", "", "pen", kSecondary, kModal, {"classes.write"},
             kQueuedChange),
      action("class.archive", "Archiver la classe", "", "archive", kSecondary, kConfirmation,
             {"classes.write", "archives.execute"}, kQueuedChange),
      action("class.student.assign", "Ajouter un élève", "", "plus", kPrimary, kModal,
             {"enrollments.write"}, kQueuedChange),
      withBusyLabel(action("class.students.export", "Exporter", "Exporter les élèves", "upload",
                           kSecondary, kExport, {"reports.read"}, kLocalAudited),
                    "Export…"),
      action("class.course.create", "Ajouter un cours", "", "plus", kPrimary, kModal,
             {"courses.write"}, kQueuedChange),
      action("class.results.open-bulletins", "Ouvrir les bulletins", "", "file-text", kSecondary,
             kNavigation, {"results.read"}, kLocalRead),
      withBusyLabel(action("class.results.export", "Exporter", "Exporter les résultats", "upload",
                           kPrimary, kExport, {"results.read", "reports.read"}, kLocalAudited),
                    "Export…"),
      action("subject.create", "Nouvelle matière", "Créer une matière", "plus", kPrimary, kModal,
             {"subjects.write"}, kQueuedChange),
      action("subject.open", "Voir la matière", "Voir le détail", "eye", kSecondary, kNavigation,
             {"subjects.read"}, kLocalRead),
      action("subject.edit", "Modifier", "Modifier la matière", "pen", kSecondary, kModal,
             {"subjects.write"}, kQueuedChange),
      action("subject.archive", "Archiver la matière", "", "archive", kSecondary, kConfirmation,
             {"subjects.write", "archives.execute"}, kQueuedChange),
      action("subject.course.create", "Nouveau cours", "Créer un cours", "plus", kSecondary, kModal,
             {"courses.write"}, kQueuedChange),
      action("subject.catalog.open", "Voir les matières", "", "book", kSecondary, kNavigation,
             {"subjects.read"}, kLocalRead, "/app/administration/subjects"),
      action("course.create", "Nouveau cours", "Créer un cours", "plus", kPrimary, kModal,
             {"courses.write"}, kQueuedChange),
      action("course.bulk.create", "Créer pour plusieurs classes",
             "Créer des cours pour plusieurs classes", "copy", kSecondary, kModal,
             {"courses.write"}, kQueuedChange),
      action("course.open", "Voir le cours", "Voir le détail", "eye", kSecondary, kNavigation,
             {"subjects.read"}, kLocalRead),
      action("course.edit", "Modifier le cours", "", "pen", kPrimary, kModal, {"courses.write"},
             kQueuedChange),
      action("course.archive", "Archiver le cours", "", "archive", kSecondary, kConfirmation,
             {"courses.write", "archives.execute"}, kQueuedChange),
      action("course.grades.open", "Saisir les notes", "", "pen", kSecondary, kNavigation,
             {"grades.write"}, kLocalRead),
      action("course.evaluation.create", "Nouvelle évaluation", "Créer une évaluation", "plus",
             kPrimary, kModal, {"grades.write"}, kQueuedChange),
      action("teacher.create", "Nouvel enseignant", "Créer un enseignant", "plus", kPrimary, kModal,
             {"teachers.write"}, kQueuedChange),
      action("teacher.open", "Voir l’enseignant", "Voir le détail", "eye", kSecondary, kNavigation,
             {"teachers.read"}, kLocalRead),
      action("teacher.edit", "Modifier le profil", "Modifier le profil de l’enseignant", "pen",
             kSecondary, kModal, {"teachers.write"}, kQueuedChange),
      action("teacher.archive", "Archiver l’enseignant", "", "archive", kSecondary, kConfirmation,
             {"teachers.write", "archives.execute"}, kQueuedChange),
      action("teacher.course.create", "Nouvelle affectation", "Créer une affectation", "plus",
             kPrimary, kModal, {"courses.write"}, kQueuedChange),
      action("student.create", "Nouvel élève", "Créer un élève", "plus", kPrimary, kNavigation,
             {"students.write"}, kLocalRead, "/app/administration/students/new"),
      action("student.import", "Importer des élèves", "", "upload", kSecondary, kNavigation,
             {"students.write"}, kLocalAuditedOutbox, "/app/administration/students/import"),
      action("student.open", "Voir l’élève", "Voir le dossier", "eye", kSecondary, kNavigation,
             {"students.read"}, kLocalRead),
      action("student.edit", "Modifier le dossier", "Modifier le dossier de l’élève", "pen",
             kSecondary, kModal, {"students.write"}, kQueuedChange),
      action("student.archive", "Archiver les élèves", "Archiver les élèves sélectionnés",
             "archive", kDanger, kConfirmation, {"students.write", "archives.execute"},
             kQueuedChange),
      action("student.profile.edit", "Modifier le dossier", "Modifier le dossier de l’élève", "pen",
             kPrimary, kModal, {"students.write"}, kQueuedChange),
      action("student.enrollment.change", "Changer de classe", "Changer la classe de l’élève",
             "arrows-rotate", kPrimary, kModal, {"students.write"}, kQueuedChange),
      action("student.payment.create", "Nouveau paiement", "Enregistrer un paiement", "plus",
             kPrimary, kNavigation, {"payments.write"}, kQueuedChange),
      withBusyLabel(
          action("student.results.export", "Exporter", "Exporter les résultats de l’élève",
                 "upload", kSecondary, kExport, {"reports.read"}, kLocalAudited),
          "Export…"),
      action("student.bulletins.open", "Voir les bulletins", "", "file-lines", kSecondary,
             kNavigation, {"results.read"}, kLocalRead),
      action("student.bulletin.generate", "Générer le bulletin", "", "file-lines", kPrimary,
             kNavigation, {"bulletins.manage"}, kLocalRead),
      withBusyLabel(
          action("student.finance.export", "Imprimer le relevé", "Imprimer le relevé financier",
                 "print", kSecondary, kExport, {"finance.read", "reports.read"}, kLocalAudited),
          "Génération…"),
      action("year.create", "Nouvelle année", "Créer une année scolaire", "plus", kPrimary, kModal,
             {"years.write"}, kQueuedChange),
      action("year.open", "Voir le détail", "Voir le détail de l’année", "eye", kSecondary,
             kNavigation, {"years.read"}, kLocalRead),
      action("year.transfer.prepare", "Préparer l’année suivante", "", "arrow-right", kPrimary,
             kNavigation, {"year_transfer.execute"}, kQueuedChange),
      action("year.period.create", "Ajouter une période", "Ajouter une période scolaire", "plus",
             kSecondary, kModal, {"years.write"}, kQueuedChange),
  };
}

}  // namespace

// Every enumerator has a case. The return after the switch gives an empty name for a value outside
// the enumeration, such as one cast from an integer.
std::string_view wireName(ActionTone tone) {
  switch (tone) {
    case ActionTone::kPrimary:
      return "primary";
    case ActionTone::kSecondary:
      return "secondary";
    case ActionTone::kDanger:
      return "danger";
  }
  return {};
}

// Same shape as the tone names: an effect outside the six enumerators yields an empty name.
std::string_view wireName(ActionEffect effect) {
  switch (effect) {
    case ActionEffect::kNavigation:
      return "navigation";
    case ActionEffect::kModal:
      return "modal";
    case ActionEffect::kCommand:
      return "command";
    case ActionEffect::kConfirmation:
      return "confirmation";
    case ActionEffect::kExport:
      return "export";
    case ActionEffect::kPrint:
      return "print";
  }
  return {};
}

// Three modes, three names; anything else yields the empty name.
std::string_view wireName(OfflineMode mode) {
  switch (mode) {
    case OfflineMode::kLocal:
      return "local";
    case OfflineMode::kQueued:
      return "queued";
    case OfflineMode::kOnlineRequired:
      return "online-required";
  }
  return {};
}

// A two-way choice: any value other than kRequired, not only kNone, is written "none".
std::string_view wireName(AuditMode mode) {
  return mode == AuditMode::kRequired ? "required" : "none";
}

// Likewise, any value other than kOutbox is written "none".
std::string_view wireName(SyncMode mode) {
  return mode == SyncMode::kOutbox ? "outbox" : "none";
}

const std::vector<ActionDefinition>& actionCatalog() {
  // Built on the first call. The language runs this initialisation once even when first calls
  // race, and the vector is never changed afterwards, which keeps getAction's pointers valid.
  static const std::vector<ActionDefinition> catalog = buildCatalog();
  return catalog;
}

bool isKnownAction(std::string_view actionId) {
  // Uses the same lookup as getAction, so an identifier is known exactly when getAction finds it.
  return getAction(actionId) != nullptr;
}

const ActionDefinition* getAction(std::string_view actionId) {
  const auto& catalog = actionCatalog();
  // Linear scan with an exact, case-sensitive comparison: "Class.create" is not found.
  const auto found = std::find_if(catalog.begin(), catalog.end(), [&](const ActionDefinition& a) {
    return a.actionId == actionId;
  });
  // &*found points into the static vector, so the pointer outlives this call.
  return found == catalog.end() ? nullptr : &*found;
}

bool isActionAllowed(std::string_view actionId, const std::vector<std::string>& permissions) {
  const ActionDefinition* action = getAction(actionId);
  if (action == nullptr) return false;
  // Each required key must appear somewhere in `permissions`; order and duplicates there do not
  // matter. class.archive needs classes.write and archives.execute, so a post holding only
  // classes.write is refused. An action with an empty list would pass for any post, since all_of
  // over nothing is true.
  return std::all_of(
      action->permissions.begin(), action->permissions.end(), [&](const std::string& key) {
        return std::find(permissions.begin(), permissions.end(), key) != permissions.end();
      });
}

Json toJson(const ActionDefinition& action) {
  // actionId and label are always written. busyLabel is added only for rows that set one, and `to`
  // only for rows with a fixed target.
  Json json = {{"actionId", action.actionId}, {"label", action.label}};
  if (action.busyLabel) json["busyLabel"] = *action.busyLabel;
  json["ariaLabel"] = action.ariaLabel;
  json["icon"] = action.icon;
  // Enums go out as their wire names, never as numbers, so an out-of-range value is written as the
  // empty name.
  json["tone"] = wireName(action.tone);
  json["effect"] = wireName(action.effect);
  json["permissions"] = action.permissions;
  json["offline"] = wireName(action.offline);
  json["audit"] = wireName(action.audit);
  json["sync"] = wireName(action.sync);
  if (action.to) json["to"] = *action.to;
  return json;
}

}  // namespace vantrel
