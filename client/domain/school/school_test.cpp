/*
 * Tests the reading side of the school domain. schoolContext resolves the school's identity, year
 * and period from records or defaults. computeSchoolStats counts a year's records, either for the
 * whole school or only for given sections. The school type tables turn labels into presets,
 * sectors and kinds. The onboarding draft is kept in SessionValues, and foundingFormError checks
 * it rule by rule for the school step. The helpers build records without a version and reduce a
 * draft's check to its first message.
 */
#include <gtest/gtest.h>

#include "records/json_reading.h"
#include "records/record.h"
#include "records/record_for_test.h"
#include "records/record_set.h"
#include "school/founding_checks.h"
#include "school/onboarding_draft.h"
#include "school/school_context.h"
#include "school/school_types.h"
#include "store/local_values.h"

namespace vantrel {
namespace school_test {

// Unlike the setup tests, no version is passed, so recordForTest's own default applies.
RecordPtr make(const std::string& type, const std::string& id, Json data) {
  return recordForTest(type, id, data);
}

TEST(SchoolContext, DefaultsWithoutRecordsAndTheYearAndPeriodChosen) {
  // With no records, the school takes default values and there is no year or period.
  const SchoolContext empty = schoolContext(ReadView(RecordSet(), {}), "school-1", std::nullopt);
  EXPECT_EQ(empty.school.name, "Établissement Vantrel");
  EXPECT_EQ(empty.school.country, "Bénin");
  EXPECT_FALSE(empty.year);
  EXPECT_FALSE(empty.period);

  // The school name is padded and its country empty. Two years are active. p-1 links its year
  // through the snake_case key school_year_id, which is read too, since y-now lists two periods.
  const RecordSet records = RecordSet::from({
      make("school", "school-1",
           {{"name", " Les Palmiers "}, {"country", ""}, {"logo", "data:image/png;base64,AA"}}),
      make("school_year", "y-old", {{"name", "2025 – 2026"}, {"status", "active"}}),
      make("school_year", "y-now", {{"name", "2026 – 2027"}, {"status", "active"}}),
      make("school_year", "y-draft", {{"status", "draft"}}),
      make("period", "p-2", {{"schoolYearId", "y-now"}, {"position", 2}, {"status", "open"}}),
      make("period", "p-1",
           {{"school_year_id", "y-now"}, {"position", 1}, {"status", "draft"}, {"name", "T1"}}),
      make("period", "p-old", {{"schoolYearId", "y-old"}, {"position", 1}, {"status", "open"}}),
  });
  const ReadView view(records, {});
  // Two active years (after a sync from two posts): the first one wins unless one is chosen.
  const SchoolContext first = schoolContext(view, "school-1", std::nullopt);
  EXPECT_EQ(first.school.name, "Les Palmiers");
  EXPECT_EQ(first.school.country, "Bénin");
  // A data URL logo is passed through unchanged as logoPath.
  EXPECT_EQ(first.school.logoPath, "data:image/png;base64,AA");
  ASSERT_TRUE(first.year);
  EXPECT_EQ(first.year->id, "y-old");
  // The period of y-old is its one open period.
  EXPECT_EQ(first.period->id, "p-old");

  // Choosing y-now overrides the first active year.
  const SchoolContext chosen = schoolContext(view, "school-1", std::string("y-now"));
  EXPECT_EQ(chosen.year->id, "y-now");
  ASSERT_EQ(chosen.periods.size(), 2u);
  EXPECT_EQ(chosen.periods[0].name, "T1");  // by position
  EXPECT_EQ(chosen.period->id, "p-2");      // the open one
  // A period that is asked for and belongs to the year wins, even when it is a draft.
  EXPECT_EQ(schoolContext(view, "school-1", std::string("y-now"), std::string("p-1")).period->id,
            "p-1");
  // p-old belongs to another year, so the choice falls back to the open period of y-now.
  EXPECT_EQ(schoolContext(view, "school-1", std::string("y-now"), std::string("p-old")).period->id,
            "p-2");

  const SchoolContext draft = schoolContext(view, "school-1", std::string("y-draft"));
  // A year without a name shows "Année scolaire".
  EXPECT_EQ(draft.year->name, "Année scolaire");
  EXPECT_FALSE(draft.period);                   // no period: the screens say "Période"
  EXPECT_EQ(draft.years.back().id, "y-draft");  // active years first
}

// A year with two sections: CP (section A) and 6e (section B).
RecordSet statsSchool() {
  // Every record except e4 is in y1. Some are archived, withdrawn or cancelled, so the stats test
  // can check that each of those is left out.
  return RecordSet::from({
      make("class", "c-cp",
           {{"schoolYearId", "y1"}, {"gradingProfileId", "sec-a"}, {"mainTeacherId", "t-main"}}),
      make("class", "c-6e", {{"schoolYearId", "y1"}, {"gradingProfileId", "sec-b"}}),
      make("class", "c-old", {{"schoolYearId", "y1"}, {"status", "archived"}}),
      make("student_enrollment", "e1",
           {{"schoolYearId", "y1"}, {"classId", "c-cp"}, {"studentId", "s1"}}),
      make("student_enrollment", "e2",
           {{"schoolYearId", "y1"}, {"classId", "c-6e"}, {"studentId", "s2"}}),
      make("student_enrollment", "e3",
           {{"schoolYearId", "y1"},
            {"classId", "c-6e"},
            {"studentId", "s3"},
            {"status", "withdrawn"}}),
      make("student_enrollment", "e4",
           {{"schoolYearId", "y0"}, {"classId", "c-cp"}, {"studentId", "s4"}}),
      make("course", "k1",
           {{"schoolYearId", "y1"},
            {"classId", "c-cp"},
            {"subjectId", "math"},
            {"teacherId", "t1"}}),
      make("course", "k2",
           {{"schoolYearId", "y1"},
            {"classId", "c-6e"},
            {"subjectId", "math"},
            {"teacherId", "t2"}}),
      make("evaluation", "v1", {{"schoolYearId", "y1"}, {"courseId", "k1"}}),
      make("evaluation", "v2",
           {{"schoolYearId", "y1"}, {"courseId", "k2"}, {"status", "archived"}}),
      make("grade_entry", "g1", {{"evaluationId", "v1"}, {"status", "draft"}}),
      make("grade_entry", "g2", {{"evaluationId", "v2"}}),
      make("payment", "pay1",
           {{"schoolYearId", "y1"},
            {"studentId", "s1"},
            {"amount", 15000},
            {"status", "posted"},
            {"paidOn", "2026-10-02"}}),
      make("payment", "pay2",
           {{"schoolYearId", "y1"},
            {"studentId", "s2"},
            {"amount", 5000},
            {"status", "posted"},
            {"paidOn", "2026-11-02"}}),
      make("payment", "pay3",
           {{"schoolYearId", "y1"}, {"studentId", "s2"}, {"amount", 999}, {"status", "cancelled"}}),
      make("student_fee_assignment", "f1",
           {{"schoolYearId", "y1"},
            {"studentId", "s1"},
            {"assignedAmount", 40000},
            {"status", "active"}}),
      make("student_fee_assignment", "f2",
           {{"schoolYearId", "y1"},
            {"studentId", "s2"},
            {"assignedAmount", 2000},
            {"status", "active"}}),
  });
}

// In y1: classes 2 (c-old archived); students 2 (e3 withdrawn, e4 in y0); subjects 1 (math twice);
// payments 2 (pay3 cancelled); paid 15000 + 5000 = 20000; tuition 40000 + 2000 = 42000.
TEST(SchoolStats, CountsTheYearAndOnlyTheSectionsOfALimitedPost) {
  const RecordSet records = statsSchool();
  const ReadView view(records, {});
  const SchoolStats all = computeSchoolStats(view, std::string("y1"));
  EXPECT_EQ(all.classes, 2);
  EXPECT_EQ(all.students, 2);  // withdrawn and other years left out
  EXPECT_EQ(all.subjects, 1);
  // Main teachers count alongside course teachers, each once.
  EXPECT_EQ(all.teachers, 3);  // t1, t2 and the main teacher of CP
  EXPECT_EQ(all.courses, 2);
  // g1 counts even though it is a draft; g2 is left out because its evaluation is archived.
  EXPECT_EQ(all.grades, 1);  // a grade of an archived evaluation does not count
  EXPECT_EQ(all.payments, 2);
  EXPECT_EQ(all.paid, 20000);
  EXPECT_EQ(all.totalTuition, 42000);
  // 42000 − 20000: s2's payment above its fee lowers the school's balance instead of being capped
  // per student.
  EXPECT_EQ(all.remaining, 22000);
  ASSERT_EQ(all.latestPayments.size(), 2u);
  // The latest payments come newest first by paidOn.
  EXPECT_EQ(all.latestPayments[0]["paidOn"], "2026-11-02");

  // Limited to sec-a, only c-cp and what hangs on it remain: s1, k1, g1, s1's payment and s1's
  // fee.
  const SchoolStats sectionA = computeSchoolStats(view, std::string("y1"), {"sec-a"});
  EXPECT_EQ(sectionA.classes, 1);
  EXPECT_EQ(sectionA.students, 1);
  // t1 through k1, and t-main as CP's main teacher.
  EXPECT_EQ(sectionA.teachers, 2);  // t1 and CP's main teacher
  EXPECT_EQ(sectionA.courses, 1);
  EXPECT_EQ(sectionA.grades, 1);
  EXPECT_EQ(sectionA.paid, 15000);
  EXPECT_EQ(sectionA.totalTuition, 40000);

  // With no year chosen, nothing is counted.
  EXPECT_EQ(computeSchoolStats(view, std::nullopt).classes, 0);  // no year, nothing in it
}

TEST(SchoolTypes, PresetsSectorsAndKinds) {
  // "crèche" in lower case still finds "Crèche"; Crèche and Maternelle share the preschool preset,
  // so it appears once.
  EXPECT_EQ(presetKeysForSchoolTypes({"Maternelle", "crèche", "Primaire"}),
            (std::vector<std::string>{"preschool", "primary"}));
  // "general" without its accent matches, and primary comes first because the table lists it
  // first.
  EXPECT_EQ(presetKeysForSchoolTypes({"Secondaire general", "Primaire"}),
            (std::vector<std::string>{"primary", "secondary"}));  // table order
  struct Case {
    std::vector<std::string> labels;
    std::string sector;
    std::string kind;
  };
  // Maternelle and Primaire belong to two sectors, so the sector is "mixed" and kindForSector
  // passes it through unchanged. No label at all gives "general" and then "primary".
  const std::vector<Case> cases = {
      {{"Primaire", "Secondaire général"}, "general", "secondary"},
      {{"Primaire"}, "general", "primary"},
      {{"Maternelle", "Primaire"}, "mixed", "mixed"},
      {{"Centre de formation"}, "training", "training"},
      {{}, "general", "primary"},
  };
  for (const Case& test : cases) {
    std::string joined;
    // Joins the labels with " · ", as the founding batch writes the school type.
    for (const std::string& label : test.labels) joined += (joined.empty() ? "" : " · ") + label;
    const std::string sector = sectorForSchoolTypes(test.labels);
    EXPECT_EQ(sector, test.sector) << joined;
    EXPECT_EQ(kindForSector(sector, joined), test.kind) << joined;
  }
  // Which preset counts is decided by the section type table's order, not by the order of the keys
  // given.
  EXPECT_EQ(presetKeyForSectionTypes({"apprenticeship", "creche"}), "preschool");
  // An unknown key falls back to the primary preset.
  EXPECT_EQ(presetKeyForSectionTypes({"inconnu"}), "primary");
  EXPECT_TRUE(sectionTypesFitSector({"university", "institute"}, "higher_ed"));
  // One key outside the sector is enough to fail.
  EXPECT_FALSE(sectionTypesFitSector({"primary", "technical"}, "general"));
  EXPECT_FALSE(sectionTypesFitSector({}, "general"));
}

// The school step's check of a kept draft: the message of its first failed rule.
std::optional<std::string> schoolStepError(const OnboardingDraft& draft) {
  // The kept draft is turned into founding input and checked for the school step only.
  const auto refusal = foundingFormError(foundingInput(draft), FoundingStep::kSchool);
  return refusal ? std::optional(refusal->message) : std::nullopt;
}

TEST(OnboardingDraft, KeptOnTheDeviceCheckedInOrder) {
  SessionValues values;
  // The v5 value only checks that loading removes it; the draft is read from the v6 key.
  values.setText("vantrel.onboarding.v5", "{}");
  // "year" is stored as a number, so it does not read as text.
  values.setText("vantrel.onboarding.v6",
                 R"({"schoolName": "EPP Akpakpa", "schoolTypes": ["Primaire"], "year": 3})");
  OnboardingDraft draft = loadOnboardingDraft(values);
  EXPECT_FALSE(values.getText("vantrel.onboarding.v5"));
  EXPECT_EQ(draft.schoolName, "EPP Akpakpa");
  EXPECT_EQ(draft.year, "");  // a field that does not read is left empty
  // The draft has no country, so the default applies.
  EXPECT_EQ(draft.country, "Bénin");

  // An empty draft has no content, while a draft whose only field is the country "Togo" does.
  EXPECT_FALSE(hasContent(OnboardingDraft{}));
  OnboardingDraft togo;
  togo.country = "Togo";
  EXPECT_TRUE(hasContent(togo));

  // The loaded draft already has Primaire, so the second toggle removes it and leaves only
  // Maternelle.
  draft = toggleSchoolType(toggleSchoolType(draft, "Maternelle"), "Primaire");
  EXPECT_EQ(draft.schoolTypes, std::vector<std::string>{"Maternelle"});
  // Each fix moves the first error to the next rule: year, then city, then country.
  EXPECT_EQ(schoolStepError(draft), "L’année scolaire est obligatoire.");
  draft.year = "2026 – 2027";
  EXPECT_EQ(schoolStepError(draft), "La ville est obligatoire.");
  draft.city = "Cotonou";
  // A blank country counts as missing.
  draft.country = " ";
  EXPECT_EQ(schoolStepError(draft), "Le pays est obligatoire.");
  draft.country = "Bénin";
  EXPECT_FALSE(schoolStepError(draft));
  draft.schoolTypes.clear();
  draft.schoolName = "";
  // With both the name and the types empty, the name's message comes out.
  EXPECT_EQ(schoolStepError(draft), "Le nom de l’établissement est obligatoire.");

  // A saved draft reads back, and clearing it leaves nothing to load.
  saveOnboardingDraft(values, draft);
  EXPECT_EQ(loadOnboardingDraft(values).city, "Cotonou");
  clearOnboardingDraft(values);
  EXPECT_FALSE(hasContent(loadOnboardingDraft(values)));
}

}  // namespace school_test
}  // namespace vantrel
