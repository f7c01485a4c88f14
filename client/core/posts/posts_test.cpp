/*
 * Tests the French collation and case helpers, the reading of post records and service items into
 * PostSummary, the post choice order and scope text, and the saving of a post through
 * buildSavedPost. make builds records that differ only in the fields each case sets, and
 * schoolWithPosts gathers them into one school where each reading rule has a post. dump turns
 * summaries into one line each, so that a whole result compares as a single string. Saving tests
 * start from validForm and change one thing at a time. saveOutcome turns a refusal into its
 * message and checks that the typed PIN never appears in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "access/guards.h"
#include "access/permissions.h"
#include "access/pin_hash.h"
#include "posts/post_editing.h"
#include "posts/post_summary.h"
#include "support/french_text.h"
#include "support/user_error.h"

namespace vantrel {
namespace posts_test {

const std::string kSchool = "school-1";
const std::string kEconomeRoleId = "r-eco";
// A custom role key as the records store it: "custom:", the school and the role identifier.
const std::string kEconomeRoleKey = "custom:school-1:r-eco";

// ---------------------------------------------------------------------------------------
// French text

std::string joined(const std::vector<std::string>& texts, const char* separator = " ") {
  // Only items after the first non-empty text get a separator: {"", "a", "b"} with "," gives
  // "a,b".
  std::string text;
  for (const auto& item : texts) text += (text.empty() ? "" : separator) + item;
  return text;
}

// The last four words of eleve, Eleve, élève, Élève share their letters, so the accent ranks them
// first (unaccented first) and the case ranks them next (lower case first).
TEST(FrenchTextCollation, SortsAccentsAndCaseAsFrenchDoes) {
  std::vector<std::string> names = {"zèbre",    "Fournitures", "Élève",    "élève",
                                    "eleve",    "Eleve",       "Économat", "Directeur",
                                    "économat", "Zoé",         "Ecole"};
  std::sort(names.begin(), names.end(), FrenchLess());
  // Accents and case only break ties between otherwise equal words; lower case first.
  EXPECT_EQ(joined(names, " < "),
            "Directeur < Ecole < économat < Économat < eleve < Eleve < élève < Élève < "
            "Fournitures < zèbre < Zoé");

  // Each pair gives the expected sign of compareFrench(a, b).
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Économat", "Eleve", -1},  // É sorts with E, not after Z as its bytes would
      {"élève", "Eleve", 1},      // the accent decides before the case
      {"élève", "zèbre", -1},     // and never before the letters
      {"Œuvre", "Ouvrage", -1},   // Œ sorts as O then E, not after every ASCII letter
      {"Noël", "Noël", 0},
  };
  for (const auto& c : cases) {
    const int result = compareFrench(c.a, c.b);
    // Only the sign is compared, so any magnitude that compareFrench returns passes.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// Sorts the same list on four threads at once and expects every result to equal a sort made alone,
// so concurrent sorts must not disturb each other through the comparator.
TEST(FrenchTextCollation, ThreadsSortTheSameWay) {
  std::vector<std::string> names;
  const char* stems[] = {"Élodie", "eloise", "Émile", "Zoé", "Ève", "Ange", "ÉTIENNE", "étienne"};
  // i % 8 and i % 7 repeat together every 56 items, so names repeat: i = 0 and i = 56 both give
  // "Élodie0". stable_sort keeps equal names in their input order, which leaves a single expected
  // result.
  for (int i = 0; i < 400; ++i) names.push_back(std::string(stems[i % 8]) + std::to_string(i % 7));
  std::vector<std::string> expected = names;
  std::stable_sort(expected.begin(), expected.end(), FrenchLess());

  // Each thread sorts its own copy; only the comparator type is shared.
  std::vector<std::vector<std::string>> results(4, names);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back(
        [&result] { std::stable_sort(result.begin(), result.end(), FrenchLess()); });
  }
  // All threads are joined before any result is read.
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST(FrenchTextCase, LowerCaseAndEqualityIgnoringCase) {
  EXPECT_EQ(lowerFrench("ÉCONOMAT ŒUVRE ÇA"), "économat œuvre ça");

  // The combining-acute case expects a decomposed É to equal a precomposed é. A missing accent and
  // a trailing blank both count as differences.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"ÉCONOMAT", "économat", true},
      {"Surveillant Général", "surveillant général", true},
      {"E\xCC\x81"
       "conomat",
       "économat", true},                // E + combining acute, as some keyboards type
      {"Economat", "économat", false},   // an accent is not a case
      {"économat ", "économat", false},  // callers trim
      {"Cantine", "Cantines", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalsIgnoringCaseFrench(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
}

// ---------------------------------------------------------------------------------------
// Post summaries

RecordPtr make(const std::string& type, const std::string& id, Json data,
               const std::string& school = kSchool, bool deleted = false, int64_t version = 1) {
  // Each record carries the same client update time and the given version, so only the fields a
  // case sets differ between records.
  RecordFields fields;
  fields.schoolId = school;
  fields.entityType = type;
  fields.entityId = id;
  fields.version = version;
  fields.data = objectText(data);
  // A deletedAt marks the record deleted; postSummaries and sectionChoices skip such records, as
  // gp-gone and p-deleted-out show below.
  if (deleted) fields.deletedAt = "2026-02-01T00:00:00.000Z";
  fields.clientUpdatedAt = "2026-01-01T00:00:00.000Z";
  return makeRecord(fields);
}

// The one custom role: roles() and schoolWithPosts both include it, so posts with roleId r-eco
// resolve to the label Économe.
RecordPtr economeRole() {
  return make("role_permissions", kEconomeRoleId,
              {{"id", kEconomeRoleId},
               {"roleId", kEconomeRoleId},
               {"roleKey", kEconomeRoleKey},
               {"roleLabel", "Économe"},
               {"isCustom", true},
               {"status", "active"},
               {"permissionKeys", {"finance.read"}}});
}

// A school with three sections (one without a name), a custom role, and posts that show
// each reading rule; posts named "-out" must never be listed.
RecordSet schoolWithPosts() {
  // postSummaries lists posts in record order, so the expected dump below follows the order of
  // this list.
  return RecordSet::from({
      economeRole(),
      make("grading_profile", "gp-prim", {{"name", "Primaire"}}),
      make("grading_profile", "gp-gone", {{"name", "Ancienne"}}, kSchool, true),
      make("grading_profile", "gp-sec", {{"name", "Secondaire"}, {"status", "archived"}}),
      make("grading_profile", "gp-noname", {{"position", 3}}),
      make("grading_profile", "gp-elsewhere", {{"name", "Autre école"}}, "school-2"),
      // Direction: absent limit means unlimited; its stored sections are not a limit.
      make("post_account", "p-dir",
           {{"id", "p-dir"},
            {"roleId", "role-direction"},
            {"roleKey", "direction"},
            {"label", "Direction initiale"},
            {"sectionIds", {"gp-prim"}},
            {"pinHash", "pbkdf2-sha256$1$AA==$AA=="},
            {"assignedDeviceIds", {"dev-1", "dev-2", "dev-1", ""}}}),
      // No label: the role's; absent limit: 1; sections deduplicated, unknown ones unnamed.
      make("post_account", "p-sec",
           {{"roleId", "role-administration"},
            {"roleKey", "administration"},
            {"holder_name", "  AHO Mireille "},
            {"section_ids", {"gp-sec", "gp-noname", "gp-sec", "gp-elsewhere", "gp-gone"}},
            {"pinHash", ""},
            {"status", "paused"}},
           kSchool, false, 4),
      // Found by its key alone; null limit is unlimited.
      make("post_account", "p-caisse",
           {{"roleKey", "accounting"},
            {"label", " Caisse 1 "},
            {"receiptPrintLimit", nullptr},
            {"status", "locked"}}),
      make("post_account", "p-eco",
           {{"roleId", kEconomeRoleId},
            {"roleKey", kEconomeRoleKey},
            {"label", "Économat"},
            {"receipt_print_limit", 2},
            {"status", "archived"}},
           kSchool, false, 7),
      // Found by identifier even though the stored key is stale.
      make("post_account", "p-notes",
           {{"roleId", "role-grades"},
            {"roleKey", "custom:school-1:old"},
            {"label", "Notes"},
            {"receiptPrintLimit", 9}}),
      make("post_account", "p-unknown-role-out",
           {{"roleId", "r-gone"}, {"roleKey", "custom:school-1:r-gone"}, {"label", "Perdu"}}),
      make("post_account", "p-bad-key-out",
           {{"roleId", "role-grades"}, {"roleKey", "teacher"}, {"label", "Clé invalide"}}),
      make("post_account", "p-no-role-out", {{"label", "Sans rôle"}}),
      make("post_account", "p-deleted-out", {{"roleKey", "grades"}, {"label", "Supprimé"}}, kSchool,
           true),
      make("post_account", "p-elsewhere-out", {{"roleKey", "grades"}, {"label", "Ailleurs"}},
           "school-2"),
  });
}

// One line per post: id, label, holder, prints, role, status, PIN, devices, sections
// (labels), version.
std::string dump(const std::vector<PostSummary>& posts) {
  std::string text;
  for (const auto& post : posts) {
    // A missing holder prints "-" and a nullopt limit prints "unlimited", so each reading rule
    // shows as one visible token.
    text += post.id + " «" + post.label + "» holder=" + post.holderName.value_or("-") + " prints=" +
            (post.receiptPrintLimit ? std::to_string(*post.receiptPrintLimit) : "unlimited") +
            " role=" + post.roleId + "/" + post.roleKey + "/" + post.roleLabel + " " + post.status +
            " pin=" + (post.hasPin ? "1" : "0") +
            " devices=" + std::to_string(post.assignedDeviceCount) + " sections=[" +
            joined(post.sectionIds, ",") + "](" + joined(post.sectionLabels, " · ") + ") v" +
            std::to_string(post.version) + "\n";
  }
  return text;
}

TEST(PostSummaries, FromTheSchoolRecords) {
  // Out of the five "-out" posts: an unknown role, an invalid key, no role at all, a deleted
  // record and another school. None of them appears below.
  const RecordSet records = schoolWithPosts();
  // p-dir counts 2 devices out of {dev-1, dev-2, dev-1, ""}, with the duplicate and the empty
  // identifier dropped. It has no sections because it is a Direction post. p-sec takes its label
  // from its role and reads the snake_case holder, trimmed. It keeps four deduplicated section ids
  // but only two labels: gp-noname is third among the live profiles, hence "Section 3". Its
  // "paused" status reads as active. p-caisse resolves by its key alone. p-notes reads its limit 9
  // as absent, so 1, and shows its role's key instead of the stale one.
  EXPECT_EQ(dump(postSummaries(records, kSchool, false)),
            "p-dir «Direction initiale» holder=- prints=unlimited "
            "role=role-direction/direction/Direction active pin=1 devices=2 sections=[]() v1\n"
            "p-sec «Secrétariat» holder=AHO Mireille prints=1 "
            "role=role-administration/administration/Secrétariat active pin=0 devices=0 "
            "sections=[gp-sec,gp-noname,gp-elsewhere,gp-gone](Secondaire · Section 3) v4\n"
            "p-caisse «Caisse 1» holder=- prints=unlimited "
            "role=role-accounting/accounting/Comptabilité locked pin=0 devices=0 sections=[]() "
            "v1\n"
            "p-eco «Économat» holder=- prints=2 "
            "role=r-eco/custom:school-1:r-eco/Économe archived pin=0 devices=0 sections=[]() v7\n"
            "p-notes «Notes» holder=- prints=1 role=role-grades/grades/Saisie des notes active "
            "pin=0 devices=0 sections=[]() v1\n");

  const std::string activeOnly = dump(postSummaries(records, kSchool, true));
  // Locked and archived posts are dropped with activeOnly.
  EXPECT_EQ(activeOnly.find("p-caisse"), std::string::npos);
  EXPECT_EQ(activeOnly.find("p-eco"), std::string::npos);
  EXPECT_NE(activeOnly.find("p-sec"), std::string::npos);  // "paused" reads as active

  // The read view gives the same summaries.
  EXPECT_EQ(postSummaries(ReadView(records, {}), kSchool, true),
            postSummaries(records, kSchool, true));

  // The post dialog offers every live section of the school, used by a post or not.
  std::string offered;
  // sectionChoices does not depend on posts: it lists every live grading profile of the school.
  for (const SectionChoice& section : sectionChoices(records, kSchool)) {
    offered += section.id + "=" + section.name + " ";
  }
  // The deleted profile is never offered.
  EXPECT_EQ(offered.find("gp-gone"), std::string::npos);
  EXPECT_NE(offered.find("gp-sec=Secondaire "), std::string::npos) << offered;
  // The number after "Section " is not checked here; only the prefix for an unnamed profile is.
  EXPECT_NE(offered.find("gp-noname=Section "), std::string::npos) << offered;
}

// has_pin is written as the integer 1 or 0, and a missing holder or an unlimited print count is
// written as null.
TEST(PostSummaries, ScreenForm) {
  const auto posts = postSummaries(schoolWithPosts(), kSchool, false);
  // Stops the test before posts[1] is indexed on a short result.
  ASSERT_GE(posts.size(), 2u);
  EXPECT_EQ(toJson(posts[0]).dump(),
            R"({"id":"p-dir","label":"Direction initiale","holder_name":null,)"
            R"("receipt_print_limit":null,"role_id":"role-direction","role_key":"direction",)"
            R"("role_label":"Direction","status":"active","has_pin":1,)"
            R"("assigned_device_count":2,"section_ids":[],"section_labels":[],"version":1})");
  EXPECT_EQ(toJson(posts[1]).dump(),
            R"({"id":"p-sec","label":"Secrétariat","holder_name":"AHO Mireille",)"
            R"("receipt_print_limit":1,"role_id":"role-administration",)"
            R"("role_key":"administration","role_label":"Secrétariat","status":"active",)"
            R"("has_pin":0,"assigned_device_count":0,)"
            R"("section_ids":["gp-sec","gp-noname","gp-elsewhere","gp-gone"],)"
            R"("section_labels":["Secondaire","Section 3"],"version":4})");
}

// Worked cases: {} with administration gives 1, but with direction gives unlimited. The text "3"
// reads as 3. 0 and 2.5 read as absent, so 1. 7 with direction reads as absent, which means
// unlimited for that role, while 2 with direction stays 2.
TEST(PostReceiptPrintLimit, AbsentNullAndStoredValues) {
  const struct {
    const char* data;
    const char* roleKey;
    std::optional<int> expected;
  } cases[] = {
      {R"({})", "administration", 1},
      {R"({})", "direction", std::nullopt},
      {R"({"receiptPrintLimit":null})", "accounting", std::nullopt},
      {R"({"receiptPrintLimit":3})", "accounting", 3},
      {R"({"receiptPrintLimit":2})", "direction", 2},
      {R"({"receipt_print_limit":2})", "accounting", 2},
      {R"({"receipt_print_limit":null})", "accounting", std::nullopt},
      {R"({"receiptPrintLimit":"3"})", "accounting", 3},
      {R"({"receiptPrintLimit":0})", "accounting", 1},
      {R"({"receiptPrintLimit":2.5})", "accounting", 1},
      {R"({"receiptPrintLimit":7})", "direction", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readReceiptPrintLimit(Json::parse(c.data), c.roleKey), c.expected)
        << c.data << " " << c.roleKey;
  }
}

TEST(PostSummariesFromService, ReadsItemsAndIgnoresInvalidRoleKeys) {
  const Json posts = Json::parse(R"([
    {"id": "p-1", "role_key": "direction", "label": "Direction", "has_pin": 1,
     "status": "active", "section_ids": ["gp-1"], "section_labels": ["Primaire"],
     "assigned_device_count": 1},
    {"id": "p-2", "role_key": "teacher", "label": "Enseignant"},
    {"id": "p-3", "label": "Sans rôle"},
    "p-4",
    {"id": "p-5", "role_key": "custom:school-1:r-eco", "role_label": "Économe",
     "holder_name": "DOSSOU Paul", "receipt_print_limit": 3, "status": "closed",
     "has_pin": true, "section_ids": ["gp-1", "gp-2"], "section_labels": ["Primaire",
     "Secondaire"], "version": 12},
    {"id": "p-6", "role_key": "accounting", "label": "Caisse", "receipt_print_limit": null,
     "status": "locked", "has_pin": 0}
  ])");
  // p-2 ("teacher"), p-3 (no role_key) and the bare text "p-4" are dropped. p-1 loses its sections
  // as a Direction post and gets the system role's identifier and version 0. p-5 takes its label
  // from role_label and has an empty role_id as a custom role; "closed" reads as active. p-6 gets
  // the system label Comptabilité, and has_pin 0 reads as false.
  EXPECT_EQ(dump(postSummariesFromService(posts)),
            "p-1 «Direction» holder=- prints=unlimited role=role-direction/direction/Direction "
            "active pin=1 devices=1 sections=[]() v0\n"
            "p-5 «Économe» holder=DOSSOU Paul prints=3 "
            "role=/custom:school-1:r-eco/Économe active pin=1 devices=0 "
            "sections=[gp-1,gp-2](Primaire · Secondaire) v12\n"
            "p-6 «Caisse» holder=- prints=unlimited role=role-accounting/accounting/Comptabilité "
            "locked pin=0 devices=0 sections=[]() v0\n");
  // An object rather than a list gives no posts.
  EXPECT_TRUE(postSummariesFromService(Json::object()).empty());
}

PostSummary choice(const std::string& id, const std::string& roleKey, const std::string& label,
                   std::string_view status = kPostActive) {
  // Only the fields the ordering and the scope text read are set; the rest keep their defaults.
  PostSummary post;
  post.id = id;
  post.roleKey = roleKey;
  post.label = label;
  post.status = std::string(status);
  return post;
}

TEST(PostChoice, ActivePostsByRoleThenFrenchLabel) {
  std::vector<PostSummary> posts = {
      choice("eco", kEconomeRoleKey, "Économat"),
      choice("caisse-2", "accounting", "caisse 2"),
      choice("notes", "grades", "Notes"),
      choice("surv", "custom:school-1:r-surv", "Surveillance"),
      choice("caisse-1", "accounting", "Caisse 1"),
      choice("caisse-locked", "accounting", "Caisse 0", kPostLocked),
      choice("accueil", "custom:school-1:r-acc", "accueil"),
      choice("sec", "administration", "Secrétariat"),
      choice("dir-archived", "direction", "Ancienne direction", kPostArchived),
      choice("dir", "direction", "Direction"),
      choice("zz", "custom:school-1:r-zz", "Étude"),
  };
  std::vector<std::string> ids;
  for (const auto& post : orderForPostChoice(posts)) ids.push_back(post.id);
  // Archived and locked posts are dropped. "Caisse 1" sorts before "caisse 2" on the digit,
  // whatever the case. The custom roles share one group ordered by label: accueil < Économat <
  // Étude < Surveillance, with É sorting with E.
  EXPECT_EQ(joined(ids), "dir sec caisse-1 caisse-2 notes accueil eco zz surv");
}

TEST(PostChoice, ScopeText) {
  // A Direction post whose stored sections still produce the "all sections" text.
  PostSummary limited = choice("sec", "administration", "Secrétariat");
  limited.sectionIds = {"gp-1", "gp-2"};
  limited.sectionLabels = {"Primaire", "Secondaire"};
  PostSummary direction = choice("dir", "direction", "Direction");
  direction.sectionIds = {"gp-1"};
  direction.sectionLabels = {"Primaire"};

  const struct {
    PostSummary post;
    const char* expected;
  } cases[] = {
      {choice("all", "grades", "Notes"), "Toutes les sections de l’établissement"},
      {limited, "Accès limité à : Primaire · Secondaire"},
      {direction, "Toutes les sections de l’établissement"},
  };
  for (const auto& c : cases) EXPECT_EQ(postScopeText(c.post), c.expected) << c.post.id;
}

// ---------------------------------------------------------------------------------------
// Saving a post

ActivePostContext directionContext() {
  // The Direction context holds every permission in the catalog.
  return {kSchool,
          "p-dir",
          "direction",
          {permissionCatalog().begin(), permissionCatalog().end()},
          std::nullopt};
}

// A secretariat post granted what its role can never hold, to show that the archiving rule
// looks at the role and not only at the list.
ActivePostContext secretariatManager() {
  return {kSchool,
          "p-sec",
          "administration",
          {"students.read", "posts.manage", "archives.execute"},
          std::nullopt};
}

std::vector<SchoolRole> roles() {
  // Only the custom role is stored. System identifiers such as role-accounting still resolve, as
  // validForm's saves show.
  return rolesOfSchool(RecordSet::from({economeRole()}), kSchool);
}

// Passes every check under the Direction context, so each case fails on nothing but the change it
// makes.
PostForm validForm() {
  PostForm form;
  form.id = "p-caisse";
  form.label = "Caisse 1";
  form.holderName = "HOUNSOU Rita";
  form.receiptPrintLimit = 2;
  form.roleId = "role-accounting";
  form.sectionIds = {"gp-prim"};
  return form;
}

// The message of the refusal, or "saved".
std::string saveOutcome(const PostForm& form, const std::optional<ActivePostContext>& acting,
                        const Json& existing = Json::object()) {
  // A fixed seed makes generated identifiers and hashes repeat from run to run.
  SeededRandomForTest random(3);
  try {
    buildSavedPost(form, existing, kSchool, roles(), acting, random);
    return "saved";
  } catch (const UserError& error) {
    // A refusal must never echo the typed PIN.
    if (!form.pin.empty()) {
      EXPECT_EQ(std::string(error.what()).find(form.pin), std::string::npos) << error.what();
    }
    return error.what();
  }
}

TEST(PostSaving, ChecksInOrder) {
  const std::string holder = "Le titulaire du poste est obligatoire.";
  // Exactly 4 to 8 digits; a leading blank is not trimmed and fails.
  const std::string pin = "Le code doit contenir entre 4 et 8 chiffres.";
  // The label follows the same two-letter rule: " Ç " fails.
  const std::string label = "Le nom du poste est obligatoire.";
  // The form must give a role identifier: the key "accounting" is not found.
  const std::string role = "Rôle introuvable.";
  // A secretariat may not archive even with archives.execute in its list, though it may lock.
  const std::string refused(kDirectionAuthorizationMessage);
  const struct {
    const char* name;
    std::function<void(PostForm&)> change;
    ActivePostContext acting;
    std::string expected;
  } cases[] = {
      {"valid", [](PostForm&) {}, directionContext(), "saved"},
      {"two letters, three bytes", [](PostForm& f) { f.holderName = f.label = " Éa "; },
       directionContext(), "saved"},
      {"no holder", [](PostForm& f) { f.holderName = "   "; }, directionContext(), holder},
      {"one accented letter", [](PostForm& f) { f.holderName = "É"; }, directionContext(), holder},
      {"letter between non-breaking spaces", [](PostForm& f) { f.holderName = "\u00A0A\u00A0"; },
       directionContext(), holder},
      {"short PIN", [](PostForm& f) { f.pin = "123"; }, directionContext(), pin},
      {"long PIN", [](PostForm& f) { f.pin = "123456789"; }, directionContext(), pin},
      {"PIN with a letter", [](PostForm& f) { f.pin = "12a45"; }, directionContext(), pin},
      {"PIN with a blank", [](PostForm& f) { f.pin = " 1234"; }, directionContext(), pin},
      {"archived by a secretariat", [](PostForm& f) { f.status = "archived"; },
       secretariatManager(), refused},
      {"archived by the Direction", [](PostForm& f) { f.status = "archived"; }, directionContext(),
       "saved"},
      {"locked by a secretariat", [](PostForm& f) { f.status = "locked"; }, secretariatManager(),
       "saved"},
      {"no label", [](PostForm& f) { f.label = " "; }, directionContext(), label},
      {"one-letter label", [](PostForm& f) { f.label = " Ç "; }, directionContext(), label},
      {"unknown role", [](PostForm& f) { f.roleId = "r-gone"; }, directionContext(), role},
      {"role given by key", [](PostForm& f) { f.roleId = "accounting"; }, directionContext(), role},
      // Several rules broken at once: the first in order is reported.
      {"holder before PIN",
       [](PostForm& f) {
         // All four rules are broken; the holder is checked first.
         f.holderName = "";
         f.pin = "12";
         f.label = "";
         f.roleId = "";
       },
       directionContext(), holder},
      {"PIN before archiving",
       [](PostForm& f) {
         // The bad PIN is reported before the secretariat's archiving.
         f.pin = "12";
         f.status = "archived";
         f.label = "";
       },
       secretariatManager(), pin},
      {"archiving before label",
       [](PostForm& f) {
         // The archiving refusal comes before the empty label and role.
         f.status = "archived";
         f.label = "";
         f.roleId = "";
       },
       secretariatManager(), refused},
      {"label before role",
       [](PostForm& f) {
         // "x" is one letter, so the label fails before the empty role is looked at.
         f.label = "x";
         f.roleId = "";
       },
       directionContext(), label},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh valid form.
    PostForm form = validForm();
    c.change(form);
    EXPECT_EQ(saveOutcome(form, c.acting), c.expected) << c.name;
  }
}

TEST(PostSaving, NeedsPostsManage) {
  ActivePostContext noPost = directionContext();
  // An empty postId counts as no active post.
  noPost.postId = "";
  ActivePostContext secretariat = secretariatManager();
  // Without posts.manage, the secretariat is refused like a context without a post.
  std::erase(secretariat.permissions, "posts.manage");
  const struct {
    const char* name;
    std::optional<ActivePostContext> acting;
  } cases[] = {
      {"no active post", std::nullopt},
      {"context without a post", noPost},
      {"secretariat without posts.manage", secretariat},
  };
  for (const auto& c : cases) {
    // Every field is also wrong: the permission is checked before anything else.
    PostForm form;
    // The PIN "12" is invalid, yet the authorization message comes back, which shows the
    // permission is checked before the form.
    form.pin = "12";
    try {
      SeededRandomForTest random(1);
      buildSavedPost(form, Json(), kSchool, roles(), c.acting, random);
      ADD_FAILURE() << c.name << ": saved";
    } catch (const UserError& error) {
      EXPECT_EQ(error.what(), std::string(kDirectionAuthorizationMessage)) << c.name;
      // The refusal also carries the not-allowed code, not only the message.
      EXPECT_EQ(error.code(), kNotAllowedCode) << c.name;
    }
  }
}

// What an existing post holds, including fields the form does not touch and older
// snake_case spellings of fields it does.
Json existingPost() {
  // Holds both pinHash and pin_hash, and a role_key that disagrees with roleKey, to show which
  // spelling a save keeps.
  return {{"id", "p-caisse"},
          {"schoolId", kSchool},
          {"label", "Caisse"},
          {"roleId", "role-accounting"},
          {"roleKey", "accounting"},
          {"receiptPrintLimit", 3},
          {"status", "active"},
          {"pinHash", "old-hash"},
          {"pin_hash", "older-hash"},
          {"role_key", "grades"},
          {"assignedDeviceIds", {"dev-1"}},
          {"lastDeviceAssignmentAt", "2026-01-05T08:00:00.000Z"}};
}

SavedPost save(const PostForm& form, const Json& existing, uint64_t seed = 5) {
  SeededRandomForTest random(seed);
  // Every save here acts as the Direction, so no permission rule interferes.
  return buildSavedPost(form, existing, kSchool, roles(), directionContext(), random);
}

TEST(PostSaving, RecordDataKeepsOtherFieldsAndKeepsThePin) {
  PostForm form = validForm();
  form.label = "  Caisse principale ";
  form.holderName = " HOUNSOU Rita ";
  form.sectionIds = {"gp-sec", " gp-prim", "gp-sec", "", "gp-prim"};
  form.status = "suspended";
  form.keepCurrentPin = true;
  const SavedPost saved = save(form, existingPost());
  EXPECT_EQ(saved.entityId, "p-caisse");
  // Label, holder and section ids are trimmed. The sections are deduplicated in first-seen order
  // with the empty one dropped, giving [gp-sec, gp-prim]. "suspended" is saved as "active".
  // pin_hash and role_key disappear. Existing keys keep their places and new ones are appended.
  // The form's limit 2 replaces the stored 3.
  EXPECT_EQ(saved.data.dump(),
            R"({"id":"p-caisse","schoolId":"school-1","label":"Caisse principale",)"
            R"("roleId":"role-accounting","roleKey":"accounting","receiptPrintLimit":2,)"
            R"("status":"active","pinHash":"old-hash","assignedDeviceIds":["dev-1"],)"
            R"("lastDeviceAssignmentAt":"2026-01-05T08:00:00.000Z",)"
            R"("holderName":"HOUNSOU Rita","sectionIds":["gp-sec","gp-prim"],"hasPin":true})");
}

TEST(PostSaving, PinKeptReplacedOrRemoved) {
  Json noPin = existingPost();
  noPin.erase("pinHash");
  noPin.erase("pin_hash");
  Json fromService = noPin;  // the service sends whether there is a PIN, never its hash
  fromService["hasPin"] = true;
  Json noPinFromService = noPin;
  noPinFromService["hasPin"] = false;
  const struct {
    const char* name;
    Json existing;
    const char* typed;
    bool keep;
    // The stored hash, "null", "new" for a hash of the typed PIN, or "absent" when the
    // service keeps the hash it holds.
    const char* expected;
  } cases[] = {
      {"kept", existingPost(), "", true, "old-hash"},
      {"removed when not kept", existingPost(), "", false, "null"},
      {"nothing to keep", noPin, "", true, "null"},
      {"replaced although kept", existingPost(), "4821", true, "new"},
      {"kept on the service", fromService, "", true, "absent"},
      {"removed on the service", fromService, "", false, "null"},
      {"none on the service", noPinFromService, "", true, "null"},
      {"replaced on the service", fromService, "4821", true, "new"},
  };
  for (const auto& c : cases) {
    PostForm form = validForm();
    form.pin = c.typed;
    form.keepCurrentPin = c.keep;
    const Json data = save(form, c.existing).data;
    EXPECT_FALSE(data.contains("pin_hash")) << c.name;
    // hasPin is true in every case except those expected to end with no PIN, including "absent",
    // where the service keeps the hash.
    EXPECT_EQ(data["hasPin"], std::string(c.expected) != "null") << c.name;
    if (std::string(c.expected) == "absent") {
      // No pinHash is written, so the service keeps the hash it holds.
      EXPECT_FALSE(data.contains("pinHash")) << c.name;
      continue;
    }
    const Json& hash = data["pinHash"];
    if (std::string(c.expected) == "new") {
      ASSERT_TRUE(hash.is_string()) << c.name;
      EXPECT_TRUE(verifyPin(c.typed, hash.get<std::string>())) << c.name;
      // The stored hash verifies the typed PIN without containing it in clear.
      EXPECT_EQ(hash.get<std::string>().find(c.typed), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(hash.is_null() ? "null" : hash.get<std::string>(), c.expected) << c.name;
    }
  }
}

TEST(PostSaving, PrintLimitAndDirectionPost) {
  Json unlimited = existingPost();
  unlimited["receiptPrintLimit"] = nullptr;
  Json none = existingPost();
  none.erase("receiptPrintLimit");
  Json snakeOnly = none;
  snakeOnly["receipt_print_limit"] = 2;
  const struct {
    const char* name;
    bool chosen;
    std::optional<int> value;
    const char* roleId;
    Json existing;
    const char* expected;
  } cases[] = {
      {"chosen", true, 1, "role-accounting", existingPost(), "1"},
      {"chosen unlimited", true, std::nullopt, "role-accounting", existingPost(), "null"},
      {"not chosen keeps 3", false, 1, "role-accounting", existingPost(), "3"},
      {"not chosen keeps unlimited", false, 1, "role-accounting", unlimited, "null"},
      {"not chosen, none stored", false, std::nullopt, "role-accounting", none, "1"},
      {"not chosen keeps the older spelling", false, 1, "role-accounting", snakeOnly, "2"},
      {"out of range is no choice", true, 5, "role-accounting", none, "1"},
      {"new post, not chosen", false, std::nullopt, "role-accounting", Json(), "1"},
      {"Direction prints without limit", true, 2, "role-direction", existingPost(), "null"},
      {"new Direction post", false, std::nullopt, "role-direction", Json(), "null"},
  };
  for (const auto& c : cases) {
    PostForm form = validForm();
    form.receiptPrintLimitChosen = c.chosen;
    form.receiptPrintLimit = c.value;
    form.roleId = c.roleId;
    const Json data = save(form, c.existing).data;
    // A chosen limit is saved as given. An unchosen one keeps the stored value, null included, and
    // rewrites the snake_case spelling under receiptPrintLimit. With nothing stored it gives 1,
    // and an out-of-range choice such as 5 counts as no choice. A Direction post is always saved
    // as null.
    EXPECT_EQ(data["receiptPrintLimit"].dump(), c.expected) << c.name;
    EXPECT_FALSE(data.contains("receipt_print_limit")) << c.name;
  }

  PostForm direction = validForm();
  direction.roleId = "role-direction";
  direction.sectionIds = {"gp-prim", "gp-sec"};
  const Json data = save(direction, existingPost()).data;
  // A Direction post's sections are emptied, and its roleKey comes from the role found by roleId.
  EXPECT_EQ(data["sectionIds"], Json::array());
  EXPECT_EQ(data["roleKey"], "direction");
}

TEST(PostSaving, NewPostGetsItsOwnIdentifier) {
  PostForm form = validForm();
  form.id = "";
  form.roleId = kEconomeRoleId;
  const SavedPost first = save(form, Json(), 1);
  const SavedPost second = save(form, Json(), 2);
  // The test fixes only the identifier's length, 36, and that different seeds give different
  // identifiers.
  EXPECT_EQ(first.entityId.size(), 36u);
  EXPECT_NE(first.entityId, second.entityId);
  EXPECT_EQ(first.data["id"], first.entityId);
  EXPECT_EQ(first.data["schoolId"], kSchool);
  EXPECT_EQ(first.data["roleKey"], kEconomeRoleKey);
  // A new post saved without a PIN stores a null hash.
  EXPECT_EQ(first.data["pinHash"], nullptr);

  // The saved data reads back as the summary the screens show.
  const RecordSet records =
      RecordSet::from({economeRole(), make("post_account", first.entityId, first.data)});
  const auto posts = postSummaries(records, kSchool, true);
  ASSERT_EQ(posts.size(), 1u);
  // gp-prim has no grading profile in this record set, so its identifier is kept without a label;
  // v1 is make's default version.
  EXPECT_EQ(dump(posts), first.entityId +
                             " «Caisse 1» holder=HOUNSOU Rita prints=2 "
                             "role=r-eco/custom:school-1:r-eco/Économe active pin=0 devices=0 "
                             "sections=[gp-prim]() v1\n");
}

}  // namespace posts_test
}  // namespace vantrel
