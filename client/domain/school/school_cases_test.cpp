// The school set-up rules checked against the cases of school/cases/: each JSON file states an
// input and what must come out, so that a case is added without writing code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "records/record_set.h"
#include "school/school_configuration.h"
#include "school/school_creation.h"
#include "school/year_calendar.h"

namespace vantrel {
namespace school_cases_test {

namespace fs = std::filesystem;

// The directory of the JSON cases, taken from the VANTREL_SCHOOL_CASES macro. Every test below
// reads its files from here.
const fs::path kCases = VANTREL_SCHOOL_CASES;

Json readCase(const fs::path& file) {
  std::ifstream stream(file);
  return Json::parse(stream);
}

// Every expected field of `expected` has the same value in `actual`.
void expectFields(const Json& actual, const Json& expected, const std::string& where) {
  // A key missing from `actual` compares as a null Json, so an expected null matches an absent
  // field. Keys of `actual` that `expected` does not list are not checked.
  for (const auto& [key, value] : expected.items()) {
    EXPECT_EQ(actual.value(key, Json()), value) << where << ": " << key;
  }
}

TEST(SchoolCases, YearDatesFromTheirLabels) {
  for (const Json& test : readCase(kCases / "year_labels.json")) {
    // Each case gives a label and the current year. The computed range must match the expected
    // start and end dates exactly.
    const DateRange dates = yearDatesFromLabel(test["label"], test["currentYear"]);
    EXPECT_EQ(dates.startsOn, test["startsOn"]) << test["label"];
    EXPECT_EQ(dates.endsOn, test["endsOn"]) << test["label"];
  }
}

TEST(SchoolCases, AYearSplitIntoPeriods) {
  for (const Json& test : readCase(kCases / "period_splits.json")) {
    Json periods = Json::array();
    for (const DateRange& period :
         splitIntoPeriods(test["startsOn"], test["endsOn"], test["count"])) {
      // Each period becomes a two-element [start, end] array, so the whole list is compared
      // against the case's periods in one assertion.
      periods.push_back({period.startsOn, period.endsOn});
    }
    EXPECT_EQ(periods, test["periods"]) << test.dump();
  }
}

TEST(SchoolCases, TheSchoolsKindAndSectorFromItsSections) {
  // With no stored school, the planned school record is built from the form and the sections
  // alone.
  const RecordSet none;
  // The post holds settings.write, which planSchoolConfiguration checks before anything else.
  const ActivePostContext direction{.schoolId = "school-1",
                                    .postId = "p-dir",
                                    .roleKey = "direction",
                                    .permissions = {"settings.write"}};
  for (const Json& test : readCase(kCases / "section_kinds.json")) {
    std::vector<Json> sections;
    for (const Json& section : test["sections"]) {
      Json row = section;
      // Each section gets a name of at least two characters so that it passes the name check. Only
      // the case's own types and sector then decide the outcome.
      row["name"] = "Section";
      sections.push_back(row);
    }
    SeededRandomForTest random(1);
    const auto batch = planSchoolConfiguration(
        ReadView(none, {}), "school-1", Json{{"name", "École"}}, sections, direction, random);
    // The school record is the batch's first change. Its kind and educationSector are derived from
    // the sections.
    EXPECT_EQ(batch.front().data["kind"], test["kind"]) << test.dump();
    EXPECT_EQ(batch.front().data["educationSector"], test["sector"]) << test.dump();
  }
}

TEST(SchoolCases, TheFoundingBatchOfAnOnboardingInput) {
  int cases = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases)) {
    // rfind at position 0 is a prefix test: only files named "founding_…" are founding cases.
    if (entry.path().filename().string().rfind("founding_", 0) != 0) continue;
    ++cases;
    const std::string name = entry.path().filename().string();
    const Json test = readCase(entry.path());
    const Json& in = test["input"];
    OnboardingInput input{.schoolName = in["schoolName"],
                          .schoolTypes = in["schoolTypes"].get<std::vector<std::string>>(),
                          .year = in["year"],
                          .city = in["city"],
                          .country = in["country"],
                          .directionPin = in["directionPin"],
                          .directionPinConfirmation = in["directionPin"]};
    SeededRandomForTest random(11);
    const std::vector<RecordChange> batch =
        planFoundingBatch("school-1", input, test["currentYear"], random);

    Json types = Json::array();
    for (const RecordChange& change : batch) types.push_back(change.entityType);
    EXPECT_EQ(types, test["types"]) << name;
    // When the sequence of entity types differs, the positional checks below would read the wrong
    // changes or run past the end. The case therefore stops after that one failure.
    if (types != test["types"]) continue;
    // The expected layout is the school first, the year second, the post last, and the sections'
    // changes in between.
    expectFields(batch[0].data, test["school"], name + " school");
    expectFields(batch[1].data, test["year"], name + " year");
    expectFields(batch.back().data, test["post"], name + " post");

    // Each section: its profile, then its periods, then its evaluation types.
    size_t at = 2;
    // `at` starts at 2, just after the school and the year, and walks through each section's
    // changes in order.
    for (const Json& section : test["sections"]) {
      const RecordChange& profile = batch[at++];
      EXPECT_EQ(profile.data["profileKey"], section["profileKey"]) << name;
      EXPECT_EQ(profile.data["position"], section["position"]) << name;
      for (const Json& period : section["periods"]) {
        const Json& data = batch[at++].data;
        EXPECT_EQ(Json::array({data["name"], data["status"], data["startsOn"], data["endsOn"]}),
                  period)
            << name;
        // Each period must point at its own section's profile and at the year created in the same
        // batch.
        EXPECT_EQ(data["gradingProfileId"], profile.entityId) << name;
        EXPECT_EQ(data["schoolYearId"], batch[1].entityId) << name;
      }
      for (const Json& type : section["evaluationTypes"]) {
        const Json& data = batch[at++].data;
        EXPECT_EQ(Json::array({data["code"], data["defaultWeight"]}), type) << name;
      }
    }
  }
  // A wrongly named or empty directory would otherwise pass with zero founding cases checked.
  EXPECT_GT(cases, 0) << "no founding case in " << kCases;
}

}  // namespace school_cases_test
}  // namespace vantrel
