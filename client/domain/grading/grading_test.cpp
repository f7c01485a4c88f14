/*
 * Tests the grading domain end to end over in-memory records: reading and resolving section
 * profiles, validating and saving rules, seeding from education presets, evaluation types, period
 * locks and the settings screen texts. Helpers build records for one school, wrap them in read
 * views, and replay planned changes as the store would show them, so each plan is checked both as
 * data and as it reads back. Most tests run a table of cases and compare one dumped string per
 * case, which makes each failure show the whole result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "access/guards.h"
#include "grading/education_presets.h"
#include "grading/evaluation_types.h"
#include "grading/grading_profile.h"
#include "grading/grading_rules.h"
#include "grading/grading_settings_view.h"
#include "grading/period_locks.h"
#include "records/accessors.h"
#include "records/record_for_test.h"
#include "support/user_error.h"

namespace vantrel {
namespace grading_test {

// The school that records, contexts and calls default to. "school-2" appears only where another
// school's records must be left out.
const std::string kSchool = "school-1";

// Every record gets version 3, which is what `toJson` of an evaluation type shows as "version".
// `deleted` builds records that every reader under test must skip.
RecordPtr make(const std::string& type, const std::string& id, Json data,
               const std::string& school = kSchool, bool deleted = false) {
  return recordForTest(type, id, data, {.schoolId = school, .version = 3, .deleted = deleted});
}

ReadView viewOf(const std::vector<RecordPtr>& records) {
  return ReadView(RecordSet::from(records), {});
}

// The records after the planned changes, as the store would show them.
ReadView afterChanges(const std::vector<RecordPtr>& records,
                      const std::vector<RecordChange>& changes) {
  // Each change is put as a fresh record through `make`, so it gets version 3 and `kSchool`
  // whatever the change says. The save test reads the changed "gp-mat" back through this view.
  RecordSet::Editor editor(RecordSet::from(records));
  for (const RecordChange& change : changes) {
    editor.put(make(change.entityType, change.entityId, change.data));
  }
  return ReadView(editor.finish(), {});
}

// Every acting post belongs to `kSchool` under the same post id. Only the role key and the
// permission list differ.
ActivePostContext post(std::string roleKey, std::vector<std::string> permissions) {
  return ActivePostContext{kSchool, "post-1", std::move(roleKey), std::move(permissions), {}};
}

// Holds archives.execute besides settings.write; the evaluation-type test lets only this post
// archive.
const std::optional<ActivePostContext> kDirection =
    post("direction", {"settings.read", "settings.write", "archives.execute"});
// Can write settings but not archive, which is the case that separates the two permissions.
const std::optional<ActivePostContext> kSecretariat =
    post("administration", {"settings.read", "settings.write"});
// Read-only: every save planned with it is refused by the permission guard.
const std::optional<ActivePostContext> kReader = post("administration", {"settings.read"});

// The message a call raises, or "" when it returns.
template <typename Call>
std::string raised(Call&& call) {
  // Only `UserError` is caught. Any other exception escapes and fails the test instead of being
  // compared as a message.
  try {
    call();
  } catch (const UserError& error) {
    return error.what();
  }
  return "";
}

// Formats through the JSON text, so 20 prints "20" and 12.5 prints "12.5", matching the expected
// dumps.
std::string number(double value) {
  return jsonToText(Json(value));
}

// key|name|scale/pass|ranking|absence|rounding|decimals|assessment|period|document|position
std::string dump(const GradingProfile& p) {
  // Id, school and version are left out because the reading test checks only the normalised rule
  // fields.
  return p.key + "|" + p.name + "|" + number(p.defaultScale) + "/" + number(p.passingGrade) + "|" +
         p.rankingMode + "|" + p.absentPolicy + "|" + p.roundingMode + "|" +
         std::to_string(p.decimalPlaces) + "|" + p.assessmentMode + "|" + p.periodMode + "|" +
         p.documentKind + "|" + std::to_string(p.position);
}

// ---------------------------------------------------------------------------------------
// Reading a section's rules

TEST(GradingProfileReading, DefaultsAndOlderSpellings) {
  // Each case pairs stored data with the dump it must read as. The list index 4 supplies the key
  // "profile_4", the name "Section 4" and the position 4 wherever the data lacks them. The cases
  // also check that "Dense" is not "dense" (the match is case-sensitive), that a pass mark stored
  // as the text "2" reads as 2, that a position of 2.7 reads as 2, and that decimals of 7, -1 and
  // 2.9 read as 3, 0 and 2.
  const struct {
    Json data;
    const char* expected;
  } cases[] = {
      {Json::object(),
       "profile_4|Section 4|20/10|competition|zero|nearest|2|numeric|trimester|bulletin|4"},
      // A stored 0 stays for the pass mark and the decimals; a 0 scale is no scale.
      {{{"defaultScale", 0}, {"passingGrade", 0}, {"decimalPlaces", 0}, {"position", 2}},
       "profile_4|Section 4|20/0|competition|zero|nearest|0|numeric|trimester|bulletin|2"},
      {{{"profile_key", "training"},
        {"name", "Formation"},
        {"default_scale", 4},
        {"passing_grade", "2"},
        {"ranking_mode", "dense"},
        {"absent_policy", "ignore"},
        {"rounding_mode", "half_up"},
        {"decimal_places", 1},
        {"assessment_mode", "competency"},
        {"period_mode", "module"},
        {"document_kind", "attestation"}},
       "training|Formation|4/2|dense|exclude|nearest|1|competency|module|attestation|4"},
      {{{"rankingMode", "Dense"}, {"absentPolicy", "exclude"}, {"roundingMode", "ceil"}},
       "profile_4|Section 4|20/10|competition|exclude|ceil|2|numeric|trimester|bulletin|4"},
      {{{"absentPolicy", "absent"}, {"roundingMode", "floor"}, {"passingGrade", nullptr}},
       "profile_4|Section 4|20/10|competition|zero|floor|2|numeric|trimester|bulletin|4"},
      // Values the rules never accept, arriving through synchronisation: no negative scale,
      // and decimals a display can use.
      {{{"defaultScale", -20}, {"decimalPlaces", 7}},
       "profile_4|Section 4|20/10|competition|zero|nearest|3|numeric|trimester|bulletin|4"},
      {{{"defaultScale", "vingt"}, {"decimalPlaces", -1}, {"position", 2.7}},
       "profile_4|Section 4|20/10|competition|zero|nearest|0|numeric|trimester|bulletin|2"},
      {{{"decimalPlaces", 2.9}, {"defaultScale", 12.5}, {"passingGrade", 6.25}},
       "profile_4|Section 4|12.5/6.25|competition|zero|nearest|2|numeric|trimester|bulletin|4"},
  };
  // The stored JSON is streamed with each failure so the failing case can be found in the table.
  for (const auto& c : cases) {
    EXPECT_EQ(dump(normalizeGradingProfile(*make("grading_profile", "gp", c.data), 4)), c.expected)
        << c.data.dump();
  }
}

TEST(GradingProfileReading, ActiveSectionsOfTheSchoolInPositionOrder) {
  // "gp-old" is archived, "gp-gone" deleted and "gp-elsewhere" of another school, so "gp-noname"
  // is the second active record. That gives it "Section 2" and position 2.
  const ReadView view = viewOf({
      make("grading_profile", "gp-sec", {{"name", "Secondaire"}, {"position", 2}}),
      make("grading_profile", "gp-old", {{"name", "Ancienne"}, {"status", "archived"}}),
      make("grading_profile", "gp-gone", {{"name", "Supprimée"}}, kSchool, true),
      make("grading_profile", "gp-elsewhere", {{"name", "Autre école"}}, "school-2"),
      // No name, no position: its place among the active sections (2nd) gives both.
      make("grading_profile", "gp-noname", Json::object()),
      make("grading_profile", "gp-mat", {{"name", "Maternelle"}, {"position", 1}}),
      make("grading_profile", "gp-tie", {{"name", "Primaire"}, {"position", 2}}),
  });
  std::string text;
  for (const GradingProfile& profile : listGradingProfiles(view, kSchool)) {
    text += profile.id + ":" + profile.name + ":" + std::to_string(profile.position) + " ";
  }
  // Three sections share position 2 and keep their record order: "gp-sec", then "gp-noname", then
  // "gp-tie".
  EXPECT_EQ(text,
            "gp-mat:Maternelle:1 gp-sec:Secondaire:2 gp-noname:Section 2:2 gp-tie:Primaire:2 ");
}

TEST(GradingProfileResolution, FromASectionPeriodClassOrCourse) {
  // "class-sec" names its section under `grading_profile_id` and "course-none" its class under
  // `class_id`, so both spellings are followed. "period-all" stores a null section, and
  // "class-old" points at an archived one.
  const ReadView view = viewOf({
      make("grading_profile", "gp-sec", {{"name", "Secondaire"}, {"position", 2}}),
      make("grading_profile", "gp-prim", {{"name", "Primaire"}, {"position", 1}}),
      make("grading_profile", "gp-old", {{"name", "Ancienne"}, {"status", "archived"}}),
      make("period", "period-sec", {{"gradingProfileId", "gp-sec"}}),
      make("period", "period-all", {{"gradingProfileId", nullptr}}),
      make("class", "class-sec", {{"grading_profile_id", "gp-sec"}}),
      make("class", "class-none", Json::object()),
      make("class", "class-old", {{"gradingProfileId", "gp-old"}}),
      make("course", "course-sec", {{"classId", "class-sec"}}),
      make("course", "course-none", {{"class_id", "class-none"}}),
      make("course", "course-old", {{"classId", "class-old"}}),
  });
  // An empty context, an unknown id and every chain that ends without a section give "gp-prim",
  // the section at position 1. Chains that end at the archived "gp-old" give the default profile
  // with an empty id, not the first section.
  const struct {
    const char* context;
    const char* expected;  // "" for the default profile
  } cases[] = {
      {"gp-sec", "gp-sec"},       {"", "gp-prim"},         {"period-sec", "gp-sec"},
      {"period-all", "gp-prim"},  {"class-sec", "gp-sec"}, {"course-sec", "gp-sec"},
      {"course-none", "gp-prim"}, {"unknown", "gp-prim"},  {"gp-old", ""},
      {"class-old", ""},          {"course-old", ""},
  };
  for (const auto& c : cases) {
    const GradingProfile profile = resolveGradingProfile(view, kSchool, c.context);
    EXPECT_EQ(profile.id, c.expected) << c.context;
    // Even the default profile carries the school asked for.
    EXPECT_EQ(profile.schoolId, kSchool) << c.context;
  }

  // A school without sections gets the default rules.
  EXPECT_EQ(toJson(resolveGradingProfile(viewOf({}), kSchool, "class-sec")).dump(),
            R"({"id":"","schoolId":"school-1","key":"","name":"","defaultScale":20,)"
            R"("passingGrade":10,"rankingMode":"competition","absentPolicy":"zero",)"
            R"("roundingMode":"nearest","decimalPlaces":2,"assessmentMode":"numeric",)"
            R"("periodMode":"trimester","documentKind":"bulletin","position":1,"version":0})");
}

// ---------------------------------------------------------------------------------------
// Changing a section's rules

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  // Joins the messages with " / " so a whole list can be compared as one string, and an empty list
  // as "".
  for (const std::string& item : texts) text += (text.empty() ? "" : " / ") + item;
  return text;
}

TEST(GradingRulesValidation, EveryFailedCheckInOrder) {
  // Builds rules in the struct's field order: scale, pass mark, ranking, absences, rounding,
  // decimals.
  const auto rules = [](double scale, double pass, const char* ranking, const char* absence,
                        const char* rounding, double decimals) {
    return GradingRules{scale, pass, ranking, absence, rounding, decimals};
  };
  // The three valid cases reach the edges: a pass mark of 0, a pass mark equal to the scale, and 0
  // and 3 decimals. NaN everywhere with empty texts fails all six checks, in order. An infinite
  // scale fails only the scale check, since 10 ≤ ∞. A scale of 0 fails both the scale and the pass
  // mark.
  const struct {
    GradingRules rules;
    const char* expected;
  } cases[] = {
      {rules(20, 10, "competition", "zero", "nearest", 2), ""},
      {rules(3, 0, "dense", "exclude", "floor", 0), ""},
      {rules(20, 20, "competition", "zero", "ceil", 3), ""},
      {rules(20, 20.5, "competition", "zero", "nearest", 2),
       "La moyenne minimale doit être comprise dans le barème."},
      {rules(20, -1, "competition", "zero", "nearest", 2),
       "La moyenne minimale doit être comprise dans le barème."},
      {rules(20, 10, "competition", "zero", "nearest", 3.5),
       "Le nombre de décimales doit être compris entre 0 et 3."},
      {rules(20, 10, "competition", "zero", "nearest", 4),
       "Le nombre de décimales doit être compris entre 0 et 3."},
      // The older stored spellings are read, never written.
      {rules(20, 10, "competition", "ignore", "half_up", 2),
       "La règle d’absence est invalide. / La règle d’arrondi est invalide."},
      {rules(NAN, NAN, "", "", "", NAN),
       "Le barème doit être strictement positif. / La moyenne minimale doit être comprise dans "
       "le barème. / Le mode de classement est invalide. / La règle d’absence est invalide. / "
       "La règle d’arrondi est invalide. / Le nombre de décimales doit être compris entre 0 et "
       "3."},
      {rules(INFINITY, 10, "competition", "zero", "nearest", 2),
       "Le barème doit être strictement positif."},
      {rules(0, 10, "competition", "zero", "nearest", 2),
       "Le barème doit être strictement positif. / La moyenne minimale doit être comprise dans "
       "le barème."},
  };
  // The numeric fields are streamed on failure because NaN and ∞ cases differ only there.
  for (const auto& c : cases) {
    EXPECT_EQ(joined(validateGradingRules(c.rules)), c.expected)
        << c.rules.defaultScale << " " << c.rules.passingGrade << " " << c.rules.decimalPlaces;
  }
}

std::vector<RecordPtr> preschoolSchool() {
  // "gp-mat" carries fields the rules never write (`profileKey`, `groupKind`) and the older
  // spelling `absent_policy` "ignore". Its position 1 makes it the section shown when no id is
  // given.
  return {
      make("grading_profile", "gp-mat",
           {{"id", "gp-mat"},
            {"profileKey", "preschool"},
            {"name", "Préscolaire"},
            {"assessmentMode", "observation"},
            {"documentKind", "tracking_book"},
            {"groupKind", "group"},
            {"absent_policy", "ignore"},
            {"defaultScale", 3},
            {"position", 1}}),
      make("grading_profile", "gp-prim", {{"name", "Primaire"}, {"position", 2}}),
  };
}

TEST(GradingRulesSave, KeepsTheSectionAndWritesTheRules) {
  // The seeded source is passed but not used here, because the named section exists and keeps its
  // id.
  SeededRandomForTest random(7);
  const std::vector<RecordPtr> records = preschoolSchool();
  // A pass mark of 0 and no decimals are the values a careless reader could turn back into
  // defaults.
  const GradingRules rules{3, 0, "dense", "exclude", "floor", 0};

  const PlannedGradingRules planned =
      planSaveGradingRules(viewOf(records), "gp-mat", kSchool, rules, kSecretariat, random);
  // The edited section keeps its id, and the plan holds one change.
  ASSERT_EQ(planned.profileId, "gp-mat");
  ASSERT_EQ(planned.changes.size(), 1u);
  // The older spelling goes: it would otherwise still be read behind the new value.
  EXPECT_EQ(planned.changes[0].data.dump(),
            R"({"id":"gp-mat","profileKey":"preschool","name":"Préscolaire",)"
            R"("assessmentMode":"observation","documentKind":"tracking_book","groupKind":"group",)"
            R"("defaultScale":3,"position":1,"schoolId":"school-1","passingGrade":0,)"
            R"("rankingMode":"dense","absentPolicy":"exclude","roundingMode":"floor",)"
            R"("decimalPlaces":0,"status":"active"})");
  // A pass mark of 0 and no decimals read back as such.
  EXPECT_EQ(dump(resolveGradingProfile(afterChanges(records, planned.changes), kSchool, "gp-mat")),
            "preschool|Préscolaire|3/0|dense|exclude|floor|0|observation|trimester|"
            "tracking_book|1");
}

TEST(GradingRulesSave, WithoutAnIdEditsTheShownSectionElseCreatesOne) {
  SeededRandomForTest random(7);
  const GradingRules rules{20, 12, "competition", "zero", "nearest", 2};

  // The screen shows the first section when it names none.
  const PlannedGradingRules first =
      planSaveGradingRules(viewOf(preschoolSchool()), "", kSchool, rules, kDirection, random);
  EXPECT_EQ(first.profileId, "gp-mat");

  // An empty school gets a new section whose id is 36 characters long. The id is drawn from the
  // seeded source.
  const PlannedGradingRules created =
      planSaveGradingRules(viewOf({}), "", kSchool, rules, kDirection, random);
  ASSERT_EQ(created.profileId.size(), 36u);
  const Json& data = created.changes.at(0).data;
  EXPECT_EQ(data["id"], created.profileId);
  EXPECT_EQ(data["assessmentMode"], "numeric");
  EXPECT_EQ(data["periodMode"], "trimester");
  EXPECT_EQ(data["documentKind"], "bulletin");
  // Besides the id, a new record carries the three default modes and the rules as sent.
  EXPECT_EQ(data["passingGrade"], 12);
}

TEST(GradingRulesSave, RefusesWithoutPermissionThenOnTheFirstMessage) {
  SeededRandomForTest random(7);
  const ReadView view = viewOf(preschoolSchool());
  // Two checks fail here: a pass mark of 25 on 20 and the rounding "round". Only the first of them
  // may surface.
  const GradingRules invalid{20, 25, "dense", "zero", "round", 2};
  // Both the read-only post and no post at all get the permission message, even with invalid
  // rules.
  EXPECT_EQ(
      raised([&] { planSaveGradingRules(view, "gp-mat", kSchool, invalid, kReader, random); }),
      kDirectionAuthorizationMessage);
  EXPECT_EQ(
      raised([&] { planSaveGradingRules(view, "gp-mat", kSchool, invalid, std::nullopt, random); }),
      kDirectionAuthorizationMessage);
  // A post that may write gets the first validation message, the pass mark, and not the rounding
  // one.
  EXPECT_EQ(
      raised([&] { planSaveGradingRules(view, "gp-mat", kSchool, invalid, kSecretariat, random); }),
      "La moyenne minimale doit être comprise dans le barème.");
}

// ---------------------------------------------------------------------------------------
// Education presets and seeding

TEST(GradingPresets, TheSixPresets) {
  std::string text;
  // Each preset is flattened to one line holding its modes, flags, scale, period names and
  // evaluation types with code and weight. One string comparison then covers the six presets in
  // table order.
  for (const EducationPreset& p : educationPresets()) {
    text += p.key + " «" + p.name + "» " + p.cycle + " " + p.assessmentMode + "/" + p.periodMode +
            "/" + p.documentKind + "/" + p.groupKind + (p.usesPrograms ? " programs" : "") +
            (p.allowsConcurrentEnrollments ? " concurrent" : "") + " /" + number(p.scale) + " [";
    for (const std::string& name : p.periodNames) text += name + ";";
    text += "] ";
    for (const PresetEvaluationType& type : p.evaluationTypes) {
      text += type.name + " " + type.code + " " + number(type.weight) + ";";
    }
    text += "\n";
  }
  EXPECT_EQ(text,
            "preschool «Préscolaire» Maternelle observation/trimester/tracking_book/group /3 "
            "[Période 1;Période 2;Période 3;] Observation OBSERVATION 1;Activité ACTIVITE 1;"
            "Bilan BILAN 1;\n"
            "primary «Primaire» Primaire numeric/trimester/bulletin/class /20 [Premier trimestre;"
            "Deuxième trimestre;Troisième trimestre;] Évaluation continue EVALUATION_CONTINUE 1;"
            "Devoir DEVOIR 1;Composition COMPOSITION 2;\n"
            "secondary «Secondaire général» Secondaire numeric/trimester/bulletin/class /20 "
            "[Premier trimestre;Deuxième trimestre;Troisième trimestre;] Interrogation INTERRO 2;"
            "Devoir surveillé DEVOIR 1;Composition COMPOSITION 1;\n"
            "technical «Enseignement technique» Technique numeric/semester/bulletin/class /20 "
            "[Premier semestre;Deuxième semestre;] Contrôle continu CONTROLE_CONTINU 1;"
            "Travaux pratiques TRAVAUX_PRATIQUES 2;Examen EXAMEN 2;\n"
            "training «Formation professionnelle» Formation competency/module/attestation/cohort "
            "programs concurrent /4 [Module 1;Module 2;Module 3;] Mise en situation "
            "MISE_EN_SITUATION 2;Travaux pratiques TRAVAUX_PRATIQUES 2;Validation de compétence "
            "VALIDATION 1;\n"
            "higher_ed «Enseignement supérieur» Supérieur numeric/semester/transcript/promotion "
            "programs /20 [Semestre 1;Semestre 2;] Contrôle continu CONTROLE_CONTINU 1;Travaux "
            "dirigés ou pratiques TD_TP 1;Examen EXAMEN 2;\n");

  // The lookup hands out a copy: seeding from an edited preset leaves the table as it was.
  std::optional<EducationPreset> copy = findEducationPreset("primary");
  // The copy's period names are cleared, and a new lookup still finds three, so the lookup does
  // not return the table's own entry. An unknown key such as "college" finds nothing.
  ASSERT_TRUE(copy);
  copy->periodNames.clear();
  EXPECT_EQ(findEducationPreset("primary")->periodNames.size(), 3u);
  EXPECT_FALSE(findEducationPreset("college"));
}

// One line per change: type, then the data without identifiers.
std::string dumpBatch(const std::vector<RecordChange>& changes) {
  std::string text;
  for (const RecordChange& change : changes) {
    Json data = change.data;
    // Each change's data must repeat its entity id under "id". The id is then erased, because the
    // seeded random ids would not fit into a literal expected text.
    EXPECT_EQ(data["id"], change.entityId);
    data.erase("id");
    text += change.entityType + " " + data.dump() + "\n";
  }
  return text;
}

TEST(GradingPresets, SeedingASection) {
  SeededRandomForTest random(3);
  // The seed asks for section id "gp-mat" at position 2 in "year-1" with one date range. The
  // expected batch shows the first period taking those dates with status "open", and the later
  // ones drafts without dates.
  const SeededSection preschool =
      planSectionSeed(*findEducationPreset("preschool"),
                      {kSchool, "gp-mat", 2, "year-1", {{"2026-09-01", "2026-12-20"}}}, random);
  EXPECT_EQ(preschool.sectionId, "gp-mat");
  // The order of the batch is the section, then its periods, then its evaluation types, each with
  // positions counted from 1.
  EXPECT_EQ(
      dumpBatch(preschool.changes),
      R"(grading_profile {"schoolId":"school-1","profileKey":"preschool","name":"Préscolaire",)"
      R"("assessmentMode":"observation","periodMode":"trimester","documentKind":"tracking_book",)"
      R"("groupKind":"group","defaultScale":3,"passingGrade":1.5,"rankingMode":"competition",)"
      R"("absentPolicy":"zero","roundingMode":"nearest","decimalPlaces":2,"usesPrograms":false,)"
      R"("allowsConcurrentEnrollments":false,"position":2,"status":"active"})"
      "\n"
      R"(period {"schoolId":"school-1","schoolYearId":"year-1","gradingProfileId":"gp-mat",)"
      R"("name":"Période 1","position":1,"startsOn":"2026-09-01","endsOn":"2026-12-20",)"
      R"("status":"open"})"
      "\n"
      R"(period {"schoolId":"school-1","schoolYearId":"year-1","gradingProfileId":"gp-mat",)"
      R"("name":"Période 2","position":2,"status":"draft"})"
      "\n"
      R"(period {"schoolId":"school-1","schoolYearId":"year-1","gradingProfileId":"gp-mat",)"
      R"("name":"Période 3","position":3,"status":"draft"})"
      "\n"
      R"(evaluation_type {"schoolId":"school-1","gradingProfileId":"gp-mat",)"
      R"("name":"Observation","code":"OBSERVATION","defaultWeight":1,"position":1,)"
      R"("status":"active"})"
      "\n"
      R"(evaluation_type {"schoolId":"school-1","gradingProfileId":"gp-mat","name":"Activité",)"
      R"("code":"ACTIVITE","defaultWeight":1,"position":2,"status":"active"})"
      "\n"
      R"(evaluation_type {"schoolId":"school-1","gradingProfileId":"gp-mat","name":"Bilan",)"
      R"("code":"BILAN","defaultWeight":1,"position":3,"status":"active"})"
      "\n");

  // A cohort section gets no period of its own: each class gets the list when it is made.
  const EducationPreset training = *findEducationPreset("training");
  // With an empty section id, the cohort section gets a new 36-character id. The batch holds the
  // section and its three evaluation types but no period.
  const SeededSection cohort = planSectionSeed(training, {kSchool, "", 1, "year-1", {}}, random);
  EXPECT_EQ(cohort.sectionId.size(), 36u);
  std::string types;
  for (const RecordChange& change : cohort.changes) types += change.entityType + " ";
  EXPECT_EQ(types, "grading_profile evaluation_type evaluation_type evaluation_type ");
  // Periods of a cohort section are made per class: three for "class-7", each naming the class,
  // the first one open, and the last named "Module 3".
  const std::vector<RecordChange> classPeriods =
      planCohortClassPeriods(training, kSchool, cohort.sectionId, "year-1", "class-7", {}, random);
  ASSERT_EQ(classPeriods.size(), 3u);
  EXPECT_EQ(classPeriods[0].data["classId"], "class-7");
  EXPECT_EQ(classPeriods[0].data["status"], "open");
  EXPECT_EQ(classPeriods[2].data["name"], "Module 3");

  // Every record of one seeding has an identifier of its own.
  std::set<std::string> ids;
  // Ids from both seedings go into one set. The set's size equals the number of changes only if no
  // two records share an id.
  for (const RecordChange& change : preschool.changes) ids.insert(change.entityId);
  for (const RecordChange& change : cohort.changes) ids.insert(change.entityId);
  EXPECT_EQ(ids.size(), preschool.changes.size() + cohort.changes.size());
}

TEST(GradingPresets, ResavingASectionKeepsStoredRulesAndFillsMissingOnes) {
  // The stored data mixes kept values (a 0 scale, an older-spelled 0 pass mark, "dense") with null
  // ones for decimals and the older-spelled absence key.
  const Json stored{{"name", "Technique"},      {"defaultScale", 0},
                    {"passing_grade", 0},       {"rankingMode", "dense"},
                    {"decimalPlaces", nullptr}, {"absent_policy", nullptr}};
  // Stored values stay, even at 0 and under an older key. Null ones are filled from the preset:
  // `decimalPlaces` 2, and `absentPolicy` "zero" in place of the null `absent_policy`. The missing
  // modes and rounding are filled from the "technical" preset.
  EXPECT_EQ(withPresetDefaults(stored, *findEducationPreset("technical")).dump(),
            R"({"name":"Technique","defaultScale":0,"passing_grade":0,"rankingMode":"dense",)"
            R"("decimalPlaces":2,"assessmentMode":"numeric","periodMode":"semester",)"
            R"("documentKind":"bulletin","groupKind":"class","absentPolicy":"zero",)"
            R"("roundingMode":"nearest"})");
}

// ---------------------------------------------------------------------------------------
// Evaluation types

TEST(GradingEvaluationTypes, ListedBySectionWithTheirUseInTheYear) {
  // Weight and section appear under old and new keys. "et-interro" has both `defaultWeight` 2 and
  // `default_coefficient` 5 and reads 2. "et-compo" has only `defaultCoefficient` 2 and reads 2.
  // The evaluations vary in year spelling, year, status and deletion, so the usage count can be
  // checked.
  const ReadView view = viewOf({
      make("evaluation_type", "et-compo",
           {{"gradingProfileId", "gp-sec"},
            {"name", "Composition"},
            {"code", "COMPOSITION"},
            {"defaultCoefficient", 2},
            {"position", 3}}),
      make("evaluation_type", "et-interro",
           {{"grading_profile_id", "gp-sec"},
            {"name", "Interrogation"},
            {"code", "INTERRO"},
            {"defaultWeight", 2},
            {"default_coefficient", 5},
            {"position", 1},
            {"status", "archived"}}),
      make("evaluation_type", "et-devoir",
           {{"gradingProfileId", "gp-sec"}, {"name", "Devoir"}, {"code", "DEVOIR"}}),
      make("evaluation_type", "et-prim", {{"gradingProfileId", "gp-prim"}, {"name", "Bilan"}}),
      make("evaluation_type", "et-gone", {{"gradingProfileId", "gp-sec"}}, kSchool, true),
      make("evaluation_type", "et-elsewhere", {{"gradingProfileId", "gp-sec"}}, "school-2"),
      make("evaluation", "ev-1", {{"schoolYearId", "year-1"}, {"evaluationTypeId", "et-compo"}}),
      make("evaluation", "ev-2",
           {{"school_year_id", "year-1"},
            {"evaluation_type_id", "et-compo"},
            {"status", "archived"}}),
      make("evaluation", "ev-3", {{"schoolYearId", "year-0"}, {"evaluationTypeId", "et-compo"}}),
      make("evaluation", "ev-4", {{"schoolYearId", "year-1"}, {"evaluationTypeId", "et-interro"}}),
      make("evaluation", "ev-5", {{"schoolYearId", "year-1"}, {"evaluationTypeId", "et-compo"}},
           kSchool, true),
  });
  // Each row becomes one line: id, code, weight, position, status and how often the type is used
  // in the year.
  const auto dumpRows = [](const std::vector<EvaluationTypeRow>& rows) {
    std::string text;
    for (const EvaluationTypeRow& row : rows) {
      text += row.id + " " + row.code + " w" + number(row.defaultWeight) + " p" +
              std::to_string(row.position) + " " + row.status + " used " +
              std::to_string(row.usageCount) + "\n";
    }
    return text;
  };
  // The type without a position takes its place in the list (3rd), after the composition
  // placed 3rd and listed before it.
  EXPECT_EQ(dumpRows(listEvaluationTypes(view, kSchool, "year-1", "gp-sec")),
            "et-interro INTERRO w2 p1 archived used 1\n"
            "et-compo COMPOSITION w2 p3 active used 2\n"
            "et-devoir DEVOIR w1 p3 active used 0\n");
  // An empty section lists the school's types of every section: four, with the deleted type and
  // the other school's type left out.
  EXPECT_EQ(listEvaluationTypes(view, kSchool, "year-1", "").size(), 4u);

  // A type of "gp-prim" with no weight, code or position serialises with snake_case keys, weight
  // 1, position 1, an empty code and the test version 3.
  EXPECT_EQ(toJson(listEvaluationTypes(view, kSchool, "year-0", "gp-prim").at(0)).dump(),
            R"({"id":"et-prim","grading_profile_id":"gp-prim","name":"Bilan","code":"",)"
            R"("default_weight":1,"position":1,"status":"active","version":3,"usage_count":0})");
}

TEST(GradingEvaluationTypes, SavingChecksInOrder) {
  SeededRandomForTest random(5);
  const ReadView view =
      viewOf({make("evaluation_type", "et-preset",
                   {{"name", "Évaluation continue"}, {"code", "EVALUATION_CONTINUE"}})});
  // Every form names section "gp-sec" and no id, so it is a new type unless `withId` attaches one.
  const auto form = [](const char* name, const char* code, double weight, const char* status) {
    EvaluationTypeForm f;
    f.gradingProfileId = "gp-sec";
    f.name = name;
    f.code = code;
    f.weight = weight;
    f.status = status;
    return f;
  };
  const auto withId = [](EvaluationTypeForm f, const char* id) {
    f.id = id;
    return f;
  };
  const struct {
    // The cases run in the order of the checks. Permission comes first, and archiving needs the
    // Direction even for an otherwise empty form. The name and code come next, then the code
    // length, and the weight last. The weight check only appears once the code passes:
    // "DEVOIR_ECRIT_1" with weight 0 still gets the code message. A long code is accepted on
    // "et-preset" when it is the type's own code, trimmed and in lower case, and refused when it
    // changes. Zero, negative, NaN and infinite weights are all refused.
    EvaluationTypeForm form;
    std::optional<ActivePostContext> acting;
    const char* expected;
  } cases[] = {
      {form("Devoir", "DEV", 1, "active"), kReader, kDirectionAuthorizationMessage.data()},
      // Archiving is the Direction's, checked before the form.
      {form("", "", 0, "archived"), kSecretariat, kDirectionAuthorizationMessage.data()},
      {form(" D ", "DEV", 1, "active"), kSecretariat, "Le nom et le code sont obligatoires."},
      {form("Devoir", "   ", 0, "active"), kSecretariat, "Le nom et le code sont obligatoires."},
      // A code too long is refused, never cut; a long code the type already has stays.
      {form("Devoir", "DEVOIR_ECRIT_1", 1, "active"), kSecretariat, kEvaluationCodeTooLong.data()},
      {form("Devoir", "devoir-écrit", 1, "active"), kSecretariat, ""},
      {form("Devoir", "EVALUATION_CONTINUE", 1, "active"), kSecretariat,
       kEvaluationCodeTooLong.data()},
      {withId(form("Évaluation suivie", " evaluation_continue ", 1, "active"), "et-preset"),
       kSecretariat, ""},
      {withId(form("Évaluation suivie", "EVALUATION_SUIVIE", 1, "active"), "et-preset"),
       kSecretariat, kEvaluationCodeTooLong.data()},
      {form("Devoir", "DEVOIR_ECRIT_1", 0, "active"), kSecretariat, kEvaluationCodeTooLong.data()},
      {form("Devoir", "DEV", 0, "active"), kSecretariat,
       "Le coefficient doit être strictement positif."},
      {form("Devoir", "DEV", -1, "active"), kSecretariat,
       "Le coefficient doit être strictement positif."},
      {form("Devoir", "DEV", NAN, "active"), kSecretariat,
       "Le coefficient doit être strictement positif."},
      {form("Devoir", "DEV", INFINITY, "active"), kSecretariat,
       "Le coefficient doit être strictement positif."},
      {form("Év", "DEV", 0.5, "archived"), kDirection, ""},
  };
  for (const auto& c : cases) {
    // Streams the form fields so the failing row can be found.
    EXPECT_EQ(raised([&] { planSaveEvaluationType(view, kSchool, c.form, c.acting, random); }),
              c.expected)
        << c.form.name << " / " << c.form.code << " / " << c.form.weight << " / " << c.form.status;
  }
}

TEST(GradingEvaluationTypes, SavedTrimmedUpperCasedAndInPlace) {
  SeededRandomForTest random(5);
  // The stored type has fields the form never sends (`createdAt`) and the older key
  // `default_weight`.
  const std::vector<RecordPtr> records = {
      make("evaluation_type", "et-1",
           {{"id", "et-1"},
            {"gradingProfileId", "gp-sec"},
            {"name", "Interro"},
            {"code", "INT"},
            {"default_weight", 2},
            {"createdAt", "2026-01-01"}}),
  };
  // One existing type and two new ones. For the existing type, a position of 2.7 is saved as 2.
  // For the new ones, an empty or blank section is saved as null, and a position of 0 or NaN is
  // saved as 1.
  const struct {
    const char* id;
    const char* profile;
    double position;
    const char* expected;
  } cases[] = {
      {"et-1", "gp-sec", 2.7,
       R"({"id":"et-1","gradingProfileId":"gp-sec","name":"Interrogation écrite",)"
       R"("code":"ÉCRIT_1","createdAt":"2026-01-01","schoolId":"school-1","defaultWeight":1,)"
       R"("position":2,"status":"active"})"},
      {"", "", 0,
       R"({"schoolId":"school-1","gradingProfileId":null,"name":"Interrogation écrite",)"
       R"("code":"ÉCRIT_1","defaultWeight":1,"position":1,"status":"active"})"},
      {"", " ", NAN,
       R"({"schoolId":"school-1","gradingProfileId":null,"name":"Interrogation écrite",)"
       R"("code":"ÉCRIT_1","defaultWeight":1,"position":1,"status":"active"})"},
  };
  for (const auto& c : cases) {
    EvaluationTypeForm form;
    // Every case sends padded text: the name has spaces, and the code has a leading space and a
    // trailing no-break space in lower case. The status "actif" is not one the expected data
    // keeps.
    form.id = c.id;
    form.gradingProfileId = c.profile;
    form.name = "  Interrogation écrite ";
    form.code = " écrit_1\u00a0";
    form.position = c.position;
    form.status = "actif";
    const PlannedEvaluationType planned =
        planSaveEvaluationType(viewOf(records), kSchool, form, kSecretariat, random);
    ASSERT_EQ(planned.changes.size(), 1u);
    Json data = planned.changes[0].data;
    // The saved data always repeats the type id. For new types the random id is erased before the
    // comparison.
    EXPECT_EQ(data["id"], planned.typeId);
    if (*c.id == '\0') data.erase("id");
    // The existing record keeps its key order and `createdAt`. `default_weight` is dropped for
    // `defaultWeight`, and the status is saved as "active". The code becomes "ÉCRIT_1", trimmed
    // and upper-cased including the accented letter.
    EXPECT_EQ(data.dump(), c.expected) << c.id << " " << c.position;
  }
}

// ---------------------------------------------------------------------------------------
// Period locks

std::vector<RecordPtr> lockedSchool() {
  // Every lock is taken at the same instant. A null `unlockedAt` is what leaves a lock active.
  const auto lock = [](const char* id, const char* period, const char* scope, const char* scopeId,
                       Json unlockedAt = nullptr) {
    return make("period_lock", id,
                {{"periodId", period},
                 {"scope", scope},
                 {"scopeId", scopeId},
                 {"lockedAt", "2026-03-01T10:00:00.000Z"},
                 {"unlockedAt", unlockedAt}});
  };
  // The periods cover every status the lock checks tell apart, plus "p-unknown", which has no
  // record. Classes A and B each have two courses. The locks cover a class lock, a course lock, a
  // lock with a blank class, a lifted lock and an "all" lock whose scope id is irrelevant.
  return {
      make("period", "p-open", {{"status", "open"}}),
      make("period", "p-draft", {{"status", "draft"}}),
      make("period", "p-locked", {{"status", "locked"}}),
      make("period", "p-closed", {{"status", "closed"}}),
      make("period", "p-soon", {{"status", "scheduled"}}),
      make("period", "p-all", {{"status", "open"}}),
      make("course", "maths-A", {{"classId", "class-A"}}),
      make("course", "french-A", {{"classId", "class-A"}}),
      make("course", "maths-B", {{"classId", "class-B"}}),
      make("course", "french-B", {{"classId", "class-B"}}),
      lock("l-class-A", "p-open", "class", "class-A"),
      lock("l-french-B", "p-open", "course", "french-B"),
      lock("l-blank", "p-open", "class", ""),
      lock("l-lifted", "p-draft", "all", "", "2026-03-02T10:00:00.000Z"),
      lock("l-all", "p-all", "all", "ignored"),
  };
}

const char* stateName(GradeContextState state) {
  // Names each state so failures print words instead of enum values; "?" is printed only for a
  // value outside the three.
  switch (state) {
    case GradeContextState::kWritable:
      return "writable";
    case GradeContextState::kPeriodClosed:
      return "period closed";
    case GradeContextState::kLocked:
      return "locked";
  }
  return "?";
}

TEST(GradingPeriodLocks, WhetherGradesMayStillChange) {
  std::vector<RecordPtr> records = lockedSchool();
  // A deleted course lock is added on "p-draft", which must leave "maths-B" writable there.
  records.push_back(make("period_lock", "l-deleted",
                         {{"periodId", "p-draft"}, {"scope", "course"}, {"scopeId", "maths-B"}},
                         kSchool, true));
  const ReadView view = viewOf(records);
  using S = GradeContextState;
  const struct {
    const char* period;
    const char* schoolClass;
    const char* course;
    bool locked;
    S state;
  } cases[] = {
      // A class lock covers every course of its class and none of another class.
      {"p-open", "class-A", "maths-A", true, S::kLocked},
      {"p-open", "class-A", "french-A", true, S::kLocked},
      {"p-open", "class-B", "maths-B", false, S::kWritable},
      {"p-open", "class-B", "french-B", true, S::kLocked},
      // Without the class, the course's class is used.
      {"p-open", "", "maths-A", true, S::kLocked},
      // A lock naming no class covers nothing.
      {"p-open", "", "", false, S::kWritable},
      // A lifted lock, or a deleted one, never locks.
      {"p-draft", "class-B", "maths-B", false, S::kWritable},
      {"p-all", "class-B", "maths-B", true, S::kLocked},
      // Only "locked" locks by status; the stricter form wants "draft" or "open".
      {"p-locked", "class-B", "maths-B", true, S::kPeriodClosed},
      {"p-closed", "class-B", "maths-B", false, S::kPeriodClosed},
      {"p-soon", "class-B", "maths-B", false, S::kPeriodClosed},
      {"p-unknown", "class-B", "maths-B", false, S::kPeriodClosed},
  };
  // Each case checks two readings: the plain lock check, and the state that also looks at the
  // period status. "p-locked" is locked in both. "p-closed", "p-soon" and an unknown period are
  // not locked, yet their state is still "period closed".
  for (const auto& c : cases) {
    EXPECT_EQ(isGradeContextLocked(view, c.period, c.schoolClass, c.course), c.locked)
        << c.period << " " << c.schoolClass << " " << c.course;
    EXPECT_EQ(stateName(gradeContextState(view, c.period, c.schoolClass, c.course)),
              stateName(c.state))
        << c.period << " " << c.schoolClass << " " << c.course;
  }
}

TEST(GradingPeriodLocks, ACourseLockTakenThenLifted) {
  SeededRandomForTest random(9);
  std::vector<RecordPtr> records = lockedSchool();
  // Before the new lock, "maths-B" is writable on "p-open", because only "class-A" and "french-B"
  // are locked there.
  ASSERT_TRUE(canEditGrades(viewOf(records), "p-open", "class-B", "maths-B"));

  const RecordChange lock =
      newCourseLock(kSchool, "p-open", "maths-B", "2026-04-01T08:00:00.000Z", random);
  // The view with the new course lock no longer allows grading "maths-B", and that lock is the
  // course's active one.
  const ReadView locked = afterChanges(records, {lock});
  EXPECT_FALSE(canEditGrades(locked, "p-open", "class-B", "maths-B"));
  const std::optional<PeriodLock> active = activeCourseLock(locked, "p-open", "maths-B");
  ASSERT_TRUE(active);
  EXPECT_EQ(active->id, lock.entityId);

  // The reason is given with spaces around it and is stored trimmed, as the history shows.
  const RecordChange lifted = liftedLock(*locked.record("period_lock", lock.entityId),
                                         "  Erreur de saisie ", "2026-04-02T08:00:00.000Z");
  EXPECT_EQ(lifted.entityId, lock.entityId);
  // The lifted lock replaces the original record under the same id, and the course becomes
  // writable again.
  const ReadView reopened = afterChanges(records, {lifted});
  EXPECT_TRUE(canEditGrades(reopened, "p-open", "class-B", "maths-B"));
  EXPECT_FALSE(activeCourseLock(reopened, "p-open", "maths-B"));
  // The history holds the three earlier locks of "p-open" and the lifted one, which comes last and
  // keeps the instant it was taken.
  const std::vector<PeriodLock> history = periodLocks(reopened, "p-open");
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history.back().unlockReason, "Erreur de saisie");
  EXPECT_EQ(history.back().lockedAt, "2026-04-01T08:00:00.000Z");
}

// ---------------------------------------------------------------------------------------
// The "Notes & périodes" screen

TEST(GradingSettingsScreen, CaptionsAndExplanations) {
  // A default profile is numeric, so the caption shows the scale with a comma; the competency mode
  // then replaces it.
  GradingProfile profile;
  profile.defaultScale = 12.5;
  EXPECT_EQ(sectionTabCaption(profile), "Notes sur 12,5");
  profile.assessmentMode = "competency";
  EXPECT_EQ(sectionTabCaption(profile), "Compétences");

  // Only the opening sentence is compared, by a prefix match at position 0, so the explanation's
  // second sentence may change without breaking these cases.
  const struct {
    const char* name;
    const char* expected;
  } explanations[] = {
      {"PRÉSCOLAIRE", "Ces règles concernent uniquement les groupes de maternelle."},
      {"Primaire et maternelle", "Ces règles concernent uniquement les groupes de maternelle."},
      {"École primaire", "Ces règles concernent uniquement les classes du primaire."},
      {"Secondaire général", "Ces règles concernent uniquement les classes du secondaire."},
      {"Formation", "Ces règles s’appliquent uniquement aux classes rattachées à Formation."},
  };
  for (const auto& c : explanations) {
    EXPECT_EQ(sectionRulesExplanation(c.name).rfind(c.expected, 0), 0u) << c.name;
  }
  EXPECT_EQ(periodCadenceLabel("custom", "2026 – 2027"), "Par période personnalisée · 2026 – 2027");
  // A mode outside the known list falls back to the generic word.
  EXPECT_EQ(periodCadenceLabel("weekly", "2026 – 2027"), "Par période · 2026 – 2027");
}

TEST(GradingSettingsScreen, PeriodsOfTheSectionInTheYear) {
  // "p1" stores its year and section under snake_case keys and is listed. "p-every" names no
  // section and belongs to every section. The other section's period, last year's period and the
  // archived period are left out.
  const ReadView view = viewOf({
      make("period", "p2",
           {{"schoolYearId", "year-1"},
            {"gradingProfileId", "gp-sec"},
            {"name", "Deuxième trimestre"},
            {"position", 2},
            {"status", "draft"}}),
      make("period", "p1",
           {{"school_year_id", "year-1"},
            {"grading_profile_id", "gp-sec"},
            {"name", "Premier trimestre"},
            {"position", 1},
            {"startsOn", "2026-09-01"},
            {"endsOn", "2026-12-20"},
            {"status", "open"}}),
      make("period", "p-every",
           {{"schoolYearId", "year-1"},
            {"name", "Examens"},
            {"position", 3},
            {"status", "scheduled"}}),
      make("period", "p-prim", {{"schoolYearId", "year-1"}, {"gradingProfileId", "gp-prim"}}),
      make("period", "p-last-year", {{"schoolYearId", "year-0"}, {"gradingProfileId", "gp-sec"}}),
      make("period", "p-archived",
           {{"schoolYearId", "year-1"}, {"gradingProfileId", "gp-sec"}, {"status", "archived"}}),
  });
  std::string text;
  for (const SectionPeriodRow& row : listSectionPeriods(view, kSchool, "year-1", "gp-sec")) {
    text += std::to_string(row.position) + " " + row.name + " " + row.dates + " " +
            row.statusLabel + "\n";
  }
  // Periods without dates show "Sans date" twice. The test shows "open" labelled "En cours", and
  // both "draft" and "scheduled" labelled "À venir".
  EXPECT_EQ(text,
            "1 Premier trimestre 01/09/2026 → 20/12/2026 En cours\n"
            "2 Deuxième trimestre Sans date → Sans date À venir\n"
            "3 Examens Sans date → Sans date À venir\n");
}

}  // namespace grading_test
}  // namespace vantrel
