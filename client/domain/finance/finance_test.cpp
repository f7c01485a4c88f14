/*
 * Tests the finance domain against in-memory record views, plus one end-to-end case of two devices
 * syncing through a loopback service. Local builders make records of each type with the test
 * school filled in, and viewOf wraps them in a ReadView. `post` gives an acting post with or
 * without fees.write, and `outcome` turns a planner's UserError into its message so refusals
 * compare as text. Most tests run one domain function over a small school and compare a joined
 * string or a list. The order of rows and of messages is therefore part of what each test checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "finance/enrollment_register.h"
#include "finance/fee_assignments.h"
#include "finance/fee_kinds.h"
#include "finance/fee_plan_records.h"
#include "finance/fee_plans.h"
#include "finance/optional_fees.h"
#include "finance/payment_readers.h"
#include "records/record_for_test.h"
#include "support/user_error.h"
#include "testing/device_for_test.h"

namespace vantrel {
namespace finance_test {

// These are ids only. Which year is earlier comes from the startsOn given to `year`, not from the
// strings.
const std::string kSchool = "school-1";
const std::string kYear = "y-2027";
const std::string kLastYear = "y-2026";

// `data` is taken by value and gets the given id. It also gets schoolId kSchool unless the caller
// set one, so every record belongs to the test school unless a test says otherwise.
RecordPtr make(const std::string& type, const std::string& id, Json data) {
  data["id"] = id;
  if (!data.contains("schoolId")) data["schoolId"] = kSchool;
  return recordForTest(type, id, data);
}

// An empty startsOn leaves the key out; the register test uses this for a year with no start date.
RecordPtr year(const std::string& id, const std::string& startsOn,
               const std::string& status = "active") {
  Json data = {{"name", id}, {"status", status}};
  if (!startsOn.empty()) data["startsOn"] = startsOn;
  return make("school_year", id, data);
}

// Every class belongs to kYear. Passing "archived" is how the detail test checks that such classes
// are left out of the choices.
RecordPtr classRecord(const std::string& id, const std::string& name, const std::string& level,
                      const std::string& status = "active") {
  return make("class", id,
              {{"name", name}, {"level", level}, {"schoolYearId", kYear}, {"status", status}});
}

RecordPtr student(const std::string& id, const std::string& last, const std::string& first,
                  const std::string& matricule = "") {
  Json data = {{"lastName", last}, {"firstName", first}};
  if (!matricule.empty()) data["matricule"] = matricule;
  return make("student", id, data);
}

// `extra` is merged last, so it can override status (for example "withdrawn" or "completed") as
// well as add enrolledOn or enrollmentType. yearId places an enrolment in another year.
RecordPtr enrollment(const std::string& id, const std::string& studentId,
                     const std::string& classId, Json extra = Json::object(),
                     const std::string& yearId = kYear) {
  Json data = {{"studentId", studentId},
               {"classId", classId},
               {"schoolYearId", yearId},
               {"status", "active"}};
  data.update(extra);
  return make("student_enrollment", id, data);
}

// A plan of one line of `amount`, active, for the classes.
RecordPtr plan(const std::string& id, const std::string& kind, int64_t amount,
               std::vector<std::string> classIds, Json extra = Json::object()) {
  // The single line has a label but no id, so readers derive "<plan id>:item:0". `extra` is merged
  // last and can set mandatory, tariffFamilyId, status or schoolYearId, or override totalAmount
  // (7500 against a 7000 line below).
  Json data = {
      {"name", id},           {"kind", kind},
      {"status", "active"},   {"schoolYearId", kYear},
      {"classIds", classIds}, {"items", Json::array({{{"label", id}, {"amount", amount}}})},
      {"totalAmount", amount}};
  data.update(extra);
  return make("fee_plan", id, data);
}

RecordPtr assignment(const std::string& id, const std::string& studentId,
                     const std::string& enrollmentId, const std::string& planId, int64_t amount,
                     const std::string& status = "active") {
  // Status defaults to active; tests pass "cancelled" to show that such an assignment neither
  // locks a plan nor counts.
  return make("student_fee_assignment", id,
              {{"studentId", studentId},
               {"enrollmentId", enrollmentId},
               {"feePlanId", planId},
               {"schoolYearId", kYear},
               {"assignedAmount", amount},
               {"status", status}});
}

// A payment of `amount` by the pupil, allocated as given ({assignment id, amount}).
RecordPtr payment(const std::string& id, const std::string& studentId, int64_t amount,
                  std::vector<std::pair<std::string, int64_t>> allocations,
                  const std::string& status = "posted") {
  // With no pairs the payment still carries "allocations": []. The list test uses this for a
  // posted payment that allocates nothing.
  Json list = Json::array();
  for (const auto& [assignmentId, part] : allocations) {
    list.push_back({{"assignmentId", assignmentId}, {"amount", part}});
  }
  return make("payment", id,
              {{"studentId", studentId},
               {"schoolYearId", kYear},
               {"amount", amount},
               {"status", status},
               {"allocations", list}});
}

ReadView viewOf(std::vector<RecordPtr> records) {
  return ReadView(RecordSet::from(records), {});
}

// Every post acts for kSchool; only the permission list differs. kReadOnly lacks fees.write, which
// the refusal cases rely on.
std::optional<ActivePostContext> post(std::vector<std::string> permissions) {
  return ActivePostContext{kSchool, "p-1", "accounting", std::move(permissions), std::nullopt};
}

const std::optional<ActivePostContext> kAccounting = post({"finance.read", "fees.write"});
const std::optional<ActivePostContext> kReadOnly = post({"finance.read"});

// Only UserError is caught, so any other exception still fails the test. Returning normally gives
// "planned".
std::string outcome(const std::function<void()>& plan) {
  try {
    plan();
    return "planned";
  } catch (const UserError& error) {
    return error.what();
  }
}

// A valid draft's empty list joins to "", which is what the passing cases expect.
std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& item : texts) text += (text.empty() ? "" : " | ") + item;
  return text;
}

// ---------------------------------------------------------------------------------------
// Fee kinds

TEST(FeeKinds, KindsFromLabelsAndTheirWords) {
  const struct {
    const char* label;
    const char* kind;
  } cases[] = {
      {"Frais de RÉINSCRIPTION", "re_registration"},
      {"Ré-inscription 2027", "re_registration"},
      {"Droits d’inscription", "registration"},
      {"Scolarité annuelle", "tuition"},
      {"Tuition fee", "tuition"},
      {"Cantine", "extra"},
      {"", "extra"},
  };
  // Case, accents and a hyphen do not change the inferred kind. An empty label falls to "extra".
  for (const auto& c : cases) EXPECT_EQ(feeKindFromLabel(c.label), c.kind) << c.label;
  // A known stored kind wins over the label, while an unknown one ("bus") is replaced by the kind
  // inferred from the label.
  EXPECT_EQ(feeKindOrInferred("tuition", "Cantine"), "tuition");
  EXPECT_EQ(feeKindOrInferred("bus", "Réinscription"), "re_registration");

  // "bus" shows how an unknown kind is treated: order 4 after the known kinds, its own text as
  // label and payment label, and the "other" bucket.
  const struct {
    const char* kind;
    int order;
    const char* label;
    const char* paymentLabel;
    const char* bucket;
  } kinds[] = {
      {"registration", 0, "Inscription", "Inscription", "registration"},
      {"re_registration", 1, "Réinscription", "Réinscription", "registration"},
      {"tuition", 2, "Scolarité", "Scolarité", "tuition"},
      {"extra", 3, "Frais connexes", "Frais connexe", "extra"},
      {"bus", 4, "bus", "bus", "other"},
  };
  for (const auto& k : kinds) {
    EXPECT_EQ(feeKindOrder(k.kind), k.order) << k.kind;
    EXPECT_EQ(feeKindLabel(k.kind), k.label) << k.kind;
    EXPECT_EQ(feeKindPaymentLabel(k.kind), k.paymentLabel) << k.kind;
    EXPECT_EQ(feeSummaryBucket(k.kind), k.bucket) << k.kind;
  }
}

// ---------------------------------------------------------------------------------------
// Reading plans, assignments and payments

TEST(FeePlanRecords, ReadWithDerivedIdsLabelsAndDefaults) {
  // The stored data uses yearId instead of schoolYearId and has no kind, no status and no
  // totalAmount, plus a repeated class. The checks below show each fallback.
  const FeePlanRecord read = readFeePlan(
      *make("fee_plan", "p-1",
            {{"yearId", kYear},
             {"name", "Scolarité CM2"},
             {"classIds", {"c-1", "c-2", "c-1"}},
             {"mandatory", false},
             {"items",
              {{{"amount", 100000}, {"installments", {{{"amount", 60000}}, {{"amount", 40000}}}}},
               {{"id", "own"}, {"label", "Tenue"}, {"amount", 5000}}}}}));
  EXPECT_EQ(read.yearId, kYear);
  EXPECT_EQ(read.kind, "tuition");  // no stored kind
  EXPECT_EQ(read.status, "draft");
  // Keeps the first occurrence of a repeated class id.
  EXPECT_EQ(read.classIds, (std::vector<std::string>{"c-1", "c-2"}));
  // With no totalAmount, the amount is the sum of the lines: 100000 + 5000.
  EXPECT_EQ(read.amount, 105000);  // no totalAmount: the lines
  EXPECT_FALSE(read.automatic);
  EXPECT_FALSE(read.optional());  // only an extra is optional
  EXPECT_EQ(read.family(), "p-1");
  // Counted over all lines: 2 on the first line plus none on the second.
  EXPECT_EQ(read.installmentCount(), 2u);
  ASSERT_EQ(read.items.size(), 2u);
  EXPECT_EQ(read.items[0].id, "p-1:item:0");
  EXPECT_EQ(read.items[0].label, "Frais");
  EXPECT_EQ(read.items[0].installments[1],
            (FeeInstallment{"p-1:installment:0:1", "Échéance 2", 40000, "", 2}));
  // A stored line id is kept, while the position still follows the line's order.
  EXPECT_EQ(read.items[1].id, "own");
  EXPECT_EQ(read.items[1].position, 2);

  // An extra that is not mandatory is optional, and its family is the tariffFamilyId rather than
  // its own id.
  const FeePlanRecord tariff =
      readFeePlan(*plan("p-2", "extra", 7000, {"c-1"},
                        {{"mandatory", false}, {"tariffFamilyId", "p-0"}, {"totalAmount", 7500}}));
  EXPECT_TRUE(tariff.optional());
  EXPECT_EQ(tariff.family(), "p-0");
  EXPECT_EQ(tariff.amount, 7500);  // totalAmount wins over the lines

  // The snake_case keys year_id and assigned_amount are read as well, and a missing status reads
  // as active.
  const FeeAssignmentRecord read2 = readFeeAssignment(
      *make("student_fee_assignment", "a-1", {{"year_id", kYear}, {"assigned_amount", 12000}}));
  EXPECT_EQ(read2.yearId, kYear);
  EXPECT_EQ(read2.assignedAmount, 12000);
  EXPECT_TRUE(read2.active());
}

TEST(PaymentReaders, PostedPaymentsAndTheirAllocations) {
  // pay-2 is cancelled and pay-4 belongs to the last year, so only pay-1 and pay-3 are posted in
  // kYear. pay-3 has no status and names its assignment under studentFeeAssignmentId.
  const ReadView view = viewOf({
      payment("pay-1", "s-1", 30000, {{"a-1", 20000}, {"a-2", 10000}}),
      payment("pay-2", "s-1", 5000, {{"a-1", 5000}}, "cancelled"),
      make("payment", "pay-3",
           {{"studentId", "s-2"},
            {"schoolYearId", kYear},
            {"amount", 8000},
            {"allocations", {{{"studentFeeAssignmentId", "a-9"}, {"amount", 8000}}}}}),
      make("payment", "pay-4", {{"studentId", "s-1"}, {"schoolYearId", kLastYear}, {"amount", 1}}),
  });
  const std::vector<PaymentRecord> posted = *yearPostedPayments(view, kYear);
  ASSERT_EQ(posted.size(), 2u);  // a payment without a status is posted
  // a-1 keeps only pay-1's 20000: the cancelled pay-2's 5000 is not added.
  EXPECT_EQ(allocatedByAssignment(posted), (std::unordered_map<std::string, int64_t>{
                                               {"a-1", 20000}, {"a-2", 10000}, {"a-9", 8000}}));
  EXPECT_EQ(studentPostedPayments(view, kYear, "s-1").size(), 1u);
  EXPECT_TRUE(hasPostedPaymentInYear(view, "s-2", kYear));
  // A year id that matches nothing gives false.
  EXPECT_FALSE(hasPostedPaymentInYear(view, "s-1", kLastYear + "-none"));
}

// ---------------------------------------------------------------------------------------
// The fee plan form

FeePlanDraft draftWith(const std::function<void(FeePlanDraft&)>& change) {
  // The base draft passes every check: 60000 + 50000 + 50000 = 160000 equals the line, its dates
  // are real, and the active plan has one class. Each case changes one thing.
  FeePlanDraft draft{.name = "Scolarité CM2",
                     .kind = "tuition",
                     .status = "active",
                     .classIds = {"c-1"},
                     .items = {{"Scolarité",
                                160000,
                                {{"Tranche 1", 60000, "2026-09-30"},
                                 {"Tranche 2", 50000, "2027-01-15"},
                                 {"Tranche 3", 50000, "2027-04-15"}}}}};
  change(draft);
  return draft;
}

TEST(FeePlanForm, MessagesInOrderEachOnce) {
  // NaN is what feePlanDraftFromJson gives for a blank amount.
  const double blank = std::numeric_limits<double>::quiet_NaN();
  // 2027-02-29 is not a real day, while 2028-02-29 is. "30/09/2026" is refused for not being
  // yyyy-mm-dd, and an empty date is allowed.
  const struct {
    const char* name;
    FeePlanDraft draft;
    const char* expected;
  } cases[] = {
      {"instalments that add up", draftWith([](FeePlanDraft&) {}), ""},
      {"instalments short of the line",
       draftWith([](FeePlanDraft& d) { d.items[0].amount = 150000; }),
       "Les échéances de « Scolarité » doivent totaliser exactement 150000 F."},
      {"a date that does not exist",
       draftWith([](FeePlanDraft& d) { d.items[0].installments[2].dueOn = "2027-02-29"; }),
       "La date de l’échéance 3 est invalide."},
      {"a leap day",
       draftWith([](FeePlanDraft& d) { d.items[0].installments[2].dueOn = "2028-02-29"; }), ""},
      {"a date in another form",
       draftWith([](FeePlanDraft& d) { d.items[0].installments[0].dueOn = "30/09/2026"; }),
       "La date de l’échéance 1 est invalide."},
      {"no date is no fault",
       draftWith([](FeePlanDraft& d) { d.items[0].installments[0].dueOn = ""; }), ""},
      {"everything wrong at once", draftWith([&](FeePlanDraft& d) {
         // Trimmed to "Sc", which is 2 characters, so the name rule fails.
         d.name = " Sc ";
         d.kind = "bus";
         d.status = "archived";
         // The repeat earns one message, even though other rules fail too.
         d.classIds = {"c-1", "c-1"};
         d.items = {{"  ", 1500.5, {{"", 0, ""}, {"", -4, ""}}}, {"Tenue", blank, {}}};
       }),
       "Le nom du plan doit contenir au moins 3 caractères. | Le type de frais est invalide. | "
       "Le statut du plan est invalide. | Le libellé de la ligne 1 est obligatoire. | Le montant "
       "de la ligne 1 doit être un entier FCFA positif. | Le libellé de l’échéance 1 est "
       "obligatoire. | Le montant de l’échéance 1 doit être positif. | Le libellé de l’échéance 2 "
       "est obligatoire. | Le montant de l’échéance 2 doit être positif. | Les échéances de « "
       "ligne "
       "1 » doivent totaliser exactement 1500.5 F. | Le montant de la ligne 2 doit être un "
       "entier FCFA positif. | Une classe ne peut être sélectionnée qu’une seule fois."},
      {"no line, active without class", draftWith([](FeePlanDraft& d) {
         // The class rule follows status "active", so an empty plan gets both messages.
         d.items.clear();
         d.classIds.clear();
       }),
       "Ajoutez au moins une ligne de frais. | Un plan actif doit être affecté à au moins une "
       "classe."},
      {"a draft needs no class", draftWith([](FeePlanDraft& d) {
         // A draft plan may have no class.
         d.status = "draft";
         d.classIds.clear();
       }),
       ""},
  };
  // `expected` is the whole joined list, so a message in the wrong place or given twice fails the
  // case.
  for (const auto& c : cases)
    EXPECT_EQ(joined(validateFeePlanDraft(c.draft)), c.expected) << c.name;
}

TEST(FeePlanSave, WritesDerivedIdsAndKeepsWhatTheFormDoesNotKnow) {
  // The stored plan has mandatory and tariffFamilyId, which the form never sends; the save below
  // must carry them over.
  const ReadView view = viewOf(
      {plan("p-1", "extra", 1000, {"c-9"}, {{"mandatory", false}, {"tariffFamilyId", "fam"}})});
  // Passed to every planner call; only the new-plan save at the end needs it for an id.
  SeededRandomForTest random(7);
  FeePlanDraft draft = draftWith([](FeePlanDraft& d) {
    d.id = "p-1";
    d.name = "  Scolarité CM2 ";
    d.classIds = {"c-1", "c-2", "c-1"};
    d.items[0].label = " Scolarité ";
    d.items[0].installments[1].dueOn = "";
  });
  // The duplicate class is refused by the form's checks before anything is planned.
  EXPECT_EQ(outcome([&] { planFeePlanSave(view, kSchool, kYear, draft, kAccounting, random); }),
            "Une classe ne peut être sélectionnée qu’une seule fois.");
  draft.classIds = {"c-1", "c-2"};
  // The draft replaces the stored kind, classes (c-9) and amounts. The line total 160000 becomes
  // totalAmount, and the trimmed name and label are written.
  const FeePlanChanges saved = planFeePlanSave(view, kSchool, kYear, draft, kAccounting, random);
  ASSERT_EQ(saved.changes.size(), 1u);
  const Json& data = saved.changes[0].data;
  EXPECT_EQ(saved.id, "p-1");
  EXPECT_EQ(data["name"], "Scolarité CM2");
  EXPECT_EQ(data["mandatory"], false);
  EXPECT_EQ(data["tariffFamilyId"], "fam");
  EXPECT_EQ(data["totalAmount"], 160000);
  EXPECT_EQ(data["classIds"], Json({"c-1", "c-2"}));
  EXPECT_EQ(data["items"][0]["id"], "p-1:item:0");
  EXPECT_EQ(data["items"][0]["label"], "Scolarité");
  EXPECT_EQ(data["items"][0]["position"], 1);
  EXPECT_EQ(data["items"][0]["installments"][1], Json({{"id", "p-1:installment:0:1"},
                                                       {"label", "Tranche 2"},
                                                       {"amount", 50000},
                                                       {"dueOn", nullptr},
                                                       {"position", 2}}));

  // A new plan gets a new id, and its lines are named after it.
  draft.id = "";
  // Only checks that the new id differs from p-1 and that line ids are built from it.
  const FeePlanChanges created = planFeePlanSave(view, kSchool, kYear, draft, kAccounting, random);
  EXPECT_NE(created.id, "p-1");
  EXPECT_EQ(created.changes[0].data["items"][0]["id"], created.id + ":item:0");
}

TEST(FeePlanSave, Refusals) {
  // p-taken has an active assignment. p-old exists but belongs to the last year, so it is refused
  // just like the absent p-none.
  const ReadView view = viewOf({
      plan("p-free", "tuition", 160000, {"c-1"}),
      plan("p-taken", "tuition", 160000, {"c-1"}),
      assignment("a-1", "s-1", "e-1", "p-taken", 160000),
      make("fee_plan", "p-old", {{"schoolYearId", kLastYear}, {"name", "Ancien"}}),
  });
  SeededRandomForTest random(1);
  const auto save = [&](const std::string& id, const std::optional<ActivePostContext>& acting) {
    return outcome([&] {
      planFeePlanSave(view, kSchool, kYear, draftWith([&](FeePlanDraft& d) { d.id = id; }), acting,
                      random);
    });
  };
  // The right is checked before anything else: even a plan that is free to change is refused
  // without fees.write.
  EXPECT_EQ(save("p-free", kReadOnly), "Cette action nécessite l’autorisation de la Direction.");
  EXPECT_EQ(save("p-free", kAccounting), "planned");
  EXPECT_EQ(save("p-taken", kAccounting), kFeePlanLocked);
  EXPECT_EQ(save("p-old", kAccounting), kFeePlanNotFound);
  EXPECT_EQ(save("p-none", kAccounting), kFeePlanNotFound);
}

// ---------------------------------------------------------------------------------------
// The list and the detail

TEST(FeePlanList, TheLockCountsAssignmentsAndPaidFollowsAllocations) {
  // s-1 and s-2 are actively enrolled in c-1, and s-3 is withdrawn. Only a-1 is active, because
  // a-2 is cancelled.
  std::vector<RecordPtr> records = {
      classRecord("c-1", "CM2", "CM2"),
      // Pupils in the class but no assignment yet: the plan is not locked.
      plan("p-new", "tuition", 100000, {"c-1"}),
      plan("p-assigned", "registration", 20000, {"c-1"}),
      plan("p-optional", "extra", 5000, {"c-1"}, {{"mandatory", false}}),
      enrollment("e-1", "s-1", "c-1"),
      enrollment("e-2", "s-2", "c-1"),
      enrollment("e-3", "s-3", "c-1", {{"status", "withdrawn"}}),
      assignment("a-1", "s-1", "e-1", "p-assigned", 20000),
      assignment("a-2", "s-2", "e-2", "p-assigned", 20000, "cancelled"),
      payment("pay-1", "s-1", 15000, {{"a-1", 15000}}),
      payment("pay-2", "s-2", 9000, {{"a-1", 9000}}, "cancelled"),
  };
  std::string listed;
  for (const FeePlanRow& row : listFeePlans(viewOf(records), kYear)) {
    listed += row.id + " assigned " + std::to_string(row.assignmentCount) + " pupils " +
              std::to_string(row.studentCount) + " paid " + std::to_string(row.paidAmount) +
              (row.locked() ? " locked" : "") + (row.automatic ? "" : " on request") + "\n";
  }
  // p-new has no assignment, so its pupils are the 2 active enrolments, and it is not locked.
  // p-assigned counts its 1 active assignment and the 15000 that pay-1 allocates to it; the
  // cancelled pay-2 adds nothing. p-optional is not mandatory, so it is not automatic and has no
  // fallback to enrolments (0 pupils). Because the year has allocations, plans without assignments
  // are paid 0.
  EXPECT_EQ(listed,
            "p-new assigned 0 pupils 2 paid 0\n"
            "p-assigned assigned 1 pupils 1 paid 15000 locked\n"
            "p-optional assigned 0 pupils 0 paid 0 on request\n");

  // Without any allocation in the year, the payments of the pupils of the plan's classes.
  records.erase(records.end() - 2, records.end());
  records.push_back(payment("pay-3", "s-2", 7000, {}));
  const std::vector<FeePlanRow> rows = listFeePlans(viewOf(records), kYear);
  EXPECT_EQ(rows[0].paidAmount, 7000);
  EXPECT_EQ(rows[2].paidAmount, 7000);
}

TEST(FeePlanDetail, ClassesLinesAndOtherYears) {
  // The plan names c-2 before c-1, and c-gone has no class record.
  const ReadView view = viewOf({
      classRecord("c-1", "CM2", "CM2"),
      classRecord("c-2", "CE1", "CE1"),
      classRecord("c-3", "6e A", "6e", "archived"),
      plan("p-1", "tuition", 100000, {"c-2", "c-1", "c-gone"}),
      make("fee_plan", "p-old", {{"schoolYearId", kLastYear}}),
  });
  const std::optional<FeePlanDetail> detail = getFeePlan(view, "p-1", kYear);
  ASSERT_TRUE(detail);
  // classCount counts every id the plan names, including c-gone.
  EXPECT_EQ(detail->row.classCount, 3);
  // Only the classes the view holds are listed, in the plan's order, so CE1 (c-2) comes first.
  ASSERT_EQ(detail->classes.size(), 2u);
  EXPECT_EQ(detail->classes[0].name, "CE1");
  EXPECT_EQ(detail->items[0].id, "p-1:item:0");
  // A plan of another year reads as missing, the same as an id nothing matches.
  EXPECT_FALSE(getFeePlan(view, "p-old", kYear));
  EXPECT_FALSE(getFeePlan(view, "p-none", kYear));

  // The form opens a new plan as a tuition draft of one line, an archived one as a draft.
  const FeePlanForm blank = feePlanFormData(view, "", kYear);
  EXPECT_EQ(blank.draft.kind + " " + blank.draft.status + " " + blank.draft.items[0].label,
            "tuition draft Scolarité");
  EXPECT_EQ(feePlanFormData(view, "p-1", kYear).draft.status, "active");
  // The stored "archived" status opens as "draft", while "active" opens unchanged.
  EXPECT_EQ(
      feePlanFormData(viewOf({plan("p-2", "extra", 5, {}, {{"status", "archived"}})}), "p-2", kYear)
          .draft.status,
      "draft");
  // The form raises for another year's plan, whereas getFeePlan returns none.
  EXPECT_EQ(outcome([&] { feePlanFormData(view, "p-old", kYear); }), kFeePlanNotFound);

  std::string classes;
  for (const FeePlanClassChoice& choice : listFeePlanClasses(view, kSchool, kYear)) {
    classes += choice.name + ";";
  }
  // CM2 is stored before CE1, yet CE1 is listed first, so the choices do not follow record order.
  EXPECT_EQ(classes, "CE1;CM2;");  // class order, the archived class left out
}

// ---------------------------------------------------------------------------------------
// Assignments at enrollment and on a type change

TEST(FeeAssignments, AutomaticChoicePerKindAndEnrollmentType) {
  // p-optional is not mandatory, p-draft is not active, p-other-class names another class and
  // p-last-year is of another year. None of them may be assigned.
  const ReadView view = viewOf({
      plan("p-reg", "registration", 10000, {"c-1"}),
      plan("p-rereg", "re_registration", 5000, {"c-1"}),
      plan("p-tuition", "tuition", 100000, {"c-1"}),
      plan("p-extra", "extra", 3000, {"c-1"}),
      plan("p-optional", "extra", 2000, {"c-1"}, {{"mandatory", false}}),
      plan("p-draft", "tuition", 9, {"c-1"}, {{"status", "draft"}}),
      plan("p-other-class", "tuition", 9, {"c-2"}),
      plan("p-last-year", "tuition", 9, {"c-1"}, {{"schoolYearId", kLastYear}}),
  });
  // An empty type is charged like a registration. A re-registration takes p-rereg in place of
  // p-reg, and tuition and the mandatory extra come with both.
  const struct {
    const char* type;
    const char* expected;
  } cases[] = {
      {"registration", "p-reg 10000, p-tuition 100000, p-extra 3000"},
      {"", "p-reg 10000, p-tuition 100000, p-extra 3000"},
      {"re_registration", "p-rereg 5000, p-tuition 100000, p-extra 3000"},
  };
  SeededRandomForTest random(3);
  for (const auto& c : cases) {
    // The fields are, in order: school, year, student, enrolment, class and enrolment type.
    const EnrollmentCharge charge{kSchool, kYear, "s-1", "e-1", "c-1", c.type};
    std::string made;
    for (const RecordChange& change : automaticFeeAssignments(view, charge, random)) {
      EXPECT_EQ(change.entityType, "student_fee_assignment");
      EXPECT_EQ(change.data["enrollmentId"], "e-1");
      EXPECT_EQ(change.data["status"], "active");
      made += (made.empty() ? "" : ", ") + change.data["feePlanId"].get<std::string>() + " " +
              std::to_string(change.data["assignedAmount"].get<int64_t>());
    }
    EXPECT_EQ(made, c.expected) << c.type;
  }
}

TEST(FeeAssignments, ATypeChangeCancelsRegistrationChargesAndAddsTheNewKind) {
  // s-1 holds a registration and tuition on e-1, and a-other is another pupil's. Three
  // re-registration plans exist: one optional and two mandatory.
  const ReadView view = viewOf({
      plan("p-reg", "registration", 10000, {"c-1"}),
      plan("p-rereg-optional", "re_registration", 4000, {"c-1"}, {{"mandatory", false}}),
      plan("p-rereg", "re_registration", 5000, {"c-1"}),
      plan("p-rereg-2", "re_registration", 6000, {"c-1"}),
      plan("p-tuition", "tuition", 100000, {"c-1"}),
      assignment("a-reg", "s-1", "e-1", "p-reg", 10000),
      assignment("a-tuition", "s-1", "e-1", "p-tuition", 100000),
      assignment("a-other", "s-2", "e-2", "p-reg", 10000),
  });
  SeededRandomForTest random(4);
  const std::vector<RecordChange> changes = enrollmentTypeFeeChanges(
      view, {kSchool, kYear, "s-1", "e-1", "c-1", "re_registration"}, random);
  // Exactly two changes: a-tuition and a-other are untouched, and only one new re-registration
  // assignment is made.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].entityId, "a-reg");
  EXPECT_EQ(changes[0].data["status"], "cancelled");
  EXPECT_EQ(changes[0].data["assignedAmount"], 10000);  // the rest of the record is kept
  EXPECT_EQ(changes[1].data["feePlanId"], "p-rereg");   // the first automatic plan of the kind
  EXPECT_EQ(changes[1].data["assignedAmount"], 5000);
}

// ---------------------------------------------------------------------------------------
// Optional fees

TEST(OptionalFees, TheDerivedAssignmentId) {
  // The ids are pinned. The second case shows that a non-ASCII school id gives a different id. The
  // two-device test relies on the same three ids always giving the same id.
  const struct {
    const char* school;
    const char* enrollment;
    const char* plan;
    const char* id;
  } cases[] = {
      {"school-1", "enr-1", "plan-cantine", "142c6c78-eda7-855c-aad0-f879a49f0e2a"},
      {"école-é", "enr-1", "plan-cantine", "87b45e73-1d73-8eeb-80e3-14733c9eb9c2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(optionalFeeAssignmentId(c.school, c.enrollment, c.plan), c.id) << c.school;
  }
}

std::vector<RecordPtr> optionalFeeSchool() {
  // The first record is the year, which a test replaces with a closed one. p-bus is held, and
  // p-bus-v2 shares its family. p-free costs 0, and the other plans are of another class,
  // mandatory or draft.
  return {
      year(kYear, "2026-09-01"),
      classRecord("c-1", "CM2", "CM2"),
      student("s-1", "Bello", "Aïcha"),
      enrollment("e-1", "s-1", "c-1"),
      plan("p-cantine", "extra", 15000, {"c-1"}, {{"mandatory", false}}),
      plan("p-bus", "extra", 20000, {"c-1"}, {{"mandatory", false}}),
      plan("p-bus-v2", "extra", 22000, {"c-1"},
           {{"mandatory", false}, {"tariffFamilyId", "p-bus"}}),
      plan("p-free", "extra", 0, {"c-1"}, {{"mandatory", false}}),
      plan("p-other-class", "extra", 1000, {"c-2"}, {{"mandatory", false}}),
      plan("p-automatic", "extra", 1000, {"c-1"}),
      plan("p-draft", "extra", 1000, {"c-1"}, {{"mandatory", false}, {"status", "draft"}}),
      assignment("a-bus", "s-1", "e-1", "p-bus", 20000),
  };
}

TEST(OptionalFees, WhatAPupilCanStillReceive) {
  std::vector<RecordPtr> records = optionalFeeSchool();
  // Only p-cantine is left. Its label is the plan's name, which the `plan` builder sets to the id.
  EXPECT_EQ(listOptionalFees(viewOf(records), kYear, "s-1"),
            (std::vector<OptionalFee>{{"p-cantine", "p-cantine", 15000}}));
  // An unknown pupil or year yields nothing rather than an error.
  EXPECT_TRUE(listOptionalFees(viewOf(records), kYear, "s-none").empty());
  EXPECT_TRUE(listOptionalFees(viewOf(records), "y-none", "s-1").empty());
  // Once the year is closed, nothing is offered.
  records[0] = year(kYear, "2026-09-01", "closed");
  EXPECT_TRUE(listOptionalFees(viewOf(records), kYear, "s-1").empty());
}

TEST(OptionalFees, GivingOne) {
  const ReadView view = viewOf(optionalFeeSchool());
  // The planner gets kSchool first and the requested school second. "school-2" differs from
  // kSchool and is refused with kActiveSchoolChanged.
  const auto give = [&](const std::string& school, const std::string& studentId,
                        const std::string& planId,
                        const std::optional<ActivePostContext>& acting = kAccounting) {
    return outcome([&] {
      planOptionalFeeAssignment(view, kSchool, school, kYear, studentId, planId, acting);
    });
  };
  // Refusals are checked in turn: the right, then the school, then the enrolment, then whether the
  // fee can be given.
  EXPECT_EQ(give(kSchool, "s-1", "p-cantine", kReadOnly),
            "Cette action nécessite l’autorisation de la Direction.");
  EXPECT_EQ(give("school-2", "s-1", "p-cantine"), kActiveSchoolChanged);
  EXPECT_EQ(give(kSchool, "s-none", "p-cantine"), kNoActiveEnrollment);
  EXPECT_EQ(give(kSchool, "s-1", "p-bus-v2"), kOptionalFeeUnavailable);  // same family held
  // A mandatory plan cannot be given as an optional fee.
  EXPECT_EQ(give(kSchool, "s-1", "p-automatic"), kOptionalFeeUnavailable);

  const OptionalFeeChanges given =
      planOptionalFeeAssignment(view, kSchool, kSchool, kYear, "s-1", "p-cantine", kAccounting);
  EXPECT_EQ(given.id, optionalFeeAssignmentId(kSchool, "e-1", "p-cantine"));
  ASSERT_EQ(given.changes.size(), 1u);
  // The whole record is compared, so no extra field may appear. The amount is the plan's 15000,
  // and optionalSelection marks it as chosen.
  EXPECT_EQ(given.changes[0].data, Json({{"id", given.id},
                                         {"schoolId", kSchool},
                                         {"schoolYearId", kYear},
                                         {"studentId", "s-1"},
                                         {"enrollmentId", "e-1"},
                                         {"feePlanId", "p-cantine"},
                                         {"assignedAmount", 15000},
                                         {"optionalSelection", true},
                                         {"status", "active"}}));
  // A plan the pupil already holds answers its assignment and writes nothing.
  const OptionalFeeChanges held =
      planOptionalFeeAssignment(view, kSchool, kSchool, kYear, "s-1", "p-bus", kAccounting);
  // Giving a held plan answers with the existing assignment id and plans no write.
  EXPECT_EQ(held.id, "a-bus");
  EXPECT_TRUE(held.changes.empty());
}

// ---------------------------------------------------------------------------------------
// The registration register

std::vector<RecordPtr> registerSchool() {
  // The startsOn dates put kLastYear before kYear and y-2028 after it. e-charged names c-3, which
  // has no class record. e-nobody's pupil has no student record, and e-withdrawn is not active.
  return {
      year(kLastYear, "2025-09-01"),
      year(kYear, "2026-09-01"),
      year("y-2028", "2027-09-01"),
      classRecord("c-1", "CM2", "CM2"),
      classRecord("c-2", "CE1", "CE1"),
      plan("p-reg", "registration", 10000, {"c-1", "c-2"}),
      plan("p-rereg", "re_registration", 5000, {"c-1", "c-2"}),
      plan("p-tuition", "tuition", 100000, {"c-1", "c-2"}),
      // A stated type wins over everything.
      student("s-stated", "Zinsou", "Paul", "M-1"),
      enrollment("e-stated", "s-stated", "c-1",
                 {{"enrollmentType", "registration"}, {"enrolledOn", "2026-09-02"}}),
      enrollment("e-stated-old", "s-stated", "c-1", {{"status", "completed"}}, kLastYear),
      assignment("a-stated", "s-stated", "e-stated", "p-reg", 10000),
      // Enrolled in an earlier year: a re-registration, even charged a registration.
      // A photo before the names is passed over, the names still read.
      make("student", "s-earlier",
           {{"photoDataUrl", "data:image/jpeg;base64,AAAA"},
            {"photo", {{"url", "x"}}},
            {"lastName", "Bello"},
            {"firstName", "Aïcha"}}),
      enrollment("e-earlier", "s-earlier", "c-2", {{"enrolledOn", "2026-09-03"}}),
      enrollment("e-earlier-old", "s-earlier", "c-2", {{"status", "completed"}}, kLastYear),
      assignment("a-earlier", "s-earlier", "e-earlier", "p-reg", 10000),
      assignment("a-earlier-tuition", "s-earlier", "e-earlier", "p-tuition", 100000),
      // Only a later year: a registration.
      student("s-later", "Adjovi", "Marc"),
      enrollment("e-later", "s-later", "c-1", {{"enrolledOn", "2026-09-03"}}),
      enrollment("e-later-next", "s-later", "c-1", Json::object(), "y-2028"),
      assignment("a-later", "s-later", "e-later", "p-reg", 10000),
      // Charged a re-registration: a re-registration.
      student("s-charged", "Dossou", "Léa"),
      enrollment("e-charged", "s-charged", "c-3", {{"enrolledOn", "2026-09-01"}}),
      assignment("a-charged", "s-charged", "e-charged", "p-rereg", 5000),
      // Nothing charged.
      enrollment("e-nobody", "s-unknown", "c-1", {{"enrolledOn", "2026-09-01"}}),
      enrollment("e-withdrawn", "s-later", "c-2", {{"status", "withdrawn"}}),
      payment("pay-1", "s-earlier", 60000, {{"a-earlier", 4000}, {"a-earlier-tuition", 56000}}),
      payment("pay-2", "s-stated", 10000, {{"a-stated", 10000}}),
      payment("pay-3", "s-later", 10000, {{"a-later", 10000}}, "cancelled"),
  };
}

// Rows hold only the registration-kind fee, so the 100000 tuition of s-earlier is not in its fee.
TEST(EnrollmentRegister, TypeAndSituationRules) {
  std::string listed;
  for (const EnrollmentFinanceRow& row :
       listEnrollmentFinanceRows(viewOf(registerSchool()), kYear)) {
    listed += row.enrolledOn + " " + row.fullName + " [" + row.matricule + "] " + row.className +
              " " + row.enrollmentType + " " + std::to_string(row.feeAmount) + "/" +
              std::to_string(row.paidAmount) + "/" + std::to_string(row.balance) + " " +
              std::string(enrollmentSituationLabel(enrollmentSituation(row))) + "\n";
  }
  // Newest enrolment date first; within a date, names go in order, although s-earlier's record
  // comes before s-later's. s-earlier pays 4000 of its 60000 toward the registration, since the
  // rest is allocated to tuition. s-later's only payment is cancelled. The row with no student
  // record reads "Élève" and has no charge, so it is free.
  EXPECT_EQ(listed,
            "2026-09-03 Adjovi Marc [] CM2 registration 10000/0/10000 Non payée\n"
            "2026-09-03 Bello Aïcha [] CE1 re_registration 10000/4000/6000 Partielle\n"
            "2026-09-02 Zinsou Paul [M-1] CM2 registration 10000/10000/0 Payée\n"
            "2026-09-01 Dossou Léa [] Sans classe re_registration 5000/0/5000 Non payée\n"
            "2026-09-01 Élève [] CM2 registration 0/0/0 Gratuite\n");

  // Without a start date for the year, any other year counts.
  std::vector<RecordPtr> records = registerSchool();
  // records[1] is kYear's year record. Without its start date, s-later's enrolment in y-2028 also
  // counts as another year, so s-later turns re_registration. s-stated's stated type still wins.
  records[1] = year(kYear, "");
  std::string types;
  for (const EnrollmentFinanceRow& row : listEnrollmentFinanceRows(viewOf(records), kYear)) {
    types += row.enrollmentType + ";";
  }
  EXPECT_EQ(types, "re_registration;re_registration;registration;re_registration;registration;");
}

TEST(EnrollmentRegister, FiltersPagesAndExport) {
  const ReadView view = viewOf(registerSchool());
  // Searches match the class name, the matricule regardless of case, and a name without its
  // accent. "unpaid" means nothing paid on a fee above 0. Asking for page 2 of five rows at 20 a
  // page still returns the five rows.
  const struct {
    EnrollmentRegisterQuery query;
    const char* names;
  } cases[] = {
      {{.search = "cm2"}, "Adjovi Marc;Zinsou Paul;Élève;"},
      {{.search = "m-1"}, "Zinsou Paul;"},
      {{.search = "aicha"}, "Bello Aïcha;"},
      {{.classId = "c-2"}, "Bello Aïcha;"},
      {{.enrollmentType = "re_registration"}, "Bello Aïcha;Dossou Léa;"},
      {{.situation = "unpaid"}, "Adjovi Marc;Dossou Léa;"},
      {{.situation = "free"}, "Élève;"},
      {{.classId = "c-1", .situation = "paid"}, "Zinsou Paul;"},
      {{.page = 2, .pageSize = 20}, "Adjovi Marc;Bello Aïcha;Zinsou Paul;Dossou Léa;Élève;"},
  };
  for (const auto& c : cases) {
    std::string names;
    const EnrollmentRegisterPage page = queryEnrollmentRegister(view, kYear, c.query);
    for (const EnrollmentFinanceRow& row : page.rows) names += row.fullName + ";";
    EXPECT_EQ(names, c.names) << c.query.search << c.query.classId << c.query.situation;
  }
  const EnrollmentRegisterPage page = queryEnrollmentRegister(view, kYear, {.pageSize = 7});
  EXPECT_EQ(page.slice.pageSize, 20);  // only 20, 50 or 100
  EXPECT_EQ(page.slice.rangeText, "Affichage de 1 à 5 sur 5");
  std::string classes;
  for (const EnrollmentRegisterClass& cls : page.classes) classes += cls.name + ";";
  EXPECT_EQ(classes, "CE1;CM2;Sans classe;");  // by name, an unknown class under its row’s words

  // The search is trimmed in the filter text, the class id shows as its name, and the type shows
  // as its label.
  const Json dataset = enrollmentRegisterExport(
      view, kYear, {.search = " bello ", .classId = "c-2", .enrollmentType = "re_registration"},
      "Les Palmiers", "2026-2027");
  EXPECT_EQ(dataset["title"], "Inscriptions et réinscriptions");
  EXPECT_EQ(dataset["filters"],
            Json({"Recherche\u00a0: bello", "Classe\u00a0: CE1", "Type\u00a0: Réinscription"}));
  std::string labels;
  for (const Json& column : dataset["columns"]) labels += column["label"].get<std::string>() + ";";
  EXPECT_EQ(labels, "Élève;Matricule;Classe;Type;Date;Frais;Payé;Reste;État;");
  ASSERT_EQ(dataset["rows"].size(), 1u);
  // The row writes the type and situation as labels and the missing matricule as null.
  EXPECT_EQ(dataset["rows"][0], Json({{"full_name", "Bello Aïcha"},
                                      {"matricule", nullptr},
                                      {"class_name", "CE1"},
                                      {"enrollment_type", "Réinscription"},
                                      {"enrolled_on", "2026-09-03"},
                                      {"fee_amount", 10000},
                                      {"paid_amount", 4000},
                                      {"balance", 6000},
                                      {"situation", "Partielle"}}));
}

// ---------------------------------------------------------------------------------------
// Two devices against the real service

namespace fs = std::filesystem;

struct Device : DeviceForTest {
  Device(const std::string& baseUrl, const std::string& name)
      : DeviceForTest(baseUrl, freshFolder(name), /*removeFolder=*/true) {}
  // The folder name carries the process id and the device name, and it is emptied first so a
  // leftover folder cannot feed the store.
  static fs::path freshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("vantrel-finance-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder);
    return folder;
  }
  // Collects the ids of every assignment record the device's store holds, in the order it returns
  // them.
  std::vector<std::string> assignmentIds() const {
    std::vector<std::string> ids;
    for (const RecordPtr& record : store.records("student_fee_assignment")) {
      ids.emplace_back(record->entityId());
    }
    return ids;
  }
};

// The office creates the school, selects the direction post, sets its PIN and writes a year,
// class, pupil, enrolment and optional plan. It then flushes them to the service.
TEST(OptionalFeesOnTwoDevices, TheSameFeeGivenOfflineOnBothMakesOneRecord) {
  LoopbackServiceForTest service;
  const std::string password = "motdepasse-sûr";
  Device office(service.baseUrl(), "office");
  office.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", password});
  const std::string schoolId =
      office.schools.createSchool("Complexe scolaire Les Palmiers", "Cotonou", "Bénin");
  office.schools.openRemoteSchool(office.choiceOf(schoolId));
  const std::string direction = office.postId("Direction initiale");
  office.posts.selectPostRole("direction", direction, "");
  office.posts.savePost({.id = direction,
                         .label = "Direction initiale",
                         .holderName = "Aïcha HOUNKPÈ",
                         .roleId = "role-direction",
                         .pin = "2580"});
  office.store.mutate({
      {"school_year",
       "year-1",
       "upsert",
       {{"schoolId", schoolId}, {"name", "2026 – 2027"}, {"status", "active"}}},
      {"class",
       "class-1",
       "upsert",
       {{"schoolId", schoolId}, {"schoolYearId", "year-1"}, {"name", "CM2"}}},
      {"student",
       "student-1",
       "upsert",
       {{"schoolId", schoolId}, {"lastName", "Bello"}, {"firstName", "Aïcha"}}},
      {"student_enrollment",
       "enrollment-1",
       "upsert",
       {{"schoolId", schoolId},
        {"schoolYearId", "year-1"},
        {"studentId", "student-1"},
        {"classId", "class-1"},
        {"status", "active"}}},
      {"fee_plan",
       "plan-cantine",
       "upsert",
       {{"schoolId", schoolId},
        {"schoolYearId", "year-1"},
        {"name", "Cantine"},
        {"kind", "extra"},
        {"status", "active"},
        {"mandatory", false},
        {"classIds", {"class-1"}},
        {"items", {{{"label", "Cantine"}, {"amount", 15000}}}},
        {"totalAmount", 15000}}},
  });
  office.store.flushPending();

  Device desk(service.baseUrl(), "desk");
  desk.account.loginWeb("direction@ecole.bj", password);
  desk.schools.openRemoteSchool(desk.choiceOf(schoolId));
  desk.posts.refreshPostChoices();
  // The desk picks the same post with the PIN set by the office.
  desk.posts.selectPostRole("direction", direction, "2580");
  desk.store.flushPending();
  // The desk sees the fee on offer, which shows the office's records reached it.
  ASSERT_EQ(listOptionalFees(desk.store.readView(), "year-1", "student-1").size(), 1u);

  // Both posts give the cantine while cut off from the service.
  office.transport.offline = true;
  desk.transport.offline = true;
  // Each device plans and stores its assignment without reaching the service.
  const std::string fromOffice = assignRemoteOptionalFee(
      office.store, office.session.activePost(), schoolId, "year-1", "student-1", "plan-cantine");
  const std::string fromDesk = assignRemoteOptionalFee(
      desk.store, desk.session.activePost(), schoolId, "year-1", "student-1", "plan-cantine");
  // Both ids are derived from the same school, enrolment and plan, so the two offline writes name
  // the same record.
  EXPECT_EQ(fromOffice, fromDesk);
  EXPECT_EQ(fromOffice, optionalFeeAssignmentId(schoolId, "enrollment-1", "plan-cantine"));

  office.transport.offline = false;
  desk.transport.offline = false;
  // The office flushes again after the desk, so that it also receives what the desk sent.
  office.store.flushPending();
  desk.store.flushPending();
  office.store.flushPending();
  // Each device ends with one assignment of 15000 and no failure or conflict, and the fee is no
  // longer offered.
  for (Device* device : {&office, &desk}) {
    EXPECT_EQ(device->assignmentIds(), std::vector<std::string>{fromOffice});
    EXPECT_EQ(device->data("student_fee_assignment", fromOffice)["assignedAmount"], 15000);
    EXPECT_EQ(device->store.counters().failures, 0);
    EXPECT_EQ(device->store.counters().conflicts, 0);
    // The fee is held: nothing is left to give.
    EXPECT_TRUE(listOptionalFees(device->store.readView(), "year-1", "student-1").empty());
  }
}

}  // namespace finance_test
}  // namespace vantrel
