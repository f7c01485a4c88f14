/*
 * Keeps the permission catalog, the domain labels, the reserved keys and the fixed grant lists of
 * the system roles in constexpr tables, and answers lookups by linear search over them. A key or
 * domain without a table label gets one built by labelFromKey, which upper-cases the first code
 * point with ICU's French rules. The grant lists are put in catalog order by inCatalogOrder, so
 * the order in which they are written here does not matter.
 */
#include "access/permissions.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "access/roles.h"

namespace vantrel {
namespace {

// One key and its French label; both the catalog and the domain table use it.
struct Labelled {
  std::string_view key;
  std::string_view label;
};

// Display order: permissionCatalog returns the keys in this order, and inCatalogOrder sorts every
// grant list by it. The size must equal the number of entries; with fewer entries the remaining
// slots would be empty keys that the catalog returns.
constexpr std::array<Labelled, 43> kCatalog = {{
    {"students.read", "Consulter les élèves"},
    {"students.write", "Ajouter et modifier les élèves"},
    {"classes.read", "Consulter les classes"},
    {"classes.write", "Ajouter et modifier les classes"},
    {"enrollments.write", "Gérer les inscriptions"},
    {"teachers.read", "Consulter les enseignants"},
    {"teachers.write", "Ajouter et modifier les enseignants"},
    {"subjects.read", "Consulter les matières"},
    {"subjects.write", "Ajouter et modifier les matières"},
    {"courses.write", "Gérer les cours"},
    {"years.read", "Consulter les années scolaires"},
    {"years.write", "Gérer les années scolaires"},
    {"year_transfer.execute", "Exécuter le passage d’année"},
    {"results.read", "Consulter les résultats"},
    {"grades.write", "Saisir et modifier les notes"},
    {"grades.review", "Contrôler et valider les notes"},
    {"bulletins.manage", "Préparer et gérer les bulletins"},
    {"finance.read", "Consulter les données financières"},
    {"payments.write", "Enregistrer et modifier les paiements"},
    {"payments.cancel", "Annuler les paiements"},
    {"expenses.write", "Enregistrer et modifier les dépenses"},
    {"fees.write", "Configurer les tarifs et les frais"},
    {"cash.manage", "Gérer la caisse"},
    {"reports.read", "Consulter les rapports"},
    {"exports.run", "Générer des exports"},
    {"receipts.download", "Télécharger les reçus en PDF"},
    {"settings.read", "Consulter la configuration"},
    {"settings.write", "Modifier la configuration"},
    {"posts.manage", "Gérer les postes et les rôles"},
    {"backup.manage", "Gérer les sauvegardes"},
    {"data.maintain", "Effectuer la maintenance des données"},
    {"archives.execute", "Archiver des éléments"},
    {"holiday.read", "Accéder aux cours de vacances"},
    {"holiday.sessions.manage", "Créer et clôturer les sessions"},
    {"holiday.classes.write", "Gérer les classes et les tarifs"},
    {"holiday.enrollments.write", "Inscrire les élèves"},
    {"holiday.payments.write", "Enregistrer les paiements"},
    {"holiday.grades.write", "Configurer les matières et saisir les notes"},
    {"holiday.reports.read", "Consulter et imprimer les relevés"},
    {"attendance.read", "Consulter les présences"},
    {"attendance.write", "Saisir les présences"},
    {"discipline.read", "Consulter la discipline"},
    {"discipline.write", "Saisir la discipline"},
}};

// Pulls the keys out at compile time, so permissionCatalog can return a span over a static array.
constexpr std::array<std::string_view, kCatalog.size()> catalogKeys() {
  std::array<std::string_view, kCatalog.size()> keys{};
  for (size_t i = 0; i < kCatalog.size(); ++i) keys[i] = kCatalog[i].key;
  return keys;
}
constexpr auto kCatalogKeys = catalogKeys();

// Labels for the text before a key's first "."; "holiday" covers every holiday.* key.
constexpr std::array<Labelled, 27> kDomains = {{
    {"students", "Élèves"},
    {"classes", "Classes"},
    {"enrollments", "Inscriptions"},
    {"teachers", "Enseignants"},
    {"subjects", "Matières"},
    {"courses", "Cours"},
    {"years", "Années scolaires"},
    {"year_transfer", "Passage d’année"},
    {"results", "Résultats"},
    {"grades", "Notes"},
    {"bulletins", "Bulletins"},
    {"finance", "Finances"},
    {"payments", "Paiements"},
    {"expenses", "Dépenses"},
    {"fees", "Tarifs et frais"},
    {"cash", "Caisse"},
    {"reports", "Rapports"},
    {"exports", "Exports"},
    {"receipts", "Reçus"},
    {"settings", "Configuration"},
    {"posts", "Postes et rôles"},
    {"backup", "Sauvegardes"},
    {"data", "Données"},
    {"archives", "Archivage"},
    {"holiday", "Cours de vacances"},
    {"attendance", "Présences"},
    {"discipline", "Discipline"},
}};

constexpr std::array<std::string_view, 3> kReserved = {kArchivesExecute, kPostsManage,
                                                       kPaymentsCancel};

// None of these are reserved. The order is rewritten by inCatalogOrder, so a new key can go
// anywhere in the list.
constexpr std::string_view kAdministrationGrants[] = {
    "students.read",
    "students.write",
    "classes.read",
    "classes.write",
    "enrollments.write",
    "teachers.read",
    "teachers.write",
    "subjects.read",
    "subjects.write",
    "courses.write",
    "years.read",
    "years.write",
    "results.read",
    "holiday.read",
    "holiday.classes.write",
    "holiday.enrollments.write",
    "holiday.reports.read",
    "attendance.read",
    "attendance.write",
    "discipline.read",
    "discipline.write",
};
// No expenses.write here; builtInPermissions adds it for the built-in list only.
constexpr std::string_view kAccountingGrants[] = {
    "classes.read", "finance.read", "payments.write",    "fees.write",   "cash.manage",
    "reports.read", "exports.run",  "receipts.download", "holiday.read", "holiday.payments.write",
};
constexpr std::string_view kGradesGrants[] = {
    "classes.read",     "subjects.read",    "results.read",         "grades.write",
    "bulletins.manage", "holiday.read",     "holiday.grades.write", "holiday.reports.read",
    "attendance.read",  "attendance.write", "discipline.read",      "discipline.write",
};

// Returns an empty view when the key is absent. Callers treat an empty label as "no label of its
// own", so a table entry with an empty label would count as missing.
std::string_view ownLabel(std::span<const Labelled> table, std::string_view key) {
  for (const auto& entry : table) {
    if (entry.key == key) return entry.label;
  }
  return {};
}

// The catalog keys that are among `keys`, in catalog order.
std::vector<std::string> inCatalogOrder(std::span<const std::string_view> keys) {
  std::vector<std::string> ordered;
  // Walking the catalog rather than `keys` drops keys the catalog lacks and any duplicates.
  // Accounting's list plus expenses.write comes out with expenses.write right after
  // payments.write.
  for (std::string_view key : kCatalogKeys) {
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) ordered.emplace_back(key);
  }
  return ordered;
}

// ASCII blanks only, tested on single bytes, so no byte of a multi-byte UTF-8 letter is ever
// trimmed.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::span<const std::string_view> permissionCatalog() {
  return kCatalogKeys;
}

bool isCatalogPermission(std::string_view key) {
  return std::find(kCatalogKeys.begin(), kCatalogKeys.end(), key) != kCatalogKeys.end();
}

std::string permissionLabel(std::string_view key) {
  const std::string_view label = ownLabel(kCatalog, key);
  // Catalog keys always find a label here; only keys from elsewhere reach labelFromKey.
  return label.empty() ? labelFromKey(key) : std::string(label);
}

std::string_view permissionDomain(std::string_view key) {
  // With no "." find gives npos, and substr(0, npos) is the whole key; an empty key gives an empty
  // domain.
  return key.substr(0, key.find('.'));
}

std::string domainLabel(std::string_view domain) {
  const std::string_view label = ownLabel(kDomains, domain);
  return label.empty() ? labelFromKey(domain) : std::string(label);
}

bool hasOwnPermissionLabel(std::string_view key) {
  return !ownLabel(kCatalog, key).empty();
}

bool hasOwnDomainLabel(std::string_view domain) {
  return !ownLabel(kDomains, domain).empty();
}

std::string labelFromKey(std::string_view key) {
  std::string spaced;
  spaced.reserve(key.size());
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    // Only the first separator of a run adds a blank. For "a.._-b": 'a', then '.' adds ' ', the
    // next '.', '_' and '-' add nothing, then 'b', giving "a b". A separator at the very start
    // also adds a blank, which the trim below removes.
    if (c == '.' || c == '_' || c == '-') {
      if (i == 0 || (key[i - 1] != '.' && key[i - 1] != '_' && key[i - 1] != '-')) spaced += ' ';
    } else {
      spaced += c;
    }
  }
  // Trims only the ends: "  spaced . key " becomes "  spaced   key " (its own blanks plus the one
  // for "."), then "spaced   key".
  size_t begin = 0, end = spaced.size();
  while (begin < end && isBlank(spaced[begin])) ++begin;
  while (end > begin && isBlank(spaced[end - 1])) --end;
  // A key made only of separators or blanks, or an empty key, gives an empty label before ICU is
  // reached.
  if (begin == end) return {};

  // Upper-case the first code point only: French rules, and it may be several bytes long.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(spaced.data() + begin, static_cast<int32_t>(end - begin)));
  // The first code point takes one UTF-16 unit, or two for a surrogate pair; splitting at that
  // length keeps it whole.
  const int32_t firstLength = U16_LENGTH(text.char32At(0));
  icu::UnicodeString first(text, 0, firstLength);
  // Upper-casing may lengthen the piece, which is why only the split-off first part is changed. A
  // digit or a capital, as in "9th" or "Déjà", stays as it is.
  first.toUpper(icu::Locale::getFrench());
  std::string label;
  // The rest of the text is appended unchanged and the whole is written back as UTF-8.
  first.append(text, firstLength, text.length() - firstLength).toUTF8String(label);
  return label;
}

std::span<const std::string_view> reservedPermissions() {
  return kReserved;
}

bool isReservedPermission(std::string_view key) {
  return std::find(kReserved.begin(), kReserved.end(), key) != kReserved.end();
}

std::vector<std::string> defaultGrants(std::string_view roleKey) {
  // The whole catalog, reserved keys included; no other role gets those here.
  if (roleKey == kDirectionRoleKey) return {kCatalogKeys.begin(), kCatalogKeys.end()};
  if (roleKey == kAdministrationRoleKey) return inCatalogOrder(kAdministrationGrants);
  if (roleKey == kAccountingRoleKey) return inCatalogOrder(kAccountingGrants);
  if (roleKey == kGradesRoleKey) return inCatalogOrder(kGradesGrants);
  // The comparisons are exact and case-sensitive, so "Direction", custom keys and unknown keys all
  // get an empty list.
  return {};
}

std::vector<std::string> builtInPermissions(std::string_view roleKey) {
  // Accounting is the only role whose built-in list differs from its default grants.
  if (roleKey != kAccountingRoleKey) return defaultGrants(roleKey);
  std::vector<std::string_view> keys(std::begin(kAccountingGrants), std::end(kAccountingGrants));
  // Appended at the end, then put back in catalog position by inCatalogOrder.
  keys.push_back(kExpensesWrite);
  return inCatalogOrder(keys);
}

}  // namespace vantrel
