/*
 * Tests the class tariff rules: the pure helpers (instalment split, validation, line comparison),
 * loading a class's configuration, planning saves through planClassTariffSave and the class form's
 * planClassFormSave, and the tariffs list with its export. Small builders make year, class, plan,
 * enrollment, assignment and payment records for kSchool and kYear. save runs the planner with a
 * fixed seed, and dump turns the planned changes into one text line each, so whole batches are
 * compared as strings. applied lays a batch over a record set, so that a second save can be
 * planned against the result. Most save tests start from chargedClass and submit what loaded reads
 * back, so the submitted lines carry the stored plan ids.
 */
#include "finance/class_tariffs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "access/guards.h"
#include "finance/class_tariffs_list.h"
#include "finance/class_tariffs_save.h"
#include "finance/tuition_change.h"
#include "records/accessors.h"
#include "records/record_for_test.h"
#include "support/user_error.h"

namespace vantrel {
namespace class_tariffs_test {

// kSchool is also the openSchoolId that save passes, so a loaded configuration passes the school
// check unless a test changes its schoolId.
const std::string kSchool = "school-1";
const std::string kYear = "y-1";

// Every record gets its id copied into its data. schoolId is set to kSchool only when the caller
// gave none, so a test can still build a record of another school.
RecordPtr make(const std::string& type, const std::string& id, Json data) {
  data["id"] = id;
  if (!data.contains("schoolId")) data["schoolId"] = kSchool;
  return recordForTest(type, id, data);
}

// status defaults to "active". The planner refuses "closed" or "archived" years, so the closed y-0
// of chargedClass only serves as history for the re-registration rule.
RecordPtr year(const std::string& id, const std::string& startsOn,
               const std::string& status = "active") {
  return make("school_year", id, {{"name", id}, {"startsOn", startsOn}, {"status", status}});
}

// Every class is put in kYear. section becomes gradingProfileId, which a post limited to sections
// is checked against.
RecordPtr classRecord(const std::string& id, const std::string& name, const std::string& level,
                      const std::string& section = "gp-prim") {
  return make("class", id,
              {{"name", name},
               {"level", level},
               {"cycle", "Primaire"},
               {"status", "active"},
               {"schoolYearId", kYear},
               {"gradingProfileId", section}});
}

// A plan of the class c-1 with one line and its instalments ({amount, dueOn}, labelled
// "Tranche k").
RecordPtr plan(const std::string& id, const std::string& kind, const std::string& label,
               int64_t amount, const std::vector<std::pair<int64_t, std::string>>& dues = {},
               Json extra = Json::object()) {
  // Instalments are labelled from 1. With no dues the array stays empty, which the list shows as
  // "Paiement libre".
  Json installments = Json::array();
  for (size_t k = 0; k < dues.size(); ++k) {
    installments.push_back({{"label", "Tranche " + std::to_string(k + 1)},
                            {"amount", dues[k].first},
                            {"dueOn", dues[k].second}});
  }
  // Every plan belongs to c-1 and shares one createdAt. A test that needs another class, an older
  // plan or a draft overrides that key through extra.
  Json data = {{"schoolYearId", kYear},
               {"name", label + " · CM1 A"},
               {"kind", kind},
               {"status", "active"},
               {"classIds", {"c-1"}},
               {"totalAmount", amount},
               {"createdAt", "2026-08-01T00:00:00Z"},
               {"items", {{{"label", label}, {"amount", amount}, {"installments", installments}}}}};
  // update merges only at the top level, so {"classIds", ...} or {"status", "draft"} replace the
  // default whole.
  data.update(extra);
  return make("fee_plan", id, data);
}

// yearId lets a test place a pupil's enrollment in an earlier or later year, which decides whether
// he gets registration or re-registration.
RecordPtr enrollment(const std::string& id, const std::string& studentId,
                     const std::string& yearId = kYear, Json extra = Json::object()) {
  Json data = {
      {"studentId", studentId}, {"classId", "c-1"}, {"schoolYearId", yearId}, {"status", "active"}};
  data.update(extra);
  return make("student_enrollment", id, data);
}

// The assignment is always active in kYear unless extra overrides it. Its enrollmentId is what the
// planner uses to decide whether a paid assignment is kept on an enrollment.
RecordPtr assignment(const std::string& id, const std::string& studentId,
                     const std::string& enrollmentId, const std::string& planId, int64_t amount,
                     Json extra = Json::object()) {
  Json data = {{"schoolYearId", kYear}, {"studentId", studentId},   {"enrollmentId", enrollmentId},
               {"feePlanId", planId},   {"assignedAmount", amount}, {"status", "active"}};
  data.update(extra);
  return make("student_fee_assignment", id, data);
}

// There is a single allocation for the whole amount. The planner treats the named assignment as
// paid whatever the payment's status.
RecordPtr payment(const std::string& id, const std::string& studentId,
                  const std::string& assignmentId, int64_t amount,
                  const std::string& status = "posted") {
  return make("payment", id,
              {{"schoolYearId", kYear},
               {"studentId", studentId},
               {"amount", amount},
               {"status", status},
               {"allocations", {{{"assignmentId", assignmentId}, {"amount", amount}}}}});
}

// With sections left empty the post has no section limit. A vector restricts the post to classes
// whose gradingProfileId it lists.
std::optional<ActivePostContext> post(const std::string& role, std::vector<std::string> permissions,
                                      std::optional<std::vector<std::string>> sections = {}) {
  return ActivePostContext{kSchool, "p-1", role, std::move(permissions), std::move(sections)};
}

// Only kDirection holds archives.execute, which a save needs as soon as it archives a plan or
// rewrites one that has assignments. kAccounting passes only saves that add plans or leave them as
// they are.
const std::optional<ActivePostContext> kDirection =
    post("direction", {"finance.read", "fees.write", "archives.execute", "classes.write"});
const std::optional<ActivePostContext> kAccounting =
    post("accounting", {"finance.read", "fees.write", "classes.write"});

// The message a planner raises, or "planned".
std::string outcome(const std::function<void()>& plan) {
  // Only UserError is caught. Any other exception escapes and fails the test instead of being read
  // as a refusal.
  try {
    plan();
    return "planned";
  } catch (const UserError& error) {
    // The text is compared with the message constants, so a test shows which rule refused first.
    return error.what();
  }
}

RecordSet applied(const RecordSet& records, const std::vector<RecordChange>& changes) {
  // The editor starts from the existing records, so unchanged records stay and the changes replace
  // or add records by type and id.
  RecordSet::Editor editor(records);
  for (const RecordChange& change : changes) {
    RecordFields fields;
    fields.schoolId = kSchool;
    fields.entityType = change.entityType;
    fields.entityId = change.entityId;
    // Every written record gets the same version and timestamp; later loads read only the data.
    fields.version = 2;
    fields.clientUpdatedAt = "2026-10-01T00:00:00.000Z";
    fields.data = objectText(change.data);
    editor.put(fields);
  }
  return editor.finish();
}

// Names the ids a test made ("p-tui", "a-1"); the ids a save creates read "new".
std::string shortId(const std::string& id) {
  // Ids of 36 characters, which is the length of the ids a save creates from random, read "new".
  // Test ids are shorter and stay as they are, so a family pointing to the first plan still reads
  // "p-tui".
  return id.size() == 36 ? "new" : id;
}

// One line per change: a plan with its status, name, amount, instalments and family; an
// assignment with its pupil, plan, amount, status and what it replaces.
std::string dump(const std::vector<RecordChange>& changes) {
  std::string text;
  for (const RecordChange& change : changes) {
    const Json& d = change.data;
    if (change.entityType == "fee_plan") {
      // An archived plan prints only its id and status, so the text shows what is removed without
      // repeating the old content.
      text += "plan " + shortId(change.entityId) + " " + d.value("status", "");
      if (d.value("status", "") == "archived") {
        text += "\n";
        continue;
      }
      // Only the first item's instalments are printed; every plan these tests build or check has
      // one item.
      text += " \"" + d.value("name", "") + "\" " + jsonToText(d["totalAmount"]);
      for (const Json& due : d["items"][0]["installments"]) {
        text += " " + jsonToText(due["amount"]) + "@" + jsonToText(due["dueOn"]);
      }
      text += " family=" + shortId(d.value("tariffFamilyId", ""));
      // A plan with no mandatory key counts as mandatory; only an explicit false prints
      // "optional".
      if (!d.value("mandatory", true)) text += " optional";
    } else if (change.entityType == "student_fee_assignment") {
      text += "assign " + shortId(change.entityId) + " " + d.value("studentId", "") + " " +
              d.value("status", "");
      // The reason shows in parentheses, which is how archives made by a tariff change appear as
      // "(class_tariff_reconfigured)".
      if (d.contains("reason")) text += "(" + d.value("reason", "") + ")";
      // Only active assignments print their plan, amount and replaced assignments, which ties each
      // new assignment to the archived one it follows.
      if (d.value("status", "") == "active") {
        text += " " + shortId(d.value("feePlanId", "")) + " " + jsonToText(d["assignedAmount"]);
        std::string replaced;
        for (const Json& id : d["replacesAssignmentIds"]) replaced += " " + id.get<std::string>();
        if (!replaced.empty()) text += " replaces" + replaced;
      }
    } else {
      // Other records, such as the class written by the class form, print as type and id only.
      text += change.entityType + " " + shortId(change.entityId);
    }
    text += "\n";
  }
  return text;
}

// The school of the save tests: CM1 A with a registration, a re-registration and a tuition
// of three instalments; three pupils charged the tuition, the second of whom paid on it; the
// third returning from last year.
std::vector<RecordPtr> chargedClass() {
  // The three shares of 30000 add up to the tuition of 90000, so the loaded configuration
  // validates; moving one due date makes the line changed.
  const std::vector<std::pair<int64_t, std::string>> dues = {
      {30000, "2026-10-05"}, {30000, "2027-01-05"}, {30000, "2027-04-05"}};
  // pay-1 pays 5000 of a-2, so s-2's tuition counts as paid and stays through every change. s-3
  // has e-old in y-0, which started earlier, so he holds the re-registration a-r3 instead of a
  // registration.
  return {year("y-0", "2025-09-01", "closed"),
          year(kYear, "2026-09-01"),
          classRecord("c-1", "CM1 A", "CM1"),
          plan("p-reg", "registration", "Inscription", 15000),
          plan("p-rereg", "re_registration", "Réinscription", 10000),
          plan("p-tui", "tuition", "Scolarité", 90000, dues),
          enrollment("e-1", "s-1"),
          enrollment("e-2", "s-2"),
          enrollment("e-3", "s-3"),
          enrollment("e-old", "s-3", "y-0"),
          assignment("a-1", "s-1", "e-1", "p-tui", 90000),
          assignment("a-2", "s-2", "e-2", "p-tui", 90000),
          assignment("a-3", "s-3", "e-3", "p-tui", 90000),
          assignment("a-r1", "s-1", "e-1", "p-reg", 15000),
          assignment("a-r2", "s-2", "e-2", "p-reg", 15000),
          assignment("a-r3", "s-3", "e-3", "p-rereg", 10000),
          payment("pay-1", "s-2", "a-2", 5000)};
}

// apply defaults to true so that tests see the batch rather than the confirmation. Every call
// reuses the same seed, so ids repeat across calls, which dump hides.
ClassTariffChanges save(const RecordSet& records, const ClassTariffConfiguration& configuration,
                        const std::optional<ActivePostContext>& acting = kDirection,
                        bool apply = true, std::vector<RecordChange> extras = {}) {
  SeededRandomForTest random(7);
  return planClassTariffSave(
      ReadView(records, {}), kSchool, configuration,
      {.extraMutations = std::move(extras), .applyTuitionChangeToStudents = apply}, acting, random);
}

// The configuration read back includes plan ids and assignment counts, so saving it unchanged
// plans nothing.
ClassTariffConfiguration loaded(const RecordSet& records) {
  return getRemoteClassTariffConfiguration(ReadView(records, {}), kSchool, kYear, "c-1");
}

// ---------------------------------------------------------------------------------------
// Pure rules

TEST(TariffSplit, FloorsEachShareAndPutsTheRemainderLast) {
  const TariffLine line{.label = "Scolarité",
                        .amount = 100000,
                        .installments = {{"T1", 50000, "2026-10-05"}, {"T2", 50000, ""}}};
  // Cases with 100000 split into count shares. For 3, each share is floor(100000 / 3) = 33333 and
  // the last takes 100000 - 66666 = 33334; due dates are taken by position from the existing
  // instalments, so the third has none. A count of 1 keeps the line's label and first date. 0 and
  // negative counts give nothing. 20 is cut to 12: floor(100000 / 12) = 8333, and the last share
  // is 100000 - 11 × 8333 = 8337.
  const struct {
    int64_t count;
    std::string expected;
  } cases[] = {
      {3, "Tranche 1 33333 2026-10-05 | Tranche 2 33333  | Tranche 3 33334 "},
      {1, "Scolarité 100000 2026-10-05"},
      {0, ""},
      {-2, ""},
      {20, "12 × 8333, last 8337"},
  };
  for (const auto& c : cases) {
    const std::vector<TariffInstallment> split = splitTariffInstallments(line, c.count);
    std::string text;
    // Twelve shares are summarised by the first and last amounts instead of listing all twelve.
    if (split.size() == 12) {
      text = "12 × " + std::to_string(std::llround(split[0].amount)) + ", last " +
             std::to_string(std::llround(split.back().amount));
    } else {
      for (const TariffInstallment& due : split) {
        text += (text.empty() ? "" : " | ") + due.label + " " +
                std::to_string(std::llround(due.amount)) + " " + due.dueOn;
      }
    }
    EXPECT_EQ(text, c.expected) << "count " << c.count;
  }
}

TEST(TariffValidation, MessagesInOrderEachOnce) {
  // Each line trips the rule named in the expected list: no class; 15000.5 is not a whole amount;
  // an empty label, whose amount message then names the line "Frais"; an instalment without label;
  // February 29th in a year that is not a leap year; an instalment of 0; instalments of 110000
  // against 150000; and two extras equal once trimmed and case is ignored. "In" and "Xy" pass,
  // while the one-letter "S" of the refusal test does not.
  ClassTariffConfiguration configuration{
      .classId = "",
      .registration = {.kind = "registration", .label = "In", .amount = 15000.5},
      .reRegistration = {.kind = "re_registration", .label = "", .amount = -1},
      .tuition = {.kind = "tuition",
                  .label = "Scolarité",
                  .amount = 150000,
                  .installments = {{"", 60000, "2027-02-29"},
                                   {"T2", 0, "2028-02-29"},
                                   {"T3", 50000, ""}}},
      .extras = {{.kind = "extra", .label = "Cantine", .amount = 5000},
                 {.kind = "extra", .label = " CANTINE ", .amount = 3000},
                 {.kind = "extra", .label = "Xy", .amount = 2000}}};
  EXPECT_EQ(validateClassTariffConfiguration(configuration),
            (std::vector<std::string>{
                "La classe est obligatoire.",
                "Le montant de « In » doit être un entier FCFA positif ou nul.",
                "Chaque frais doit avoir un libellé explicite.",
                "Le montant de « Frais » doit être un entier FCFA positif ou nul.",
                "Le libellé de l’échéance 1 est obligatoire.",
                "La date de l’échéance 1 est invalide.",
                "Le montant de l’échéance 2 doit être positif.",
                "Les échéances de « Scolarité » doivent totaliser exactement 150000 F.",
                "Deux frais connexes ne peuvent pas avoir le même nom.",
            }));

  // An amount of 0 is a kind that is not charged; instalments 60 000 + 50 000 + 50 000 make a
  // tuition of 160 000.
  configuration = {
      .classId = "c-1",
      .registration = {.label = "", .amount = 0},
      .tuition = {.label = "Scolarité",
                  .amount = 160000,
                  .installments = {{"T1", 60000, "2028-02-29"},
                                   {"T2", 50000, ""},
                                   {"T3", 50000, ""}}},
      .extras = {{.label = "Cantine", .amount = 0}, {.label = "cantine", .amount = 0}}};
  // An amount of 0 skips every check of its line, so the empty label and the duplicate extras
  // pass. February 29th is accepted in a leap year, and 60000 + 50000 + 50000 match the 160000.
  EXPECT_EQ(validateClassTariffConfiguration(configuration), std::vector<std::string>{});
}

TEST(TariffLineChanged, ComparesTrimmedTextsAmountsAndSchedules) {
  const TariffLine stored{.label = "Scolarité",
                          .amount = 90000,
                          .installments = {{"T1", 45000, "2026-10-05"}, {"T2", 45000, ""}}};
  const struct {
    const char* name;
    std::function<void(TariffLine&)> edit;
    bool changed;
  } cases[] = {
      {"the same, blanks aside",
       [](TariffLine& l) {
         l.label = " Scolarité ";
         l.installments[0].label = "T1 ";
         l.assignmentCount = 9;
       },
       false},
      {"the label", [](TariffLine& l) { l.label = "Scolarité annuelle"; }, true},
      {"the amount", [](TariffLine& l) { l.amount = 90001; }, true},
      {"automatic", [](TariffLine& l) { l.automatic = false; }, true},
      {"a count", [](TariffLine& l) { l.installments.pop_back(); }, true},
      {"a due date", [](TariffLine& l) { l.installments[1].dueOn = "2027-01-05"; }, true},
      {"an instalment amount",
       [](TariffLine& l) {
         l.installments[0].amount = 40000;
         l.installments[1].amount = 50000;
       },
       true},
  };
  // Each case edits a copy of stored. Blanks around labels and assignmentCount do not count as
  // changes; the label, amount, automatic flag, or any instalment's count, date or amount do.
  for (const auto& c : cases) {
    TariffLine submitted = stored;
    c.edit(submitted);
    EXPECT_EQ(tariffLineChanged(stored, submitted), c.changed) << c.name;
  }
}

// ---------------------------------------------------------------------------------------
// Loading and saving

TEST(TariffLoad, NewestActivePlanPerKindExtrasByLabelEmptyKinds) {
  // Two active tuitions exist; the one with the later createdAt is loaded. The draft registration
  // is ignored. The archived assignment a-2 is left out of the count.
  const RecordSet records = RecordSet::from(
      {year(kYear, "2026-09-01"), classRecord("c-1", "CM1 A", "CM1"),
       plan("p-old", "tuition", "Scolarité", 80000, {}, {{"createdAt", "2026-07-01T00:00:00Z"}}),
       plan("p-new", "tuition", "Scolarité", 95000, {{95000, "2026-10-05"}}),
       plan("p-draft", "registration", "Inscription", 5000, {}, {{"status", "draft"}}),
       plan("p-z", "extra", "Uniforme", 12000),
       plan("p-a", "extra", "Assurance", 2000, {}, {{"mandatory", false}}),
       assignment("a-1", "s-1", "e-1", "p-new", 95000),
       assignment("a-2", "s-2", "e-2", "p-new", 95000, {{"status", "archived"}})});
  // A kind with no active plan loads with an empty id and its default label, as the registration
  // and re-registration show. Extras come sorted by label, and the optional one loads with
  // automatic false.
  const ClassTariffConfiguration configuration = loaded(records);
  EXPECT_EQ(configuration.className, "CM1 A");
  EXPECT_EQ(configuration.tuition.id, "p-new");
  EXPECT_EQ(configuration.tuition.amount, 95000);
  EXPECT_EQ(configuration.tuition.assignmentCount, 1);
  ASSERT_EQ(configuration.tuition.installments.size(), 1u);
  EXPECT_EQ(configuration.tuition.installments[0].dueOn, "2026-10-05");
  EXPECT_EQ(configuration.registration.id, "");
  EXPECT_EQ(configuration.registration.label, "Inscription");
  EXPECT_EQ(configuration.reRegistration.label, "Réinscription");
  ASSERT_EQ(configuration.extras.size(), 2u);
  EXPECT_EQ(configuration.extras[0].label, "Assurance");
  EXPECT_FALSE(configuration.extras[0].automatic);
  EXPECT_EQ(configuration.extras[1].label, "Uniforme");

  // The older tuition leaves at the next save, which therefore needs archives.execute.
  EXPECT_EQ(outcome([&] { save(records, configuration, kAccounting); }),
            std::string(kDirectionAuthorizationMessage));
  // p-old is an active plan of the class that the loaded configuration leaves out, so the save
  // archives it. It is the whole batch, since p-new comes back unchanged.
  EXPECT_EQ(dump(save(records, configuration).changes), "plan p-old archived\n");

  // A year the class does not belong to is refused with kClassUnavailableForYear.
  EXPECT_EQ(outcome([&] {
              getRemoteClassTariffConfiguration(ReadView(records, {}), kSchool, "y-other", "c-1");
            }),
            std::string(kClassUnavailableForYear));
}

TEST(TariffSave, UnchangedLinesWriteNothing) {
  const RecordSet records = RecordSet::from(chargedClass());
  // kAccounting is enough here, since nothing is archived or rewritten.
  EXPECT_EQ(dump(save(records, loaded(records), kAccounting).changes), "");
}

TEST(TariffSave, ADueDateChangeVersionsTheTuitionAndReassignsTheUnpaid) {
  const RecordSet records = RecordSet::from(chargedClass());
  ClassTariffConfiguration configuration = loaded(records);
  // p-tui has assignments, so this change cannot rewrite it in place: it must be versioned, which
  // requires archives.execute.
  configuration.tuition.installments[2].dueOn = "2027-05-05";

  EXPECT_EQ(outcome([&] { save(records, configuration, kAccounting); }),
            std::string(kDirectionAuthorizationMessage));
  // a-2 is paid, so it is kept and s-2 gets no new assignment. Only a-1 and a-3 are archived and
  // replaced, and the new plan's family is the old plan's id.
  const ClassTariffChanges planned = save(records, configuration);
  EXPECT_EQ(dump(planned.changes),
            "assign a-1 s-1 archived(class_tariff_reconfigured)\n"
            "assign a-3 s-3 archived(class_tariff_reconfigured)\n"
            "plan p-tui archived\n"
            "plan new active \"Scolarité · CM1 A\" 90000 30000@2026-10-05 30000@2027-01-05 "
            "30000@2027-05-05 family=p-tui\n"
            "assign new s-1 active new 90000 replaces a-1\n"
            "assign new s-3 active new 90000 replaces a-3\n");
  // The new plan's lines and instalments carry ids derived from it.
  const RecordChange& written = planned.changes[3];
  // Item and instalment ids are built from the new plan's id and their positions.
  EXPECT_EQ(written.data["items"][0].value("id", ""), written.entityId + ":item:0");
  EXPECT_EQ(written.data["items"][0]["installments"][2].value("id", ""),
            written.entityId + ":installment:0:2");
  EXPECT_EQ(written.data.value("tariffClassId", ""), "c-1");

  // Changed again, the family stays the first plan's; the pupil who paid still keeps his.
  const RecordSet after = applied(records, planned.changes);
  configuration = loaded(after);
  // The last instalment goes to 39000, so 30000 + 30000 + 39000 match the new total of 99000 and
  // validation passes.
  configuration.tuition.amount = 99000;
  configuration.tuition.installments[2].amount = 39000;
  const std::string second = dump(save(after, configuration).changes);
  // The family stays the first plan's id, not the id of the intermediate version.
  EXPECT_NE(second.find("family=p-tui"), std::string::npos) << second;
  // s-2 still keeps a-2, paid on the archived p-tui, so he gets no assignment of the new version
  // either.
  EXPECT_EQ(second.find("s-2 active"), std::string::npos) << second;
}

TEST(TariffSave, AnAmountOfZeroRemovesThePlanWithDirectionRights) {
  const RecordSet records = RecordSet::from(chargedClass());
  ClassTariffConfiguration configuration = loaded(records);
  // A registration of 0 leaves p-reg out: its two unpaid assignments are archived before the plan
  // itself. p-rereg and p-tui stay as they are.
  configuration.registration.amount = 0;
  EXPECT_EQ(outcome([&] { save(records, configuration, kAccounting); }),
            std::string(kDirectionAuthorizationMessage));
  EXPECT_EQ(dump(save(records, configuration).changes),
            "assign a-r1 s-1 archived(class_tariff_reconfigured)\n"
            "assign a-r2 s-2 archived(class_tariff_reconfigured)\n"
            "plan p-reg archived\n");
}

TEST(TariffSave, RegistrationKindsFollowTheEnrollmentType) {
  // s-1 is new, s-3 returns from a year that started earlier, s-4 returns but was enrolled as
  // new explicitly, s-5 was enrolled in a later year only.
  const RecordSet records = RecordSet::from(
      {year("y-0", "2025-09-01"), year(kYear, "2026-09-01"), year("y-2", "2027-09-01"),
       classRecord("c-1", "CM1 A", "CM1"), enrollment("e-1", "s-1"), enrollment("e-3", "s-3"),
       enrollment("e-3o", "s-3", "y-0", {{"status", "completed"}}),
       enrollment("e-4", "s-4", kYear, {{"enrollmentType", "registration"}}),
       enrollment("e-4o", "s-4", "y-0"), enrollment("e-5", "s-5"),
       enrollment("e-5o", "s-5", "y-2")});
  // The class has no plan, so every line loads empty with no id. Giving two of them an amount
  // creates new plans, each forming its own family.
  ClassTariffConfiguration configuration = loaded(records);
  configuration.registration.amount = 15000;
  configuration.reRegistration.amount = 10000;
  // s-1 is enrolled only this year, so he gets the registration. s-3 was enrolled in y-0, which
  // started earlier; a completed enrollment still counts, so he gets the re-registration. s-4's
  // explicit type outweighs his earlier year. s-5's other year starts later, so he is registered
  // as new.
  EXPECT_EQ(dump(save(records, configuration, kAccounting).changes),
            "plan new active \"Inscription · CM1 A\" 15000 family=new\n"
            "assign new s-1 active new 15000\n"
            "assign new s-4 active new 15000\n"
            "assign new s-5 active new 15000\n"
            "plan new active \"Réinscription · CM1 A\" 10000 family=new\n"
            "assign new s-3 active new 10000\n");
}

TEST(TariffSave, ExtrasOptionalOnRequestAndOnePlanPerKind) {
  // s-2 holds a tuition from another plan of the class's year (kept, not doubled); s-1 chose
  // the optional bus; nobody else gets it.
  const RecordSet records = RecordSet::from(
      {year(kYear, "2026-09-01"), classRecord("c-1", "CM1 A", "CM1"),
       plan("p-bus", "extra", "Transport", 20000, {}, {{"mandatory", false}}),
       plan("p-other", "tuition", "Scolarité", 70000, {}, {{"classIds", {"c-9"}}}),
       enrollment("e-1", "s-1"), enrollment("e-2", "s-2"),
       assignment("a-bus", "s-1", "e-1", "p-bus", 20000, {{"optionalSelection", true}}),
       assignment("a-t2", "s-2", "e-2", "p-other", 70000)});
  // s-2 already holds an active tuition of p-other, whose classIds do not name c-1. He gets no
  // second tuition, and p-other is not archived.
  ClassTariffConfiguration configuration = loaded(records);
  configuration.tuition.amount = 90000;
  // The bus plan has an assignment, so the new amount versions it. The new plan stays optional,
  // and only s-1, whose assignment was an optional selection, gets it again.
  configuration.extras[0].amount = 25000;
  // The tuition comes before the extra because the batch follows tariffLines' order.
  EXPECT_EQ(dump(save(records, configuration).changes),
            "plan new active \"Scolarité · CM1 A\" 90000 family=new\n"
            "assign new s-1 active new 90000\n"
            "assign a-bus s-1 archived(class_tariff_reconfigured)\n"
            "plan p-bus archived\n"
            "plan new active \"Transport · CM1 A\" 25000 family=p-bus optional\n"
            "assign new s-1 active new 25000 replaces a-bus\n");
}

TEST(TariffSave, RefusalsInOrderWriteNothing) {
  std::vector<RecordPtr> base = chargedClass();
  // c-sec is in section gp-sec and c-old is in year y-0; both are used only by the refusal cases
  // below.
  base.push_back(classRecord("c-sec", "6e A", "6e", "gp-sec"));
  base.push_back(make("class", "c-old", {{"name", "CM1 A"}, {"schoolYearId", "y-0"}}));
  const RecordSet records = RecordSet::from(base);
  const ClassTariffConfiguration good = loaded(records);
  const auto with = [&good](const std::function<void(ClassTariffConfiguration&)>& edit) {
    ClassTariffConfiguration changed = good;
    edit(changed);
    return changed;
  };
  // Index 1 of chargedClass is the kYear year, so this copy differs only by that year being
  // closed.
  std::vector<RecordPtr> closed = chargedClass();
  closed[1] = year(kYear, "2026-09-01", "closed");
  const RecordSet closedYear = RecordSet::from(closed);
  const struct {
    const char* name;
    std::function<void()> plan;
    std::string expected;
  } cases[] = {
      {"without fees.write",
       [&] {
         // Without fees.write the save is refused first, with the guard's message, before anything
         // about the school or year is checked.
         save(records, good, post("administration", {"finance.read", "classes.write"}));
       },
       std::string(kDirectionAuthorizationMessage)},
      {"another school", [&] { save(records, with([](auto& c) { c.schoolId = "school-2"; })); },
       std::string(kActiveSchoolChanged)},
      {"a closed year", [&] { save(closedYear, good); }, std::string(kTariffYearLocked)},
      {"an unknown year", [&] { save(records, with([](auto& c) { c.yearId = "y-9"; })); },
       std::string(kTariffYearLocked)},
      {"a class of another year",
       [&] { save(records, with([](auto& c) { c.classId = "c-old"; })); },
       std::string(kTariffClassInaccessible)},
      {"an unknown class", [&] { save(records, with([](auto& c) { c.classId = "c-9"; })); },
       std::string(kTariffClassInaccessible)},
      {"a class outside the post's sections",
       [&] {
         // The post holds fees.write but is limited to gp-prim, so c-sec is refused like a class
         // that does not exist.
         save(records, with([](auto& c) { c.classId = "c-sec"; }),
              post("accounting", {"fees.write"}, std::vector<std::string>{"gp-prim"}));
       },
       std::string(kTariffClassInaccessible)},
      {"the checks", [&] { save(records, with([](auto& c) { c.tuition.label = "S"; })); },
       "Chaque frais doit avoir un libellé explicite."},
      {"a plan that went meanwhile",
       [&] { save(records, with([](auto& c) { c.registration.id = "p-gone"; })); },
       std::string(kTariffsChanged)},
  };
  // The cases run in the header's order of checks, and each one breaks a single rule, so each
  // expects the message of that rule.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.plan), c.expected) << c.name;
}

// ---------------------------------------------------------------------------------------
// The class form's tuition

ClassForm formOf(const RecordSet& records, const std::string& classId) {
  return classFormData(ReadView(records, {}), kSchool, classId, kYear, "", "");
}

// The class form tests add the gp-prim grading profile that the classes' gradingProfileId names.
std::vector<RecordPtr> withSection(std::vector<RecordPtr> records) {
  records.push_back(make("grading_profile", "gp-prim",
                         {{"name", "Primaire"},
                          {"position", 1},
                          {"typeKeys", {"primary"}},
                          {"profileKey", "primary"},
                          {"groupKind", "class"}}));
  return records;
}

TEST(ClassTuition, AChargedTuitionAsksBeforeTheClassIsWrittenWithItsTariff) {
  const RecordSet records = RecordSet::from(withSection(chargedClass()));
  const ReadView view(records, {});
  SeededRandomForTest random(11);
  ClassForm form = formOf(records, "c-1");
  // The form reads its tuition from the active plan p-tui.
  EXPECT_EQ(form.tuitionAmount, 90000);

  // Another field alone: the class alone.
  form.capacity = 35;
  // With the tuition untouched, the class form plans only the class.
  EXPECT_EQ(dump(planClassFormSave(view, kSchool, kYear, form, kDirection, false, random).changes),
            "class c-1\n");

  // The tuition's last instalment moves: the question first, nothing planned.
  form.installments[2].dueOn = "2027-05-05";
  // apply is false and p-tui has pupils, so the planner answers with the question and plans
  // nothing. The count is 3: every pupil with an active tuition assignment, s-2 included, even
  // though his is paid and will be kept.
  const ClassFormSaveChanges asked =
      planClassFormSave(view, kSchool, kYear, form, kDirection, false, random);
  ASSERT_TRUE(asked.confirmation.has_value());
  EXPECT_TRUE(asked.changes.empty());
  EXPECT_EQ(asked.confirmation->assignedStudentCount, 3);
  EXPECT_EQ(asked.confirmation->title, "Appliquer la nouvelle scolarité\u00a0?");
  EXPECT_EQ(asked.confirmation->message,
            "La scolarité actuelle est déjà affectée à 3 élève(s). Vantrel conservera "
            "l’historique des montants et créera le nouveau plan pour tous les élèves "
            "actuellement inscrits dans la classe.");

  // Agreed: the class first, then the tuition versioned as on the tariff screen; the other
  // lines stay as they are.
  const ClassFormSaveChanges applied =
      planClassFormSave(view, kSchool, kYear, form, kDirection, true, random);
  EXPECT_EQ(applied.classId, "c-1");
  EXPECT_EQ(dump(applied.changes),
            "class c-1\n"
            "assign a-1 s-1 archived(class_tariff_reconfigured)\n"
            "assign a-3 s-3 archived(class_tariff_reconfigured)\n"
            "plan p-tui archived\n"
            "plan new active \"Scolarité · CM1 A\" 90000 30000@2026-10-05 30000@2027-01-05 "
            "30000@2027-05-05 family=p-tui\n"
            "assign new s-1 active new 90000 replaces a-1\n"
            "assign new s-3 active new 90000 replaces a-3\n");
  // A tuition brought to 0 removes the plan, its schedule rows left on the form aside.
  ClassForm without = formOf(records, "c-1");
  // Archiving a charged tuition also asks first. Once agreed, the instalment rows still on the
  // form are ignored, since a line of 0 is not charged.
  without.tuitionAmount = 0;
  EXPECT_TRUE(
      planClassFormSave(view, kSchool, kYear, without, kDirection, false, random).confirmation);
  EXPECT_EQ(
      dump(planClassFormSave(view, kSchool, kYear, without, kDirection, true, random).changes),
      "class c-1\n"
      "assign a-1 s-1 archived(class_tariff_reconfigured)\n"
      "assign a-3 s-3 archived(class_tariff_reconfigured)\n"
      "plan p-tui archived\n");

  // The tariff's own rights still apply.
  EXPECT_EQ(
      outcome([&] { planClassFormSave(view, kSchool, kYear, form, kAccounting, true, random); }),
      std::string(kDirectionAuthorizationMessage));
}

TEST(ClassTuition, ANewClassWithATuitionGetsItsPlanInTheSameBatch) {
  const RecordSet records =
      RecordSet::from(withSection({year(kYear, "2026-09-01"), classRecord("c-1", "CM1 A", "CM1")}));
  const ReadView view(records, {});
  SeededRandomForTest random(13);
  // The name is trimmed before it is used in the plan's name, as "Scolarité · CM2 B" shows.
  ClassForm form{.yearId = kYear,
                 .name = " CM2 B ",
                 .cycle = "Primaire",
                 .level = "CM2",
                 .capacity = 30,
                 .tuitionAmount = 60000,
                 .installments = {{"Tranche 1", 60000, "2026-10-05"}},
                 .gradingProfileId = "gp-prim"};
  // Adding a plan needs no archives.execute, so kAccounting is enough for a new class with its
  // tuition.
  const ClassFormSaveChanges planned =
      planClassFormSave(view, kSchool, kYear, form, kAccounting, false, random);
  EXPECT_EQ(dump(planned.changes),
            "class new\n"
            "plan new active \"Scolarité · CM2 B\" 60000 60000@2026-10-05 family=new\n");
  // The plan is tied to the id the class gets in the same batch.
  EXPECT_EQ(planned.changes[1].data["classIds"], Json::array({planned.classId}));

  // Without tuition, a class needs no fee right.
  form.tuitionAmount = 0;
  form.installments.clear();
  EXPECT_EQ(dump(planClassFormSave(view, kSchool, kYear, form,
                                   post("administration", {"classes.write"}), false, random)
                     .changes),
            "class new\n");
}

// ---------------------------------------------------------------------------------------
// The tariffs list

TEST(TariffsList, RowsFiguresFiltersPagesAndExport) {
  std::vector<RecordPtr> records = chargedClass();
  // c-2's only plan is a draft. Its amount still shows in the row, but the class counts as not
  // configured.
  records.push_back(classRecord("c-2", "CE2 Été", "CE2"));
  records.push_back(plan("p-bus", "extra", "Transport", 20000, {}, {{"mandatory", false}}));
  records.push_back(plan("p-cant", "extra", "Cantine", 12000));
  records.push_back(
      plan("p-d", "tuition", "Scolarité", 50000, {}, {{"status", "draft"}, {"classIds", {"c-2"}}}));
  // A plan whose classIds is empty belongs to no row and is counted only in classlessWarning.
  records.push_back(plan("p-loose", "extra", "Ancien", 1000, {}, {{"classIds", Json::array()}}));
  // With the 16 Terminale classes there are 18 classes, which at 15 rows per page make two pages.
  for (int k = 0; k < 16; ++k) {
    records.push_back(
        classRecord("c-x" + std::to_string(k), "Terminale " + std::to_string(k), "Tle"));
  }
  const ReadView view(RecordSet::from(records), {});
  const TariffListPage page = queryClassTariffs(view, kSchool, kYear, {});
  ASSERT_EQ(page.rows.size(), 15u);
  EXPECT_EQ(page.pageText, "Page 1 sur 2");
  // Rows are ordered by name, with numbers compared by value: page 1 holds CE2 Été, CM1 A and
  // Terminale 0 to 12.
  const TariffListRow& ce2 = page.rows[0];
  EXPECT_EQ(ce2.className, "CE2 Été");
  EXPECT_EQ(ce2.tuitionAmount, 50000);
  EXPECT_FALSE(ce2.registrationAmount.has_value());
  EXPECT_EQ(ce2.stateLabel, "À configurer");
  EXPECT_EQ(ce2.installmentsText, "Paiement libre");
  const TariffListRow& cm1 = page.rows[1];
  EXPECT_EQ(cm1.className, "CM1 A");
  EXPECT_EQ(cm1.studentsText, "3 élève(s)");
  EXPECT_EQ(cm1.registrationAmount, 15000);
  EXPECT_EQ(cm1.installmentsText, "3 échéance(s)");
  // Only the mandatory Cantine counts as an automatic extra. The optional bus is shown apart,
  // outside the expected amount.
  EXPECT_EQ(cm1.automaticExtrasText, "1 frais");
  EXPECT_EQ(cm1.automaticExtrasAmount, 12000);
  EXPECT_EQ(cm1.optionalExtrasText, "+ 1 optionnel(s) · 20\u202f000 F hors attendu");
  EXPECT_EQ(cm1.stateLabel, "Configurée");
  // Only CM1 A counts as configured; the other 17 classes do not.
  EXPECT_EQ(page.figures.classCount, 18);
  EXPECT_EQ(page.figures.configuredCount, 1);
  EXPECT_EQ(page.figures.unconfiguredCount, 17);
  EXPECT_EQ(page.figures.installmentCount, 3);
  EXPECT_EQ(page.figures.automaticExtrasCount, 1);
  EXPECT_EQ(page.figures.classlessWarning, "1 ancien(s) tarif(s) sans classe");

  // Page 9 is brought back to the last page, 2, which opens on Terminale 13. "été" finds CE2 Été
  // but "ete" does not, so accents count in the search. A search and a state filter combine, so
  // "cm1" with "unconfigured" finds nothing.
  const struct {
    TariffListQuery query;
    std::string expected;  // total, page text, first row, empty text
  } cases[] = {
      {{.page = 9}, "18 Page 2 sur 2 Terminale 13 "},
      {{.search = "été"}, "1 Page 1 sur 1 CE2 Été "},
      {{.search = "ete"}, "0 Page 1 sur 1 - Aucune classe ne correspond aux filtres."},
      {{.state = "configured"}, "1 Page 1 sur 1 CM1 A "},
      {{.search = "cm1", .state = "unconfigured"},
       "0 Page 1 sur 1 - Aucune classe ne correspond aux filtres."},
  };
  for (const auto& c : cases) {
    const TariffListPage found = queryClassTariffs(view, kSchool, kYear, c.query);
    EXPECT_EQ(std::to_string(found.total) + " " + found.pageText + " " +
                  (found.rows.empty() ? "-" : found.rows[0].className) + " " + found.emptyText,
              c.expected)
        << c.query.search << "/" << c.query.state;
  }
  // A year with no class gives a different empty text from a search that matches nothing.
  EXPECT_EQ(queryClassTariffs(ReadView(RecordSet::from({year(kYear, "2026-09-01")}), {}), kSchool,
                              kYear, {})
                .emptyText,
            "Créez d’abord une classe pour définir ses tarifs.");

  // The export applies the same filters. Search "c" with state "configured" leaves only CM1 A, and
  // the filters are repeated as labelled texts.
  const Json dataset = classTariffsExportDataset(
      view, kSchool, kYear, {.search = "c", .state = "configured"}, "EPP Akpakpa", "2026 – 2027");
  EXPECT_EQ(dataset["title"], "Tarifs et échéances par classe");
  EXPECT_EQ(dataset["filters"], Json::array({"Recherche\u00a0: c", "État\u00a0: Configurées"}));
  EXPECT_EQ(dataset["columns"][0],
            Json({{"key", "class_name"}, {"label", "Classe"}, {"type", "text"}, {"width", 28}}));
  EXPECT_EQ(dataset["columns"][6]["label"], "Connexes optionnels");
  ASSERT_EQ(dataset["rows"].size(), 1u);
  EXPECT_EQ(dataset["rows"][0]["optional_extras_amount"], 20000);
  EXPECT_EQ(dataset["rows"][0]["state"], "Configurée");
}

}  // namespace class_tariffs_test
}  // namespace vantrel
