/*
 * Tests for the class area: level ranks and class order, form validation and form options,
 * planning saves and archives, the list with its figures, the class file after an archive, and the
 * file's CSV tables. Each view is built with withSchool, which puts three grading sections and the
 * active school year ahead of the test's own records. The helpers build records for kSchool in
 * kYear. `applied` writes planned changes back into a record set so a second plan or a read can
 * see them. `outcome` turns a planner's UserError into its message, so refusals can be compared as
 * plain text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "access/guards.h"
#include "classes/class_changes.h"
#include "classes/class_file_csv.h"
#include "classes/class_forms.h"
#include "classes/class_list.h"
#include "classes/class_order.h"
#include "classes/class_workspace.h"
#include "classes/programs.h"
#include "records/accessors.h"
#include "records/record_for_test.h"
#include "support/user_error.h"

namespace vantrel {
namespace classes_test {

// Every record made by make belongs to this school unless its data names another one; classRecord
// and enrollment also place their records in this year.
const std::string kSchool = "school-1";
const std::string kYear = "y-1";

// Stamps the id into the data and fills in schoolId only when the caller left it out. The Json is
// taken by value, so the caller's object is left as it was.
RecordPtr make(const std::string& type, const std::string& id, Json data) {
  data["id"] = id;
  if (!data.contains("schoolId")) data["schoolId"] = kSchool;
  return recordForTest(type, id, data);
}

// A grading_profile record whose position orders the cycle choices; groupKind defaults to "class",
// and the training section passes "cohort".
RecordPtr section(const std::string& id, const std::string& name, int position,
                  std::vector<std::string> typeKeys, const std::string& key,
                  const std::string& groupKind = "class") {
  return make("grading_profile", id,
              {{"name", name},
               {"position", position},
               {"typeKeys", typeKeys},
               {"profileKey", key},
               {"groupKind", groupKind}});
}

// An active Primaire class of kYear on gp-prim. The keys in extra are merged with update, so they
// override these defaults, e.g. {"status", "archived"} or {"schoolYearId", "y-2"}.
RecordPtr classRecord(const std::string& id, const std::string& name, const std::string& level,
                      Json extra = Json::object()) {
  Json data = {{"name", name},       {"level", level},        {"cycle", "Primaire"},
               {"status", "active"}, {"schoolYearId", kYear}, {"gradingProfileId", "gp-prim"}};
  data.update(extra);
  return make("class", id, data);
}

// Enrollment status defaults to "active"; per the workspace header, only active enrollments make
// class students or block eligibility.
RecordPtr enrollment(const std::string& id, const std::string& studentId,
                     const std::string& classId, const std::string& status = "active") {
  return make("student_enrollment", id,
              {{"studentId", studentId},
               {"classId", classId},
               {"schoolYearId", kYear},
               {"status", status}});
}

// A post of kSchool with id "p-1", holding the given role and permission list.
std::optional<ActivePostContext> post(const std::string& role,
                                      std::vector<std::string> permissions) {
  return ActivePostContext{kSchool, "p-1", role, std::move(permissions), std::nullopt};
}

// Only kDirection holds archives.execute; kSecretariat can read and write classes but gets the
// authorization message when it archives.
const std::optional<ActivePostContext> kDirection =
    post("direction", {"classes.read", "classes.write", "archives.execute"});
const std::optional<ActivePostContext> kSecretariat =
    post("administration", {"classes.read", "classes.write"});

// The message a planner raises, or "planned".
std::string outcome(const std::function<void()>& plan) {
  // Only UserError is caught; any other exception escapes and fails the test.
  try {
    plan();
    return "planned";
  } catch (const UserError& error) {
    return error.what();
  }
}

// The records once the changes are applied, as the store applies an upsert.
RecordSet applied(const RecordSet& records, const std::vector<RecordChange>& changes) {
  // The editor starts from the given records, so a change reuses its type and id and replaces the
  // stored record. Each change is written with version 1, whatever its operation field says.
  RecordSet::Editor editor(records);
  for (const RecordChange& change : changes) {
    RecordFields fields;
    fields.schoolId = kSchool;
    fields.entityType = change.entityType;
    fields.entityId = change.entityId;
    fields.version = 1;
    fields.data = objectText(change.data);
    editor.put(fields);
  }
  return editor.finish();
}

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  // Messages are joined with " | ", so an empty list gives "" and the valid cases expect "".
  for (const std::string& item : texts) text += (text.empty() ? "" : " | ") + item;
  return text;
}

// Three sections at positions 1 to 3, the third being a cohort-kind training section, followed by
// the active 2026–2027 school year.
std::vector<RecordPtr> schoolSections() {
  return {section("gp-prim", "Primaire", 1, {"primary"}, "primary"),
          section("gp-sec", "Collège", 2, {"secondary"}, "secondary"),
          section("gp-form", "Formation", 3, {"training_center"}, "training", "cohort"),
          make("school_year", kYear,
               {{"name", "2026 – 2027"},
                {"startsOn", "2026-09-01"},
                {"endsOn", "2027-06-30"},
                {"status", "active"}})};
}

// Sections come first and test records after them, so record order, and any order that follows it,
// is fixed.
RecordSet withSchool(std::vector<RecordPtr> records) {
  std::vector<RecordPtr> all = schoolSections();
  all.insert(all.end(), records.begin(), records.end());
  return RecordSet::from(all);
}

// ---------------------------------------------------------------------------------------
// Class order

TEST(ClassOrder, LevelRankFromLevelAndName) {
  // Each case gives a class name, its stored level and the expected rank; unmatched names and
  // levels rank 1000.
  const struct {
    const char* name;
    const char* level;
    int rank;
  } cases[] = {
      {"CI", "CI", 40},
      {"CM2 B", "CM2", 90},
      {"6e A", "6e", 100},
      {"Seconde C", "Seconde", 140},
      {"Tle D", "Tle", 160},
      {"Atelier", "Libre", 1000},
      {"Atelier 2", "Libre", 1000},  // the bare digits name a level, never a word of the name
      {"Atelier 1", "", 1000},
      {"A", "2", 140},
      {"C", "1", 150},
      {"Première D", "", 150},  // accents folded
      {"Groupe", "Petite Section", 10},
      {"CE 1 bis", "", 60},
      {"Classe", "Cours moyen deuxième année", 90},
      {"Tle-D", "", 160},          // punctuation separates words
      {"Spsychologie", "", 1000},  // a pattern inside a word is no match
  };
  // Streaming name and level identifies the failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(levelRank(c.name, c.level), c.rank) << c.name << " / " << c.level;
  }
}

// The expected strings show rank first, then names compared with their numbers read as numbers:
// "Atelier 9" comes before "Atelier 10".
TEST(ClassOrder, RankThenNameAsAPersonReadsIt) {
  struct Item {
    std::string name, level;
  };
  const struct {
    std::vector<Item> items;
    std::string expected;
  } cases[] = {
      {{{"CM2 B", "CM2"}, {"6e A", "6e"}, {"CI", "CI"}, {"Tle D", "Tle"}, {"Seconde C", "Seconde"}},
       "CI, CM2 B, 6e A, Seconde C, Tle D"},
      {{{"3e B", "3e"}, {"3e A", "3e"}}, "3e A, 3e B"},
      {{{"Atelier 10", ""}, {"Atelier 9", ""}}, "Atelier 9, Atelier 10"},
      {{{"Atelier", "Libre"}, {"Tle A", "Tle"}, {"ps", "PS"}}, "ps, Tle A, Atelier"},
      {{{"éveil", "Libre"}, {"Eveil", "Libre"}, {"Arts", "Libre"}}, "Arts, éveil, Eveil"},
  };
  for (const auto& c : cases) {
    // The cases are const, so each list is copied before sortClasses reorders it through the name
    // and level accessors.
    std::vector<Item> items = c.items;
    sortClasses(
        items, [](const Item& item) { return item.name; },
        [](const Item& item) { return item.level; });
    std::string order;
    for (const Item& item : items) order += (order.empty() ? "" : ", ") + item.name;
    EXPECT_EQ(order, c.expected);
  }
}

// ---------------------------------------------------------------------------------------
// The form

TEST(ClassForm, MessagesInTheScreensOrder) {
  // Every case starts from a valid secondary class, "3e A", and applies one change to it.
  const auto form = [](std::function<void(ClassForm&)> change) {
    ClassForm f{.name = "3e A", .cycle = "Secondaire", .level = "3e", .groupKind = "class"};
    change(f);
    return f;
  };
  const std::string kEnd = "La date de fin doit être postérieure à la date de début.";
  const std::string kProgram = "Une vague doit être rattachée à un programme.";
  const std::string kDates = "Les dates de début et de fin sont obligatoires.";
  const std::string kCapacity = "La capacité doit être un nombre entier strictement positif.";
  const std::string kTuition = "La scolarité doit être un nombre entier positif ou nul.";
  const struct {
    const char* name;
    ClassForm form;
    std::string expected;
  } cases[] = {
      {"valid", form([](ClassForm&) {}), ""},
      {"blank", form([](ClassForm& f) { f.name = f.cycle = f.level = " "; }),
       "Le nom de la classe est obligatoire. | Le cycle est obligatoire. | Le niveau est "
       "obligatoire."},
      {"dates reversed", form([](ClassForm& f) {
         f.startsOn = "2027-01-01";
         f.endsOn = "2026-12-31";
       }),
       kEnd},
      {"wave without program nor dates", form([](ClassForm& f) { f.groupKind = "cohort"; }),
       kProgram + " | " + kDates},
      {"promotion without end", form([](ClassForm& f) {
         f.groupKind = "promotion";
         f.startsOn = "2026-10-01";
       }),
       kDates},
      {"capacity 0 and tuition 1.5", form([](ClassForm& f) {
         // Zero capacity and a fractional tuition each fail, and the capacity message is listed
         // first.
         f.capacity = 0;
         f.tuitionAmount = 1.5;
       }),
       kCapacity + " | " + kTuition},
      {"capacity not a number", form([](ClassForm& f) { f.capacity = std::nan(""); }), kCapacity},
      {"tuition without instalment", form([](ClassForm& f) { f.tuitionAmount = 90000; }),
       "Ajoutez au moins une échéance de scolarité."},
      {"instalments", form([](ClassForm& f) {
         f.tuitionAmount = 90000;
         // The sum 60000 + 0 + 20000.5 differs from 90000, so that message leads. Instalment 2
         // then fails on amount, label and date ("2027-02-30" is no calendar day), and instalment
         // 3 fails on its fractional amount.
         f.installments = {{"Tranche 1", 60000, "2026-10-05"},
                           {" ", 0, "2027-02-30"},
                           {"Tranche 3", 20000.5, "2027-03-01"}};
       }),
       "La somme des échéances doit être égale à la scolarité annuelle. | Le montant de "
       "l’échéance 2 doit être un nombre entier strictement positif. | Le libellé de "
       "l’échéance 2 est obligatoire. | La date de l’échéance 2 est invalide. | Le montant de "
       "l’échéance 3 doit être un nombre entier strictement positif."},
      {"instalments that add up, one without a date", form([](ClassForm& f) {
         f.tuitionAmount = 90000;
         // 60000 + 30000 equals the tuition, and a blank due date is accepted.
         f.installments = {{"Tranche 1", 60000, "2026-10-05"}, {"Tranche 2", 30000, " "}};
       }),
       ""},
  };
  // The case name reports which form failed.
  for (const auto& c : cases) EXPECT_EQ(joined(validateClassForm(c.form)), c.expected) << c.name;
}

TEST(ClassForm, CycleChoicesAndTheBlankForm) {
  // Adds a fourth section listing "secondary" twice and a fifth primary one. The expected labels
  // show that each extra section still yields a single choice, in position order.
  const ReadView view(
      withSchool({section("gp-sec2", "Lycée", 4, {"secondary", "secondary"}, "secondary"),
                  section("gp-old", "Ancienne", 5, {"primary"}, "primary")}),
      {});
  std::string labels;
  for (const CycleChoice& choice : classFormOptions(view, kSchool, kYear).cycleChoices) {
    labels += choice.label + " [" + choice.gradingProfileId + " " + choice.groupKind +
              (choice.secondary ? " secondary" : "") + "]\n";
  }
  // Cycle choices are prefixed by their cycle ("Primaire · ", "Secondaire · "), while the training
  // section stands alone as "Centre de formation". Only the section with the secondary key is
  // flagged secondary.
  EXPECT_EQ(labels,
            "Primaire · Primaire [gp-prim class]\n"
            "Secondaire · Collège [gp-sec class secondary]\n"
            "Centre de formation [gp-form cohort]\n"
            "Secondaire · Lycée [gp-sec2 class secondary]\n"
            "Primaire · Ancienne [gp-old class]\n");

  // Without a class id, the blank form takes the first choice's cycle and section, a capacity of
  // 40, zero tuition and the given year dates.
  const ClassForm blank =
      classFormData(view, kSchool, std::nullopt, kYear, "2026-09-01", "2027-06-30");
  EXPECT_EQ(toJson(blank).dump(), Json({{"id", ""},
                                        {"schoolId", kSchool},
                                        {"yearId", kYear},
                                        {"name", ""},
                                        {"cycle", "Primaire"},
                                        {"level", ""},
                                        {"roomId", nullptr},
                                        {"capacity", 40},
                                        {"mainTeacherId", nullptr},
                                        {"tuitionAmount", 0},
                                        {"installments", Json::array()},
                                        {"gradingProfileId", "gp-prim"},
                                        {"programId", nullptr},
                                        {"groupKind", "class"},
                                        {"startsOn", "2026-09-01"},
                                        {"endsOn", "2027-06-30"},
                                        {"status", "active"}})
                                      .dump());

  // With no grading sections at all there is no cycle to offer, and classFormData raises
  // kNoCycleChoice.
  const ReadView empty(RecordSet::from({}), {});
  EXPECT_EQ(outcome([&] { classFormData(empty, kSchool, std::nullopt, kYear, "", ""); }),
            kNoCycleChoice);
}

// ---------------------------------------------------------------------------------------
// Saving and archiving

ClassForm waveForm(const std::string& id = "") {
  // A new cohort (empty id) on the training section, with a program and both dates, which is
  // everything a wave needs to pass validation.
  return ClassForm{.id = id,
                   .yearId = kYear,
                   .name = "Vague juillet 2027",
                   .cycle = "Centre de formation",
                   .level = "Module 1",
                   .capacity = 25,
                   .gradingProfileId = "gp-form",
                   .programId = "prog-web",
                   .groupKind = "cohort",
                   .startsOn = "2026-11-02",
                   .endsOn = "2027-04-30"};
}

// One line per change in the form "type name [section/classId] start→end status", with missing
// keys printed as empty.
std::string dump(const std::vector<RecordChange>& changes) {
  std::string text;
  for (const RecordChange& change : changes) {
    const Json& d = change.data;
    text += change.entityType + " " + d.value("name", "") + " [" + d.value("gradingProfileId", "") +
            "/" + d.value("classId", "") + "] " + d.value("startsOn", "") + "→" +
            d.value("endsOn", "") + " " + d.value("status", "") + "\n";
  }
  return text;
}

TEST(ClassSave, AWaveWithoutPeriodGetsOneInTheSameBatch) {
  // The seeded random makes generated ids repeatable within the test.
  SeededRandomForTest random(3);
  const ReadView view(withSchool({}), {});
  const ClassAreaChanges planned =
      planClassSave(view, kSchool, kYear, waveForm(), kDirection, random);
  // The class comes first and the period second, linked to it through classId equal to the planned
  // id. The period takes the wave's name, section and dates with status "open".
  ASSERT_EQ(planned.changes.size(), 2u);
  EXPECT_EQ(planned.changes[1].data.value("classId", ""), planned.id);
  EXPECT_EQ(dump(planned.changes),
            "class Vague juillet 2027 [gp-form/] 2026-11-02→2027-04-30 active\n"
            "period Vague juillet 2027 [gp-form/" +
                planned.id + "] 2026-11-02→2027-04-30 open\n");

  // Saved again, or beside a period that covers the section, no second period.
  const RecordSet saved = applied(withSchool({}), planned.changes);
  // Once the first batch is applied, saving the same class again plans only the class upsert.
  EXPECT_EQ(
      planClassSave(ReadView(saved, {}), kSchool, kYear, waveForm(planned.id), kDirection, random)
          .changes.size(),
      1u);
  // A period of the year on gp-form that is tied to no class already covers the section, so a new
  // wave gets no period of its own.
  const ReadView covered(
      withSchool(
          {make("period", "per-1",
                {{"schoolYearId", kYear}, {"gradingProfileId", "gp-form"}, {"name", "M1"}})}),
      {});
  EXPECT_EQ(planClassSave(covered, kSchool, kYear, waveForm(), kDirection, random).changes.size(),
            1u);
  // An ordinary class never gets one.
  ClassForm ordinary = waveForm();
  // The same form as a plain class plans only the class record.
  ordinary.groupKind = "class";
  EXPECT_EQ(planClassSave(view, kSchool, kYear, ordinary, kDirection, random).changes.size(), 1u);
}

TEST(ClassSave, MainTeacherOnlyForSecondaryClasses) {
  SeededRandomForTest random(5);
  // The stored class carries both an older teacher_id and mainTeacherId, plus a color the form
  // does not edit.
  const ReadView view(withSchool({classRecord("c-3a", "3e A", "3e",
                                              {{"cycle", "Secondaire"},
                                               {"gradingProfileId", "gp-sec"},
                                               {"teacher_id", "t-old"},
                                               {"mainTeacherId", "t-1"},
                                               {"color", "#123456"}})}),
                      {});
  // Loading the form takes mainTeacherId, not teacher_id, and saving a secondary class keeps it.
  ClassForm form = classFormData(view, kSchool, "c-3a", kYear, "", "");
  EXPECT_EQ(form.mainTeacherId, "t-1");
  EXPECT_EQ(planClassSave(view, kSchool, kYear, form, kDirection, random)
                .changes[0]
                .data.value("mainTeacherId", ""),
            "t-1");

  // Moved to the primary section: the main teacher goes, an older spelling with it; the rest
  // of the stored record stays.
  form.gradingProfileId = "gp-prim";
  // Moving to gp-prim with the Primaire cycle makes the class primary.
  form.cycle = "Primaire";
  const Json data = planClassSave(view, kSchool, kYear, form, kDirection, random).changes[0].data;
  // mainTeacherId is written as null, teacher_id is dropped, and untouched stored fields such as
  // color and status are carried over.
  EXPECT_TRUE(data["mainTeacherId"].is_null());
  EXPECT_FALSE(data.contains("teacher_id"));
  EXPECT_EQ(data.value("color", ""), "#123456");
  EXPECT_EQ(data.value("status", ""), "active");

  // Read back from a store, a null main teacher becomes an empty string.
  const RecordSet records =
      applied(RecordSet::from({}), {RecordChange{"class", "c", "upsert", data}});
  EXPECT_EQ(readClass(*records.find("class", "c")).mainTeacherId, "");
}

TEST(ClassSave, RefusalsWriteNothing) {
  SeededRandomForTest random(9);
  const ReadView view(withSchool({}), {});
  // A wave form whose program is blank.
  ClassForm noProgram = waveForm();
  noProgram.programId = "";
  const struct {
    const char* name;
    std::function<void()> plan;
    std::string expected;
  } cases[] = {
      {"a wave without program",
       [&] { planClassSave(view, kSchool, kYear, noProgram, kDirection, random); },
       "Une vague doit être rattachée à un programme."},
      {"a vanished class",
       [&] { planClassSave(view, kSchool, kYear, waveForm("c-gone"), kDirection, random); },
       std::string(kClassNotFound)},
      {"without classes.write",
       [&] {
         // A post holding only classes.read.
         planClassSave(view, kSchool, kYear, waveForm(), post("grades", {"classes.read"}), random);
       },
       std::string(kDirectionAuthorizationMessage)},
      {"archive without archives.execute",
       [&] { planClassArchive(view, kSchool, "c-1", kSecretariat); },
       std::string(kDirectionAuthorizationMessage)},
      {"archive of an unknown class", [&] { planClassArchive(view, kSchool, "c-1", kDirection); },
       std::string(kClassNotFound)},
      {"archive of an unknown program",
       [&] { planProgramArchive(view, kSchool, "prog-x", kDirection); },
       std::string(kProgramNotFound)},
      {"program without name",
       [&] { planProgramSave(view, kSchool, {.name = " "}, kDirection, random); },
       "Le nom du programme est obligatoire."},
  };
  // Each refusal yields its message; the planners raise before returning any change.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.plan), c.expected) << c.name;
}

TEST(ClassArchive, LeavesTheListAndChoicesButNotItsFile) {
  const RecordSet records =
      withSchool({classRecord("c-1", "CM1 A", "CM1"), classRecord("c-2", "CM2 A", "CM2"),
                  enrollment("e-1", "s-1", "c-1")});
  const ClassAreaChanges archived =
      planClassArchive(ReadView(records, {}), kSchool, "c-1", kDirection);
  // The archive changes are applied to the original records before anything is read.
  const ReadView after(applied(records, archived.changes), {});

  // The archived class drops out of the list and out of the class choices, leaving c-2 alone.
  EXPECT_EQ(listRemoteClasses(after, kSchool, kYear).size(), 1u);
  EXPECT_EQ(classChoices(after, kSchool, kYear).size(), 1u);
  // The class file still opens in its own year, shows status "archived" and keeps its active
  // student.
  const std::optional<ClassWorkspace> file = getRemoteClassWorkspace(after, kSchool, "c-1", kYear);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->file.row.status, "archived");
  EXPECT_EQ(file->students.size(), 1u);
  // Asked for another year, the file is none.
  EXPECT_FALSE(getRemoteClassWorkspace(after, kSchool, "c-1", "y-other").has_value());
}

// ---------------------------------------------------------------------------------------
// The list

TEST(ClassList, SearchCyclePagingAndFigures) {
  // c-next belongs to y-2 and c-old is archived, so the list holds five classes, the closed c-cm2b
  // included. On c-6a, three active enrollments and one withdrawn one sit against a capacity of 2.
  const ReadView view(
      withSchool({
          classRecord("c-6a", "6e A", "6e", {{"cycle", "Secondaire"}, {"capacity", 2}}),
          classRecord("c-cm2", "CM2 B", "CM2", {{"tuitionAmount", 50000}}),
          classRecord("c-ci", "CI", "CI", {{"tuitionAmount", 40000}, {"capacity", 0}}),
          classRecord("c-tle", "Tle D", "Tle", {{"cycle", "Second cycle"}}),
          classRecord("c-cm2b", "CM2 C", "CM2", {{"tuitionAmount", 50000}, {"status", "closed"}}),
          classRecord("c-old", "CE1 A", "CE1", {{"status", "archived"}}),
          classRecord("c-next", "CP", "CP", {{"schoolYearId", "y-2"}}),
          enrollment("e-1", "s-1", "c-6a"),
          enrollment("e-2", "s-2", "c-6a"),
          enrollment("e-3", "s-3", "c-6a"),
          enrollment("e-4", "s-4", "c-6a", "withdrawn"),
          make("fee_plan", "fp-1",
               {{"schoolYearId", kYear},
                {"kind", "tuition"},
                {"status", "active"},
                {"classIds", {"c-cm2"}},
                {"totalAmount", 75000},
                {"items",
                 {{{"label", "Scolarité"},
                   {"amount", 75000},
                   {"installments", {{{"amount", 75000}, {"dueOn", "2026-10-01"}}}}}}}}),
          make("fee_plan", "fp-2",
               {{"schoolYearId", kYear},
                {"kind", "tuition"},
                {"status", "archived"},
                {"classIds", {"c-ci"}},
                {"totalAmount", 99000}}),
      }),
      {});
  // Lists the page's row ids followed by the total across all pages, so paging can be told apart
  // from filtering.
  const auto ids = [](const ClassListPage& page) {
    std::string text;
    for (const ClassListRow& row : page.rows) text += (text.empty() ? "" : " ") + row.id;
    return text + " (" + std::to_string(page.slice.total) + ")";
  };
  const struct {
    const char* name;
    ListQuery query;
    std::string expected;
  } cases[] = {
      {"all, closed ones too, in class order", {}, "c-ci c-cm2 c-cm2b c-6a c-tle (5)"},
      {"cycle", {.filters = {{"cycle", "Secondaire"}}}, "c-6a (1)"},
      {"search on the level, accents aside", {.search = "tlé"}, "c-tle (1)"},
      {"second page", {.page = 2, .pageSize = 3}, "c-6a c-tle (5)"},
  };
  // Search on "tlé" matches level "Tle"; page 2 of size 3 holds the fourth and fifth classes in
  // class order.
  for (const auto& c : cases) {
    EXPECT_EQ(ids(queryClassesList(view, kSchool, kYear, c.query)), c.expected) << c.name;
  }

  // In the figures, c-6a counts 3 students because the withdrawn enrollment is left out, and 3 of
  // 2 places would be 150%, reported as 100. Classes with no capacity, and c-ci with capacity 0,
  // report null occupancy. c-tle is secondary through its "Second cycle" cycle even though it
  // keeps gp-prim.
  const std::vector<ClassListRow> rows = listRemoteClasses(view, kSchool, kYear);
  std::string figures;
  for (const ClassListRow& row : rows) {
    const Json json = toJson(row);
    figures += row.id + " " + json["student_count"].dump() + " " + json["tuition_amount"].dump() +
               " " + json["occupancy"].dump() + " " + json["is_secondary"].dump() + "\n";
  }
  // An inactive tuition plan still replaces the class's own tuition; occupancy is capped.
  EXPECT_EQ(figures,
            "c-ci 0 0 null false\n"
            "c-cm2 0 75000 null false\n"
            "c-cm2b 0 50000 null false\n"
            "c-6a 3 0 100 true\n"
            "c-tle 0 0 null true\n");

  // The form reads its tuition from the same plans: the active plan's total and its first
  // line's instalments; 0 beside inactive plans only; the class's own tuition without plans.
  const ClassForm cm2 = classFormData(view, kSchool, "c-cm2", kYear, "", "");
  // fp-1's total replaces the class's own 50000.
  EXPECT_EQ(cm2.tuitionAmount, 75000);
  ASSERT_EQ(cm2.installments.size(), 1u);
  // The plan's instalment has no label, so the form names it "Échéance 1" and keeps its due date.
  EXPECT_EQ(cm2.installments[0].label + " " + cm2.installments[0].dueOn, "Échéance 1 2026-10-01");
  // c-ci gets 0 even with its own 40000, because its only plan is archived.
  EXPECT_EQ(classFormData(view, kSchool, "c-ci", kYear, "", "").tuitionAmount, 0);
  EXPECT_EQ(classFormData(view, kSchool, "c-cm2b", kYear, "", "").tuitionAmount, 50000);
}

// ---------------------------------------------------------------------------------------
// The class file's CSV tables

TEST(ClassFileCsv, TabTablesKeepTheSearchedRows) {
  // A workspace built by hand: only the class name and two students matter to the tables.
  ClassWorkspace workspace;
  workspace.file.row.name = "3e A";
  workspace.students = {
      {"s-1", "e-1", "Bello Aïcha", "M-1", "female", "97000000", "Bello Rita", "active"},
      {"s-2", "e-2", "Kora Jean", "M-2", "", "", "", "withdrawn"},
  };
  // An empty query keeps every row. "female" is shown as "Féminin", a blank gender as "Non
  // renseigné", and statuses go through the enrollment status labels.
  const std::optional<ClassTabTable> students = classTabTable(workspace, "students", "");
  ASSERT_TRUE(students);
  EXPECT_EQ(students->fileName, "3e A-students.csv");
  EXPECT_EQ(students->headers, (std::vector<std::string>{"Élève", "Matricule", "Sexe",
                                                         "Responsable", "Téléphone", "Statut"}));
  EXPECT_EQ(students->rows,
            (std::vector<std::vector<ClassTabValue>>{
                {"Bello Aïcha", "M-1", "Féminin", "Bello Rita", "97000000", "En cours"},
                {"Kora Jean", "M-2", "Non renseigné", "", "", "Retirée"}}));
  // The search is case-insensitive: "kora" keeps only Kora Jean.
  const std::optional<ClassTabTable> searched = classTabTable(workspace, "students", "kora");
  ASSERT_TRUE(searched);
  ASSERT_EQ(searched->rows.size(), 1u);
  EXPECT_EQ(searched->rows[0][0], ClassTabValue("Kora Jean"));
  // The results tab always has its four headers but no rows, since the workspace carries no
  // results.
  const std::optional<ClassTabTable> results = classTabTable(workspace, "results", "");
  ASSERT_TRUE(results);
  EXPECT_EQ(results->fileName, "3e A-results.csv");
  EXPECT_EQ(results->headers,
            (std::vector<std::string>{"Matière", "Moyenne", "Moyenne précédente", "Couverture"}));
  EXPECT_TRUE(results->rows.empty());
  // "courses" yields no table at all, not an empty one.
  EXPECT_FALSE(classTabTable(workspace, "courses", ""));
}

}  // namespace classes_test
}  // namespace vantrel
