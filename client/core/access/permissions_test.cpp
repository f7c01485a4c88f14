/*
 * Checks the permission tables against literal expectations: catalog order, labels and domains,
 * labelFromKey, the reserved keys, the default and built-in grants, and the system role keys from
 * roles.h. Because the expected values are written out in full, reordering, renaming or adding a
 * key in the tables makes these tests fail until they are updated.
 */
#include "access/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "access/roles.h"

namespace vantrel {
namespace permissions_test {

// Blank-separated join, so order and content compare as one string.
std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : " ") + key;
  return text;
}

TEST(PermissionCatalog, KeysInDisplayOrderWithTheirLabelsAndDomains) {
  // Copies the string_view span into strings for the join helper.
  std::vector<std::string> keys(permissionCatalog().begin(), permissionCatalog().end());
  // All 43 keys in display order; a key added to kCatalog must be added here too.
  EXPECT_EQ(joined(keys),
            "students.read students.write classes.read classes.write enrollments.write "
            "teachers.read teachers.write subjects.read subjects.write courses.write years.read "
            "years.write year_transfer.execute results.read grades.write grades.review "
            "bulletins.manage finance.read payments.write payments.cancel expenses.write "
            "fees.write cash.manage reports.read exports.run receipts.download settings.read "
            "settings.write posts.manage backup.manage data.maintain archives.execute "
            "holiday.read holiday.sessions.manage holiday.classes.write "
            "holiday.enrollments.write holiday.payments.write holiday.grades.write "
            "holiday.reports.read attendance.read attendance.write discipline.read "
            "discipline.write");

  struct Case {
    const char* key;
    const char* label;
    const char* domain;
    const char* domainLabel;
  };
  // The last case is outside the catalog and goes through the fallback for both its label and its
  // domain label ("not_in" → "Not in").
  const Case cases[] = {
      {"students.read", "Consulter les élèves", "students", "Élèves"},
      {"year_transfer.execute", "Exécuter le passage d’année", "year_transfer", "Passage d’année"},
      {"receipts.download", "Télécharger les reçus en PDF", "receipts", "Reçus"},
      {"expenses.write", "Enregistrer et modifier les dépenses", "expenses", "Dépenses"},
      {"holiday.sessions.manage", "Créer et clôturer les sessions", "holiday", "Cours de vacances"},
      {"archives.execute", "Archiver des éléments", "archives", "Archivage"},
      {"attendance.read", "Consulter les présences", "attendance", "Présences"},
      {"attendance.write", "Saisir les présences", "attendance", "Présences"},
      {"discipline.read", "Consulter la discipline", "discipline", "Discipline"},
      {"discipline.write", "Saisir la discipline", "discipline", "Discipline"},
      {"not_in.catalog-key", "Not in catalog key", "not_in", "Not in"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permissionLabel(c.key), c.label) << c.key;
    EXPECT_EQ(permissionDomain(c.key), c.domain) << c.key;
    EXPECT_EQ(domainLabel(permissionDomain(c.key)), c.domainLabel) << c.key;
  }
  EXPECT_TRUE(isCatalogPermission("holiday.reports.read"));
  EXPECT_FALSE(isCatalogPermission("holiday"));

  // The access matrix is French throughout: no key or domain of the catalog falls back to the
  // label made from its key ("Attendance read", "Expenses").
  std::string fallingBack;
  for (std::string_view key : permissionCatalog()) {
    if (!hasOwnPermissionLabel(key)) fallingBack += " " + std::string(key);
    if (!hasOwnDomainLabel(permissionDomain(key))) {
      fallingBack += " " + std::string(permissionDomain(key)) + "/";
    }
  }
  // An empty string means every catalog key and domain has its own French label.
  EXPECT_EQ(fallingBack, "");
  EXPECT_FALSE(hasOwnPermissionLabel("not_in.catalog-key"));
}

TEST(PermissionCatalog, LabelFromKeyJoinsRunsOfSeparatorsAndCapitalisesInFrench) {
  // Covers runs of separators, leading and trailing separators, inner blanks kept, multi-byte
  // first letters (é, ï, œ), a first letter already upper-case, a leading digit, and empty
  // results.
  const std::pair<const char*, const char*> cases[] = {
      {"attendance.read", "Attendance read"},
      {"year_transfer", "Year transfer"},
      {"a.._-b", "A b"},
      {"._-start-end_.", "Start end"},
      {"  spaced . key ", "Spaced   key"},  // blanks are kept; only the ends are trimmed
      {"élève.liste", "Élève liste"},
      {"ïle", "Ïle"},
      {"œuvre", "Œuvre"},
      {"Déjà", "Déjà"},
      {"9th.grade", "9th grade"},
      {"x", "X"},
      {"", ""},
      {"._-", ""},
  };
  for (const auto& [key, label] : cases) EXPECT_EQ(labelFromKey(key), label) << key;
}

// Walks the whole catalog, so exactly these three keys must be reserved and no other.
TEST(PermissionCatalog, ReservedKeys) {
  for (std::string_view key : permissionCatalog()) {
    const bool reserved =
        key == "archives.execute" || key == "posts.manage" || key == "payments.cancel";
    EXPECT_EQ(isReservedPermission(key), reserved) << key;
  }
  // Together with the loop above, pins the reserved list to exactly these three catalog keys.
  EXPECT_EQ(reservedPermissions().size(), 3u);
}

TEST(RoleDefaults, GrantsAndBuiltInLists) {
  const std::vector<std::string> catalog(permissionCatalog().begin(), permissionCatalog().end());
  // The Direction gets the full catalog both by default and as its built-in list, reserved keys
  // included.
  EXPECT_EQ(defaultGrants("direction"), catalog);
  EXPECT_EQ(builtInPermissions("direction"), catalog);

  EXPECT_EQ(joined(defaultGrants("accounting")),
            "classes.read finance.read payments.write fees.write cash.manage reports.read "
            "exports.run receipts.download holiday.read holiday.payments.write");
  // expenses.write lands between payments.write and fees.write, its catalog position, not at the
  // end.
  EXPECT_EQ(joined(builtInPermissions("accounting")),
            "classes.read finance.read payments.write expenses.write fees.write cash.manage "
            "reports.read exports.run receipts.download holiday.read holiday.payments.write");

  struct Case {
    const char* role;
    size_t size;
    std::vector<std::string> granted;
    std::vector<std::string> refused;
  };
  // Sizes 21, 12 and 10 match the tables' lengths. "Direction" with a capital and "" show that an
  // inexact key gets nothing.
  const Case cases[] = {
      {"administration",
       21,
       {"students.write", "years.write", "holiday.classes.write", "discipline.write"},
       {"finance.read", "grades.write", "year_transfer.execute", "settings.read"}},
      {"grades",
       12,
       {"grades.write", "bulletins.manage", "holiday.grades.write", "attendance.write"},
       {"students.read", "grades.review", "finance.read"}},
      {"accounting",
       10,
       {"cash.manage", "receipts.download"},
       {"payments.cancel", "expenses.write"}},
      {"custom:school-1:role-9", 0, {}, {}},
      {"Direction", 0, {}, {}},
      {"", 0, {}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> grants = defaultGrants(c.role);
    EXPECT_EQ(grants.size(), c.size) << c.role;
    for (const auto& key : c.granted) {
      EXPECT_NE(std::find(grants.begin(), grants.end(), key), grants.end()) << c.role << " " << key;
    }
    for (const auto& key : c.refused) {
      EXPECT_EQ(std::find(grants.begin(), grants.end(), key), grants.end()) << c.role << " " << key;
    }
    // No role's default grants may hold a reserved key or a key outside the catalog.
    for (const auto& key : grants) {
      EXPECT_TRUE(isCatalogPermission(key)) << c.role << " " << key;
      EXPECT_FALSE(isReservedPermission(key)) << c.role << " " << key;
    }
    // Accounting is skipped because its built-in list adds expenses.write.
    if (std::string_view(c.role) != "accounting") {
      EXPECT_EQ(builtInPermissions(c.role), grants) << c.role;
    }
  }
}

// Pins the four system roles in order, each with its id, key, label, short label and description.
TEST(RoleKeys, SystemRolesAndCustomKeys) {
  std::string roles;
  for (const SystemRole& role : systemRoles()) {
    roles += std::string(role.id) + "|" + std::string(role.key) + "|" + std::string(role.label) +
             "|" + std::string(role.shortLabel) + "|" + std::string(role.description) + "\n";
  }
  EXPECT_EQ(roles,
            "role-direction|direction|Direction|Direction|Accès complet à l’établissement\n"
            "role-administration|administration|Secrétariat|Secrétariat|Élèves, classes, "
            "enseignants et dossiers scolaires\n"
            "role-accounting|accounting|Comptabilité|Compta|Scolarité, reçus et rapports "
            "financiers\n"
            "role-grades|grades|Saisie des notes|Notes|Saisie des notes et bulletins\n");

  // A custom key is "custom:", the school id, ":" and the role's id.
  EXPECT_EQ(customRoleKey("school-1", "0f8e"), "custom:school-1:0f8e");
  EXPECT_EQ(systemRoleById("role-grades")->key, "grades");
  // systemRoleById matches the id ("role-grades"), not the key, so looking up "grades" finds
  // nothing.
  EXPECT_EQ(systemRoleById("grades"), nullptr);

  // Valid keys are the four system keys exactly and anything beginning with "custom:", even with
  // nothing after it; case, a leading blank or an id instead of a key makes a key invalid.
  const std::pair<const char*, bool> keys[] = {
      {"direction", true},
      {"administration", true},
      {"accounting", true},
      {"grades", true},
      {"custom:school-1:0f8e", true},
      {"custom:", true},
      {"Direction", false},
      {" direction", false},
      {"teacher", false},
      {"", false},
      {"custom", false},
      {"role-direction", false},
  };
  for (const auto& [key, valid] : keys) EXPECT_EQ(isValidRoleKey(key), valid) << key;

  // Every custom key shares one generic description; an unknown key gets an empty one.
  EXPECT_EQ(roleDescription("accounting"), "Scolarité, reçus et rapports financiers");
  EXPECT_EQ(roleDescription("custom:school-1:0f8e"), "Accès personnalisé défini par la Direction");
  EXPECT_EQ(roleDescription("teacher"), "");
}

}  // namespace permissions_test
}  // namespace vantrel
