/*
 * Tests the school year rules on in-memory RecordSets: the form checks and their message order,
 * the new-year form defaults and renumbering, and the planners that create or edit a year, save a
 * period or change a year's status. It also covers the years.write permission and the reads behind
 * the list and the year page. Planners take a ReadView, a school id, a post context and, where ids
 * are made, a seeded random; they return record changes or throw UserError, which outcome turns
 * into text. applied replays the changes as upserts so status tests can read the result back
 * through the list read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>

#include "access/guards.h"
#include "records/accessors.h"
#include "records/record_for_test.h"
#include "support/user_error.h"
#include "years/school_years.h"
#include "years/year_changes.h"
#include "years/year_forms.h"

namespace vantrel {
namespace years_test {

// Every helper defaults to this school. Records given "school-2" stand for data that planners and
// reads must ignore.
const std::string kSchool = "school-1";

// Version, school and the deleted flag go into the record's own fields, apart from the JSON data.
// This lets a test build a deleted or other-school record whose data looks live.
RecordPtr make(const std::string& type, const std::string& id, Json data, int64_t version = 1,
               const std::string& school = kSchool, bool deleted = false) {
  return recordForTest(type, id, data,
                       {.schoolId = school, .version = version, .deleted = deleted});
}

// The name is the id, so dumps and messages can name the year by its id.
RecordPtr year(const std::string& id, const std::string& status, const std::string& startsOn,
               const std::string& endsOn, const std::string& school = kSchool) {
  return make("school_year", id,
              {{"id", id},
               {"schoolId", school},
               {"name", id},
               {"startsOn", startsOn},
               {"endsOn", endsOn},
               {"status", status}});
}

// The section is stored under gradingProfileId; the activation test groups periods by it.
RecordPtr period(const std::string& id, const std::string& yearId, const std::string& section,
                 int position, const std::string& status) {
  return make("period", id,
              {{"id", id},
               {"schoolId", kSchool},
               {"schoolYearId", yearId},
               {"gradingProfileId", section},
               {"name", id},
               {"position", position},
               {"status", status}});
}

// The separator goes only between items: an empty list gives "" and one item gives itself. This
// matches expected strings built with " | ".
std::string joined(const std::vector<std::string>& texts, const char* separator = " | ") {
  std::string text;
  for (const auto& item : texts) text += (text.empty() ? "" : separator) + item;
  return text;
}

// An active post at kSchool where only the permission list varies between tests.
std::optional<ActivePostContext> postWith(std::vector<std::string> permissions) {
  return ActivePostContext{kSchool, "p-dir", "direction", std::move(permissions), std::nullopt};
}

// Holds both read and write, the post every accepted plan in this file uses.
const std::optional<ActivePostContext> kDirection = postWith({"years.read", "years.write"});

// The message a planner raises, or "planned".
std::string outcome(const std::function<void()>& plan) {
  // Only UserError is caught, so any other exception still fails the test.
  try {
    plan();
    return "planned";
  } catch (const UserError& error) {
    return error.what();
  }
}

// The records once the changes are applied, as the store applies an upsert.
RecordSet applied(const RecordSet& records, const std::vector<RecordChange>& changes) {
  // Each change is applied on top of the given set; the input set is not edited.
  RecordSet::Editor editor(records);
  for (const RecordChange& change : changes) {
    RecordFields fields;
    // An existing record keeps its other fields, such as version and the deleted flag. Only the
    // school, type, id and data below are overwritten.
    if (const RecordPtr existing = editor.find(change.entityType, change.entityId)) {
      fields = existing->fields();
    }
    fields.schoolId = kSchool;
    fields.entityType = change.entityType;
    fields.entityId = change.entityId;
    // The data is replaced as a whole by the change's JSON, not merged.
    fields.data = objectText(change.data);
    editor.put(fields);
  }
  return editor.finish();
}

// ---------------------------------------------------------------------------------------
// Checks of the forms

const std::string kName = "Le nom de la période est obligatoire.";
// Each constant is the exact message of one check. Expected outcomes join them in the order the
// checks run.
const std::string kPosition = "La position de la période est invalide.";
const std::string kDates = "Les dates de la période sont invalides.";
const std::string kOutside = "La période doit rester dans les dates de l’année scolaire.";
const std::string kYearName = "Le nom de l’année scolaire est obligatoire.";
const std::string kYearDates = "Les dates de l’année scolaire sont invalides.";
const std::string kNoPeriod = "Ajoutez au moins une période scolaire.";
const std::string kSameName = "Les noms des périodes doivent être uniques.";
const std::string kSamePosition = "Les positions des périodes doivent être uniques.";
const std::string kOverlap = "Les périodes scolaires ne doivent pas se chevaucher.";

TEST(YearValidation, PeriodChecksInOrder) {
  const std::string yearStart = "2026-09-01", yearEnd = "2027-06-30";
  // A blank name, a position of 0, 1.5 or NaN, and an end before the start each give their own
  // message. 2027-02-29 and an unpadded month are not dates. An empty end skips the year-range
  // check. An end before the start that also falls after the year gives both the dates and the
  // outside message. An empty year start turns the range check off.
  const struct {
    const char* name;
    double position;
    const char* start;
    const char* end;
    std::string yearStart, yearEnd;
    std::string expected;
  } cases[] = {
      {"Premier trimestre", 1, "2026-09-01", "2026-12-20", yearStart, yearEnd, ""},
      {" ", 0, "2026-12-20", "2026-09-01", yearStart, yearEnd,
       kName + " | " + kPosition + " | " + kDates},
      {"P", 1.5, "2026-09-01", "2026-12-20", yearStart, yearEnd, kPosition},
      {"P", std::nan(""), "2026-09-01", "2026-12-20", yearStart, yearEnd, kPosition},
      {"P", 1, "2027-02-29", "2027-03-31", yearStart, yearEnd, kDates},  // not a leap year
      {"P", 1, "2026-9-01", "2026-12-20", yearStart, yearEnd, kDates},
      {"P", 1, "2026-09-01", "", yearStart, yearEnd, kDates},  // no end: no year check either
      {"P", 1, "2027-04-01", "2027-07-01", yearStart, yearEnd, kOutside},
      {"P", 1, "2026-08-31", "2026-12-20", yearStart, yearEnd, kOutside},
      {"P", 1, "2027-07-10", "2027-07-01", yearStart, yearEnd, kDates + " | " + kOutside},
      {"P", 1, "2026-08-01", "2026-12-20", "", yearEnd, ""},  // a year date that is no date
  };
  // The inputs are printed on failure because several cases share the name "P".
  for (const auto& c : cases) {
    EXPECT_EQ(joined(validatePeriod(c.name, c.position, c.start, c.end, c.yearStart, c.yearEnd)),
              c.expected)
        << c.name << " " << c.position << " " << c.start << " → " << c.end;
  }
}

// A draft period. The position is optional so cases can test the place-in-list rule.
YearFormPeriod formPeriod(const char* name, std::optional<double> position, const char* start,
                          const char* end) {
  return {name, position, start, end, "draft"};
}

TEST(YearValidation, NewYearMessagesInRuleOrderEachOnce) {
  // The default year is valid, so each case only changes the part under test.
  const auto form = [](std::vector<YearFormPeriod> periods, const char* name = "2026 – 2027",
                       const char* start = "2026-09-01", const char* end = "2027-06-30") {
    return YearForm{name, start, end, std::move(periods)};
  };
  // Spans 2027-01-05 to 2027-06-30, the second half of the default year.
  const YearFormPeriod second = formPeriod("Deuxième", 2, "2027-01-05", "2027-06-30");
  // Ending on 2027-01-05, the day the second starts, overlaps, but 2027-01-04 does not. Names
  // compare after trimming and case folding, so " ÉTÉ " and "été" clash. A missing position takes
  // its list place, so a nullopt second entry becomes 2. Positions 2 then 1 against calendar order
  // sort the later period first, which then overlaps.
  const struct {
    const char* label;
    YearForm form;
    std::string expected;
  } cases[] = {
      {"valid", form({formPeriod("Premier", 1, "2026-09-01", "2026-12-20"), second}), ""},
      {"ends the day the next starts",
       form({formPeriod("Premier", 1, "2026-09-01", "2027-01-05"), second}), kOverlap},
      {"ends the day before", form({formPeriod("Premier", 1, "2026-09-01", "2027-01-04"), second}),
       ""},
      {"names differing by case and blanks",
       form({formPeriod(" ÉTÉ ", 1, "2026-09-01", "2026-12-20"),
             formPeriod("été", 2, "2027-01-05", "2027-06-30")}),
       kSameName},
      {"ends after the year", form({formPeriod("Premier", 1, "2026-09-01", "2027-07-15")}),
       kOutside},
      {"year fields and no period", form({}, " ", "2027-06-30", "2026-09-01"),
       kYearName + " | " + kYearDates + " | " + kNoPeriod},
      {"the same faults twice, said once",
       form({formPeriod("", 1, "", ""), formPeriod("", 2, "x", "")}), kName + " | " + kDates},
      // Checked in position order, not list order; a missing position is the list place.
      {"listed backwards",
       form({formPeriod("Deuxième", 3, "2027-01-05", "2027-06-30"),
             formPeriod("Premier", std::nullopt, "2026-09-01", "2026-12-20")}),
       ""},
      {"a missing position takes a used place",
       form({formPeriod("Premier", 2, "2026-09-01", "2026-12-20"),
             formPeriod("Deuxième", std::nullopt, "2027-01-05", "2027-06-30")}),
       kSamePosition},
      {"positions against the calendar",
       form({formPeriod("Premier", 2, "2026-09-01", "2026-12-20"),
             formPeriod("Deuxième", 1, "2027-01-05", "2027-06-30")}),
       kOverlap},
      {"same position",
       form({formPeriod("Premier", 1, "2026-09-01", "2026-12-20"),
             formPeriod("Deuxième", 1, "2027-01-05", "2027-06-30")}),
       kSamePosition},
      {"period faults before the overlap",
       form({formPeriod("", 1, "2026-09-01", "2027-02-01"), second}), kName + " | " + kOverlap},
  };
  // The year name, year dates and no-period messages come first, and each period message appears
  // once however many periods repeat it.
  for (const auto& c : cases) EXPECT_EQ(joined(validateSchoolYear(c.form)), c.expected) << c.label;
}

TEST(YearValidation, YearEdit) {
  // A non-breaking space alone counts as a blank name. 2028-02-30 is refused, while 2028-02-29 is
  // accepted because 2028 is a leap year.
  const struct {
    const char* name;
    const char* start;
    const char* end;
    std::string expected;
  } cases[] = {
      {"2027 – 2028", "2027-09-01", "2028-06-30", ""},
      {"\u00A0", "2027-09-01", "2028-06-30", kYearName},
      {"A", "2028-06-30", "2027-09-01", kYearDates},
      {"A", "2027-09-01", "2028-02-30", kYearDates},
      {"A", "2027-09-01", "2028-02-29", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(validateYearDates(c.name, c.start, c.end)), c.expected) << c.name << c.end;
  }
}

// ---------------------------------------------------------------------------------------
// The new-year form

// The form as one line: name, dates, then each period; periods that are not drafts say so.
std::string dump(const YearForm& form) {
  // A missing position is printed as 0, and the status is printed only when it is not draft.
  std::string text = form.name + " " + form.startsOn + "→" + form.endsOn;
  for (const YearFormPeriod& p : form.periods) {
    text += " | " + std::to_string(static_cast<int>(p.position.value_or(0))) + "." + p.name + " " +
            p.startsOn + "→" + p.endsOn + (p.status == "draft" ? "" : " " + p.status);
  }
  return text;
}

TEST(YearForm, DefaultsFollowTheLatestYear) {
  // The clock is fixed so the no-year default does not depend on today: 2026-03-15 leads to 2027 –
  // 2028.
  ManualClockForTest clock(*parseIsoTimestamp("2026-03-15T10:00:00Z"));
  const struct {
    const char* label;
    RecordSet records;
    std::string expected;
  } cases[] = {
      {"no year: next calendar year", RecordSet(),
       "2027 – 2028 2027-09-01→2028-06-30 | 1.Premier trimestre 2027-09-01→2027-12-20 | "
       "2.Deuxième trimestre 2028-01-05→2028-03-31 | 3.Troisième trimestre "
       "2028-04-01→2028-06-30"},
      {"latest end of the school's years",
       RecordSet::from({year("y-b", "active", "2027-09-01", "2028-07-31"),
                        year("y-a", "closed", "2026-09-01", "2027-06-30"),
                        year("y-bad", "draft", "", "à définir"),
                        year("y-elsewhere", "active", "2030-09-01", "2031-06-30", "school-2")}),
       "2028 – 2029 2028-09-01→2029-06-30 | 1.Premier trimestre 2028-09-01→2028-12-20 | "
       "2.Deuxième trimestre 2029-01-05→2029-03-31 | 3.Troisième trimestre "
       "2029-04-01→2029-06-30"},
  };
  for (const auto& c : cases) {
    const YearForm form = newSchoolYearForm(ReadView(c.records, {}), kSchool, clock);
    EXPECT_EQ(dump(form), c.expected) << c.label;
    // The defaults must pass the same checks a saved form goes through.
    EXPECT_EQ(joined(validateSchoolYear(form)), "") << c.label;
  }
}

TEST(YearForm, AddingAndRemovingPeriodsRenumbers) {
  ManualClockForTest clock(*parseIsoTimestamp("2026-03-15T10:00:00Z"));
  // The added period is numbered 4, named "Période 4", and spans the whole year.
  YearForm form = withAddedPeriod(newSchoolYearForm(ReadView(RecordSet(), {}), kSchool, clock));
  EXPECT_EQ(form.periods.back(),
            (YearFormPeriod{"Période 4", 4, "2027-09-01", "2028-06-30", "draft"}));
  // Removes list index 1, "Deuxième trimestre", and renumbers the rest 1 to 3 in list order.
  form = withoutPeriod(form, 1);
  std::string order;
  for (const YearFormPeriod& p : form.periods) {
    order += std::to_string(static_cast<int>(*p.position)) + "." + p.name + " ";
  }
  EXPECT_EQ(order, "1.Premier trimestre 2.Troisième trimestre 3.Période 4 ");
  // An index past the end leaves the form unchanged.
  EXPECT_EQ(withoutPeriod(form, 9), form);
}

TEST(YearForm, ReadsTheScreenForm) {
  // The snake_case "ends_on" is read too. A missing position stays nullopt, while the text "deux"
  // becomes 0, which the checks refuse.
  const YearForm form = yearFormFromJson(Json::parse(R"({
    "schoolId": "school-1", "name": " 2027 – 2028 ", "startsOn": "2027-09-01",
    "ends_on": "2028-06-30",
    "periods": [{"name": "A", "position": 2, "startsOn": "2027-09-01", "endsOn": "2027-12-20"},
                {"name": "B", "startsOn": "2028-01-05", "endsOn": "2028-06-30", "status": "open"},
                {"name": "C", "position": "deux"}]})"));
  EXPECT_EQ(form.endsOn, "2028-06-30");
  ASSERT_EQ(form.periods.size(), 3u);
  EXPECT_EQ(form.periods[0].position, 2);
  EXPECT_EQ(form.periods[1].position, std::nullopt);  // its place in the list
  EXPECT_EQ(form.periods[1].status, "open");
  EXPECT_EQ(form.periods[2].position, 0);  // no number: refused by the checks
  // toJson writes back every field that yearFormFromJson reads, so the round trip gives an equal
  // form.
  EXPECT_EQ(yearFormFromJson(toJson(form)), form);

  // A period form without a position gets 1.
  EXPECT_EQ(periodFormFromJson(Json::parse(R"({"yearId": "y-1", "name": "P"})")).position, 1);
}

// ---------------------------------------------------------------------------------------
// Creating a year

RecordPtr section(const std::string& id, Json data, const std::string& school = kSchool,
                  bool deleted = false) {
  // The id and school are forced into the data so they match the record fields that make sets.
  data["id"] = id;
  data["schoolId"] = school;
  return make("grading_profile", id, std::move(data), 1, school, deleted);
}

// One line per change: type, name, section, position, dates, status; the year line first.
std::string dump(const PlannedChanges& planned) {
  // Besides printing, this checks every change: its data id equals its entity id, no id is used
  // twice, the school is kSchool, and periods point at the planned year.
  std::string text;
  std::set<std::string> ids;
  for (const RecordChange& change : planned.changes) {
    const Json& d = change.data;
    EXPECT_EQ(d.value("id", ""), change.entityId);
    // A false second from insert means the id was already used.
    EXPECT_TRUE(ids.insert(change.entityId).second) << "id used twice: " << change.entityId;
    EXPECT_EQ(d.value("schoolId", ""), kSchool);
    if (change.entityType == "period") {
      EXPECT_EQ(d.value("schoolYearId", ""), planned.id);
      text += "period " + d.value("name", "") + " [" + d.value("gradingProfileId", "?") + "] #" +
              std::to_string(d.value("position", 0)) + " ";
    } else {
      EXPECT_EQ(change.entityId, planned.id);
      text += change.entityType + " " + d.value("name", "") + " ";
    }
    text +=
        d.value("startsOn", "") + "→" + d.value("endsOn", "") + " " + d.value("status", "") + "\n";
  }
  return text;
}

// Padded names, a first period without position, and a blank status test the trimming, list-place
// and draft defaults seen in the expected dumps.
YearForm twoPeriodYear() {
  return {" 2027 – 2028 ",
          "2027-09-01",
          "2028-06-30",
          {{" Semestre 1 ", std::nullopt, "2027-09-01", "2028-01-31", ""},
           {"Semestre 2", 2, "2028-02-01", "2028-06-30", "open"}}};
}

TEST(YearCreation, PeriodsForEverySectionThatHasThem) {
  // gp-mat (1) and gp-prim (2) are plain sections. gp-form is a cohort, read through the
  // snake_case key. gp-sec is archived, gp-gone deleted and gp-other in another school.
  const RecordSet school = RecordSet::from({
      section("gp-prim", {{"name", "Primaire"}, {"position", 2}, {"groupKind", "class"}}),
      section("gp-mat", {{"name", "Maternelle"}, {"position", 1}}),
      section("gp-form", {{"name", "Formation"}, {"position", 3}, {"group_kind", "cohort"}}),
      section("gp-sec", {{"name", "Secondaire"}, {"position", 4}, {"status", "archived"}}),
      section("gp-gone", {{"name", "Supprimée"}, {"position", 0}}, kSchool, true),
      section("gp-other", {{"name", "Ailleurs"}, {"position", 0}}, "school-2"),
  });
  // A fixed seed makes the generated ids repeatable across runs.
  SeededRandomForTest random(7);
  const PlannedChanges planned =
      planSchoolYearCreation(ReadView(school, {}), kSchool, twoPeriodYear(), kDirection, random);
  // The year is created as a draft. Only gp-mat and gp-prim get periods, in section position
  // order, and blank statuses become draft.
  EXPECT_EQ(dump(planned),
            "school_year 2027 – 2028 2027-09-01→2028-06-30 draft\n"
            "period Semestre 1 [gp-mat] #1 2027-09-01→2028-01-31 draft\n"
            "period Semestre 2 [gp-mat] #2 2028-02-01→2028-06-30 open\n"
            "period Semestre 1 [gp-prim] #1 2027-09-01→2028-01-31 draft\n"
            "period Semestre 2 [gp-prim] #2 2028-02-01→2028-06-30 open\n");

  // A school without a section that has periods gets them once, for every section.
  const RecordSet cohortOnly = RecordSet::from({section("gp-form", {{"groupKind", "cohort"}})});
  // With no section to hang periods on, the periods are made once with an empty gradingProfileId.
  EXPECT_EQ(dump(planSchoolYearCreation(ReadView(cohortOnly, {}), kSchool, twoPeriodYear(),
                                        kDirection, random)),
            "school_year 2027 – 2028 2027-09-01→2028-06-30 draft\n"
            "period Semestre 1 [] #1 2027-09-01→2028-01-31 draft\n"
            "period Semestre 2 [] #2 2028-02-01→2028-06-30 open\n");

  // The second now starts on the first's end, 2028-01-31, so the planner's checks throw the
  // overlap message.
  YearForm overlapping = twoPeriodYear();
  overlapping.periods[1].startsOn = "2028-01-31";
  EXPECT_EQ(outcome([&] {
              planSchoolYearCreation(ReadView(school, {}), kSchool, overlapping, kDirection,
                                     random);
            }),
            kOverlap);
}

// ---------------------------------------------------------------------------------------
// Editing a year and saving a period

TEST(YearEdit, KeepsStoredFieldsAndRefusesUnknownYears) {
  // The stored data mixes snake_case keys (school_id, starts_on) with camelCase.
  const RecordSet records = RecordSet::from({
      make("school_year", "y-1",
           {{"id", "y-1"},
            {"school_id", kSchool},
            {"name", "Ancien"},
            {"starts_on", "2026-09-01"},
            {"endsOn", "2027-07-31"},
            {"status", "active"}}),
      year("y-other", "active", "2026-09-01", "2027-06-30", "school-2"),
  });
  const ReadView view(records, {});
  const auto changes = planSchoolYearUpdate(view, kSchool, "y-1", " 2026 – 2027 ", "2026-09-07",
                                            "2027-06-30", kDirection);
  ASSERT_EQ(changes.size(), 1u);
  // The name is trimmed and stored keys stay in place. The edited start drops starts_on and is
  // appended as startsOn, while school_id is kept.
  EXPECT_EQ(changes[0].data.dump(),
            R"({"id":"y-1","school_id":"school-1","name":"2026 – 2027","endsOn":"2027-06-30",)"
            R"("status":"active","startsOn":"2026-09-07"})");

  // y-other belongs to school-2, so it counts as not found.
  EXPECT_EQ(outcome([&] {
              planSchoolYearUpdate(view, kSchool, "y-other", "A", "2026-09-01", "2027-06-30",
                                   kDirection);
            }),
            "Année scolaire introuvable.");
  // Only the first fault is thrown, the name, though the dates are reversed too.
  EXPECT_EQ(outcome([&] {
              planSchoolYearUpdate(view, kSchool, "y-1", "", "2026-09-01", "2026-01-01",
                                   kDirection);
            }),
            kYearName);
}

// A second "2027 – 2028", or a year on the dates of another, would stand twice in the year
// switcher: a new or edited year is refused when its name (accents, case, blanks and dashes
// aside) or its start and end are those of another live year of the school.
TEST(YearCoincidence, ANameOrDatesOfAnotherYearAreRefused) {
  auto named = [](const std::string& id, const std::string& name, const std::string& startsOn,
                  const std::string& endsOn, const std::string& school = kSchool,
                  bool deleted = false) {
    // Every year here is a draft, so only names and dates decide the outcome.
    return make("school_year", id,
                {{"id", id},
                 {"schoolId", school},
                 {"name", name},
                 {"startsOn", startsOn},
                 {"endsOn", endsOn},
                 {"status", "draft"}},
                1, school, deleted);
  };
  // y-a and y-b are live in kSchool, y-c is in school-2, and y-d is deleted.
  const ReadView view(
      RecordSet::from({named("y-a", "2026 – 2027", "2026-09-01", "2027-06-30"),
                       named("y-b", "2027-2028", "2027-09-01", "2028-06-30"),
                       named("y-c", "2028 – 2029", "2028-09-01", "2029-06-30", "school-2"),
                       named("y-d", "2029 – 2030", "2029-09-01", "2030-06-30", kSchool, true)}),
      {});
  // The message quotes the other year's stored name, not the name typed.
  const std::string nameTaken = "L’année scolaire « 2027-2028 » existe déjà.";
  const std::string datesTaken = "L’année scolaire « 2026 – 2027 » a déjà ces dates.";
  struct Case {
    const char* name;
    const char* startsOn;
    const char* endsOn;
    std::string created;  // the outcome of a new year
    std::string edited;   // the outcome of y-a edited so
  };
  // " 2027 — 2028 " with an em dash and blanks matches "2027-2028". y-a's own dates or name are
  // refused for a new year but accepted when y-a itself is edited, so a year is compared with the
  // others only. An empty name fails before any coincidence check, and school-2's and deleted
  // years never count.
  const std::vector<Case> cases = {
      {"2027 – 2028", "2028-09-01", "2029-06-30", nameTaken, nameTaken},
      {" 2027 — 2028 ", "2030-09-01", "2031-06-30", nameTaken, nameTaken},
      {"Année pilote", "2026-09-01", "2027-06-30", datesTaken, "planned"},
      {"Année pilote", "2027-09-01", "2028-06-30",
       "L’année scolaire « 2027-2028 » a déjà ces dates.",
       "L’année scolaire « 2027-2028 » a déjà ces dates."},
      {"2026 – 2027", "2026-09-01", "2027-06-30", "L’année scolaire « 2026 – 2027 » existe déjà.",
       "planned"},
      {"", "2026-09-01", "2027-06-30", kYearName, kYearName},
      {"2028 – 2029", "2028-09-01", "2029-06-30", "planned", "planned"},  // another school's
      {"2029 – 2030", "2029-09-01", "2030-06-30", "planned", "planned"},  // a deleted year
  };
  SeededRandomForTest random(3);
  for (const Case& c : cases) {
    // One period covering the whole year keeps period checks out of the way.
    const YearForm form{c.name, c.startsOn, c.endsOn, {{"Année", 1, c.startsOn, c.endsOn, ""}}};
    EXPECT_EQ(outcome([&] { planSchoolYearCreation(view, kSchool, form, kDirection, random); }),
              c.created)
        << "new year " << c.name << " " << c.startsOn;
    EXPECT_EQ(outcome([&] {
                planSchoolYearUpdate(view, kSchool, "y-a", c.name, c.startsOn, c.endsOn,
                                     kDirection);
              }),
              c.edited)
        << "y-a edited to " << c.name << " " << c.startsOn;
  }
}

TEST(YearPeriodSaving, SectionIdentityAndChecks) {
  // gp-form is a cohort at position 1, ahead of gp-prim (2) and gp-sec (3). p-1 stores its year
  // under the snake_case school_year_id.
  const RecordSet records = RecordSet::from({
      section("gp-form", {{"position", 1}, {"groupKind", "cohort"}}),
      section("gp-prim", {{"position", 2}}),
      section("gp-sec", {{"position", 3}}),
      year("y-1", "active", "2026-09-01", "2027-06-30"),
      make("period", "p-1",
           {{"id", "p-1"},
            {"schoolId", kSchool},
            {"school_year_id", "y-1"},
            {"gradingProfileId", "gp-sec"},
            {"classId", "c-1"},
            {"name", "Ancien nom"},
            {"position", 1},
            {"status", "open"}}),
  });
  const ReadView view(records, {});
  SeededRandomForTest random(11);

  PeriodForm form;
  form.yearId = "y-1";
  form.name = " Trimestre 4 ";
  form.position = 4;
  form.startsOn = "2027-04-01";
  form.endsOn = "2027-06-30";
  // A blank status is saved as draft, as the dump below shows.
  form.status = "";
  // A new period goes to the first section that has periods of its own.
  PlannedChanges created = planPeriodSave(view, kSchool, form, kDirection, random);
  // One change, whose id is the new id returned in created.id.
  ASSERT_EQ(created.changes.size(), 1u);
  EXPECT_EQ(created.changes[0].entityId, created.id);
  // gp-prim is chosen over gp-form, the cohort at position 1. The name is trimmed.
  EXPECT_EQ(created.changes[0].data.dump(),
            R"({"id":")" + created.id +
                R"(","schoolId":"school-1","schoolYearId":"y-1","gradingProfileId":"gp-prim",)"
                R"("name":"Trimestre 4","position":4,"startsOn":"2027-04-01",)"
                R"("endsOn":"2027-06-30","status":"draft"})");

  // An existing period keeps its section and class; the older spelling of a field goes.
  form.id = "p-1";
  form.status = "locked";
  const PlannedChanges edited = planPeriodSave(view, kSchool, form, kDirection, random);
  EXPECT_EQ(edited.id, "p-1");
  // gradingProfileId gp-sec and classId c-1 come from the stored period, though the form names no
  // section. schoolYearId, startsOn and endsOn are appended after the stored keys.
  EXPECT_EQ(edited.changes[0].data.dump(),
            R"({"id":"p-1","schoolId":"school-1","gradingProfileId":"gp-sec","classId":"c-1",)"
            R"("name":"Trimestre 4","position":4,"status":"locked","schoolYearId":"y-1",)"
            R"("startsOn":"2027-04-01","endsOn":"2027-06-30"})");

  // These run on the edit of p-1. Naming gp-form outright is accepted, so choosing a section is
  // only restricted when none is given.
  const struct {
    const char* label;
    std::function<void(PeriodForm&)> change;
    std::string expected;
  } refusals[] = {
      {"unknown year", [](PeriodForm& f) { f.yearId = "y-9"; }, "Année scolaire introuvable."},
      {"unknown section", [](PeriodForm& f) { f.gradingProfileId = "gp-9"; },
       "Section introuvable."},
      {"after the year", [](PeriodForm& f) { f.endsOn = "2027-07-01"; }, kOutside},
      {"position zero", [](PeriodForm& f) { f.position = 0; }, kPosition},
      {"chosen section", [](PeriodForm& f) { f.gradingProfileId = "gp-form"; }, "planned"},
  };
  for (const auto& c : refusals) {
    // A copy, so each refusal starts from the valid edit form.
    PeriodForm changed = form;
    c.change(changed);
    EXPECT_EQ(outcome([&] { planPeriodSave(view, kSchool, changed, kDirection, random); }),
              c.expected)
        << c.label;
  }
}

// ---------------------------------------------------------------------------------------
// Year status

// "id=status" for each year of the school, list order; then each period that changed.
std::string statuses(const RecordSet& records) {
  std::string text;
  // Years come in the list read's order, newest first.
  for (const SchoolYearRow& row : listRemoteSchoolYears(ReadView(records, {}), kSchool)) {
    text += row.id + "=" + row.status + " ";
  }
  // Periods follow the record set's order, whatever their year.
  for (const RecordPtr& p : records.ofType("period")) {
    text += std::string(p->entityId()) + "=" + dataText(*p, {"status"}) + " ";
  }
  return text;
}

TEST(YearStatus, ActivationLeavesOneActiveYearAndOpensFirstPeriods) {
  // Two years came back active from two posts; the new draft year has periods in two
  // sections, one of which already has its period open, and a cohort class set whose first
  // period is already closed.
  const RecordSet records = RecordSet::from({
      year("y-2025", "active", "2025-09-01", "2026-06-30"),
      year("y-2026", "active", "2026-09-01", "2027-06-30"),
      year("y-2027", "draft", "2027-09-01", "2028-06-30"),
      year("y-elsewhere", "active", "2027-09-01", "2028-06-30", "school-2"),
      period("p-prim-2", "y-2027", "gp-prim", 2, "draft"),
      period("p-prim-1", "y-2027", "gp-prim", 1, "draft"),
      period("p-sec-1", "y-2027", "gp-sec", 1, "draft"),
      period("p-sec-2", "y-2027", "gp-sec", 2, "open"),
      period("p-old", "y-2026", "gp-prim", 1, "open"),
  });
  // Activating y-2027 closes both other active years of the school but not y-elsewhere. In gp-prim
  // the position 1 period opens, while p-sec-1 stays draft because p-sec-2 is already open. p-old
  // in y-2026 stays open.
  const auto changes =
      planYearStatusChange(ReadView(records, {}), kSchool, "y-2027", "active", kDirection);
  EXPECT_EQ(statuses(applied(records, changes)),
            "y-2027=active y-2026=closed y-2025=closed p-prim-2=draft p-prim-1=open "
            "p-sec-1=draft p-sec-2=open p-old=open ");
  for (const RecordChange& change : changes) EXPECT_NE(change.entityId, "y-elsewhere");

  // Activating it again changes the year alone.
  const RecordSet active = applied(records, changes);
  // Nothing else needs changing now, since no other year is active and the first periods are open.
  EXPECT_EQ(
      planYearStatusChange(ReadView(active, {}), kSchool, "y-2027", "active", kDirection).size(),
      1u);
}

TEST(YearStatus, ClosingNeedsEveryPeriodLockedOrClosed) {
  // p-1 is closed. The case sets p-2 to decide whether closing may go on.
  const auto school = [](const char* secondStatus) {
    return RecordSet::from({
        year("y-1", "active", "2026-09-01", "2027-06-30"),
        period("p-1", "y-1", "gp-prim", 1, "closed"),
        period("p-2", "y-1", "gp-prim", 2, secondStatus),
    });
  };
  const struct {
    const char* secondStatus;
    const char* target;
    std::string expected;
  } cases[] = {
      {"open", "closed", std::string(kPeriodsStillOpen)},
      {"", "closed", std::string(kPeriodsStillOpen)},  // a blank status is a draft
      {"locked", "closed", "y-1=closed p-1=closed p-2=locked "},
      {"open", "draft", "y-1=draft p-1=closed p-2=open "},
      {"open", "archived", "Statut d’année scolaire invalide."},
  };
  for (const auto& c : cases) {
    const RecordSet records = school(c.secondStatus);
    std::string result;
    // Both the result and the refusal are turned into one string, so each case compares a single
    // value.
    try {
      result = statuses(applied(records, planYearStatusChange(ReadView(records, {}), kSchool, "y-1",
                                                              c.target, kDirection)));
    } catch (const UserError& error) {
      result = error.what();
    }
    EXPECT_EQ(result, c.expected) << c.secondStatus << " → " << c.target;
  }
  EXPECT_EQ(outcome([] {
              // An empty set means any id is unknown.
              planYearStatusChange(ReadView(RecordSet(), {}), kSchool, "y-9", "active", kDirection);
            }),
            "Année scolaire introuvable.");
}

// ---------------------------------------------------------------------------------------
// Permission

TEST(YearPermission, EveryChangeNeedsYearsWrite) {
  // A single draft year, so activation and the edit of y-1 can both succeed.
  const RecordSet records = RecordSet::from({year("y-1", "draft", "2026-09-01", "2027-06-30")});
  const ReadView view(records, {});
  SeededRandomForTest random(5);
  PeriodForm periodForm;
  periodForm.yearId = "y-1";
  periodForm.name = "P";
  periodForm.startsOn = "2026-09-01";
  periodForm.endsOn = "2026-12-20";
  // The fifth plan asks for an unknown year. Refusing it shows the permission is checked first.
  const std::function<void(const std::optional<ActivePostContext>&)> plans[] = {
      [&](const auto& post) {
        planSchoolYearCreation(view, kSchool, twoPeriodYear(), post, random);
      },
      [&](const auto& post) {
        planSchoolYearUpdate(view, kSchool, "y-1", "A", "2026-09-01", "2027-06-30", post);
      },
      [&](const auto& post) { planPeriodSave(view, kSchool, periodForm, post, random); },
      [&](const auto& post) { planYearStatusChange(view, kSchool, "y-1", "active", post); },
      // Refused before the year is looked up: a refusal tells nothing of the records.
      [&](const auto& post) { planYearStatusChange(view, kSchool, "y-9", "active", post); },
  };
  // The same message is expected for a missing years.write and for no post at all.
  const std::string refused(kDirectionAuthorizationMessage);
  for (size_t i = 0; i < std::size(plans); ++i) {
    // years.read alone is not enough for any plan.
    EXPECT_EQ(outcome([&] { plans[i](postWith({"years.read"})); }), refused) << i;
    EXPECT_EQ(outcome([&] { plans[i](std::nullopt); }), refused) << i;
  }
  // The fifth plan is left out here: with the permission granted it reaches the lookup of y-9 and
  // is refused.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(outcome([&] { plans[i](kDirection); }), "planned") << i;
}

// ---------------------------------------------------------------------------------------
// The screens' reads

RecordSet schoolWithTwoYears() {
  auto inYear = [](const std::string& type, const std::string& id, const std::string& yearId,
                   Json data = Json::object()) {
    // schoolYearId is set on the data given, so a case can add its own fields.
    data["schoolYearId"] = yearId;
    return make(type, id, std::move(data));
  };
  // y-new has version 0 and only a name. e-3 uses the snake_case key and e-gone is deleted. f-2
  // keeps its amount as text under a snake_case key, and f-3 is archived. The payments are posted,
  // without status, cancelled, pending, and one from y-2025.
  return RecordSet::from({
      year("y-2025", "closed", "2025-09-01", "2026-06-30"),
      year("y-2026", "active", "2026-09-01", "2027-06-30"),
      make("school_year", "y-new", {{"schoolId", kSchool}, {"name", "Brouillon"}}, 0),
      year("y-elsewhere", "active", "2027-09-01", "2028-06-30", "school-2"),
      section("gp-prim", {{"name", "Primaire"}}),
      inYear("student_enrollment", "e-1", "y-2026", {{"status", "active"}}),
      inYear("student_enrollment", "e-2", "y-2026", {{"status", "withdrawn"}}),
      make("student_enrollment", "e-3", {{"school_year_id", "y-2026"}}),
      inYear("student_enrollment", "e-old", "y-2025"),
      make("student_enrollment", "e-gone", {{"schoolYearId", "y-2026"}}, 1, kSchool, true),
      inYear("class", "c-1", "y-2026", {{"status", "archived"}}),
      inYear("course", "k-1", "y-2026"),
      inYear("course", "k-2", "y-2026"),
      inYear("student_fee_assignment", "f-1", "y-2026",
             {{"status", "active"}, {"assignedAmount", 90000}}),
      inYear("student_fee_assignment", "f-2", "y-2026",
             {{"status", "active"}, {"assigned_amount", "30000"}}),
      inYear("student_fee_assignment", "f-3", "y-2026",
             {{"status", "archived"}, {"assignedAmount", 50000}}),
      inYear("payment", "pay-1", "y-2026", {{"status", "posted"}, {"amount", 50000}}),
      inYear("payment", "pay-2", "y-2026", {{"amount", 25000}}),
      inYear("payment", "pay-3", "y-2026", {{"status", "cancelled"}, {"amount", 40000}}),
      inYear("payment", "pay-4", "y-2026", {{"status", "pending"}, {"amount", 7000}}),
      inYear("payment", "pay-old", "y-2025", {{"status", "posted"}, {"amount", 99000}}),
      make("period", "p-3",
           {{"schoolYearId", "y-2026"},
            {"gradingProfileId", "gp-prim"},
            {"name", "Trimestre 3"},
            {"position", 3},
            {"startsOn", "2027-04-01"},
            {"status", "open"}}),
      make("period", "p-x", {{"schoolYearId", "y-2026"}, {"name", "Sans position"}}),
      make("period", "p-2",
           {{"schoolYearId", "y-2026"},
            {"gradingProfileId", "gp-prim"},
            {"name", "Trimestre 2"},
            {"position", 2},
            {"startsOn", "2027-01-05"},
            {"endsOn", "2027-03-31"},
            {"status", "open"}}),
  });
}

TEST(YearReads, ListNewestFirstWithVolumes) {
  const auto rows = listRemoteSchoolYears(ReadView(schoolWithTwoYears(), {}), kSchool);
  std::string text;
  for (const SchoolYearRow& row : rows) {
    text += row.id + " " + row.status + " " + row.startsOn + " e" +
            std::to_string(row.studentCount) + " c" + std::to_string(row.classCount) + " k" +
            std::to_string(row.courseCount) + " p" + std::to_string(row.periodCount) + "\n";
  }
  // y-2026 counts e-1, e-2 (withdrawn counts) and e-3, but not the deleted e-gone. The archived
  // class counts too. y-new has no start, so it comes last.
  EXPECT_EQ(text,
            "y-2026 active 2026-09-01 e3 c1 k2 p3\n"
            "y-2025 closed 2025-09-01 e1 c0 k0 p0\n"
            "y-new draft  e0 c0 k0 p0\n");
  // The JSON uses snake_case keys, and a draft year reports can_activate true.
  EXPECT_EQ(toJson(rows.back()).dump(),
            R"({"id":"y-new","name":"Brouillon","starts_on":"","ends_on":"","status":"draft",)"
            R"("version":0,"student_count":0,"class_count":0,"course_count":0,)"
            R"("period_count":0,"status_label":"Brouillon","band":"PRÉPARATION",)"
            R"("can_activate":true})");
}

TEST(YearReads, YearPageFiguresAndPeriods) {
  const ReadView view(schoolWithTwoYears(), {});
  const std::optional<YearPage> page = getRemoteYearWorkspace(view, kSchool, "y-2026");
  ASSERT_TRUE(page);
  const Json json = toJson(*page);
  Json record = json["record"];
  // expected_amount 120000 is f-1 90000 plus f-2 "30000", with the archived f-3 left out.
  // paid_amount 75000 is pay-1 plus the status-less pay-2, leaving out cancelled and pending.
  // 75000 / 120000 = 62.5, shown as 63.
  EXPECT_EQ(record.dump(),
            R"({"id":"y-2026","name":"y-2026","starts_on":"2026-09-01","ends_on":"2027-06-30",)"
            R"("status":"active","version":1,"student_count":3,"class_count":1,)"
            R"("course_count":2,"period_count":3,"status_label":"Année active",)"
            R"("expected_amount":120000,"paid_amount":75000,"recovery_rate":63,)"
            R"("current_period_name":"Trimestre 2","can_edit":true,"can_edit_periods":true,)"
            R"("next_status":"closed"})");
  std::string periods;
  for (const Json& p : json["periods"]) {
    periods += p["id"].get<std::string>() + " #" + p["position"].dump() + " " +
               p["section_name"].dump() + " " + p["starts_on"].dump() + "→" + p["ends_on"].dump() +
               " " + p["status_label"].get<std::string>() + "\n";
  }
  // p-x has no stored position yet shows as #1 and first. Its missing section and dates give null,
  // and its missing status reads "À venir".
  EXPECT_EQ(periods,
            "p-x #1 null null→null À venir\n"
            "p-2 #2 \"Primaire\" \"2027-01-05\"→\"2027-03-31\" En cours\n"
            "p-3 #3 \"Primaire\" \"2027-04-01\"→null En cours\n");

  // Another school's year and an unknown id both give no page.
  EXPECT_FALSE(getRemoteYearWorkspace(view, kSchool, "y-elsewhere"));
  EXPECT_FALSE(getRemoteYearWorkspace(view, kSchool, "y-9"));
  // Nothing expected: the recovery is 0, whatever was paid.
  EXPECT_EQ(getRemoteYearWorkspace(view, kSchool, "y-2025")->recoveryRate, 0);
}

TEST(YearStatuses, EachStatusHasOneWordingWhereverItIsShown) {
  struct Case {
    const char* status;
    const char* list;
    const char* page;
    const char* band;
  };
  // "archived" has no wording of its own, so it reads "Archivée" in both places and falls in the
  // HISTORIQUE band like closed.
  for (const Case& c : std::vector<Case>{{"active", "En cours", "Année active", "ANNÉE ACTIVE"},
                                         {"draft", "Brouillon", "Brouillon", "PRÉPARATION"},
                                         {"closed", "Terminée", "Année clôturée", "HISTORIQUE"},
                                         {"archived", "Archivée", "Archivée", "HISTORIQUE"}}) {
    EXPECT_EQ(yearStatusLabel(c.status, YearStatusPlace::kList), c.list) << c.status;
    EXPECT_EQ(yearStatusLabel(c.status, YearStatusPlace::kPage), c.page) << c.status;
    EXPECT_EQ(yearBand(c.status), c.band) << c.status;
  }
  // The year page and the grading settings read a period's status through this one function.
  std::string periods;
  // "x" checks the fallback word for an unknown status.
  for (const char* status : {"draft", "planned", "scheduled", "open", "locked", "closed", "x"}) {
    periods += std::string(status) + "=" + std::string(periodStatusLabel(status)) + " ";
  }
  EXPECT_EQ(periods,
            "draft=À venir planned=À venir scheduled=À venir open=En cours locked=Verrouillée "
            "closed=Clôturée x=Indéterminé ");
}

}  // namespace years_test
}  // namespace vantrel
