/*
 * Checks the field readers against one data object whose members cover snake_case spellings,
 * blanks, nulls, numbers written as text, hexadecimal, lists and a large float. It then checks the
 * Record overloads and the accent and case folding used for search.
 */
#include "records/accessors.h"

#include <gtest/gtest.h>

#include "records/search.h"

namespace vantrel {
namespace accessors_test {

TEST(Accessors, ReadFieldsWithTheSnakeCaseFallback) {
  const Json data = Json::parse(R"({
    "paid_on": "2026-01-05", "postedAt": "2026-01-06", "blank": "   ", "nothing": null,
    "amount": "15 000", "count": 12, "empty": "", "next": 7, "hex": "0x10", "flag": true,
    "list": ["a", "", 3, null, " b "], "school_year_id": " y1 ", "big": 1e21, "half": 2.5
  })");
  EXPECT_EQ(fieldText(data, {"paidOn", "postedAt"}), "2026-01-05");
  // "blank" trims to nothing and "nothing" is null, so both are passed over for "postedAt".
  EXPECT_EQ(fieldText(data, {"blank", "nothing", "postedAt"}), "2026-01-06");
  EXPECT_EQ(fieldText(data, {"schoolYearId"}), "y1");
  EXPECT_EQ(fieldText(data, {"missing"}), "");
  // A null Json is not an object, so the reader finds nothing.
  EXPECT_EQ(fieldText(Json(), {"paidOn"}), "");
  EXPECT_EQ(fieldText(data, {"count"}), "12");
  EXPECT_EQ(fieldText(data, {"half"}), "2.5");
  // 1e21 is not below the whole-number bound, so it takes the exponent form.
  EXPECT_EQ(fieldText(data, {"big"}), "1e+21");
  EXPECT_EQ(fieldText(data, {"flag"}), "true");

  // Each case reads `first`, then "next" (7).
  const std::vector<std::pair<const char*, double>> numbers = {
      {"count", 12},  {"empty", 0},  // "" converts to 0 and stops the search
      {"nothing", 0},                // so does null
      {"amount", 7},                 // "15 000" is not a number: the next key
      {"missing", 7}, {"hex", 16},  {"flag", 1}, {"half", 2.5},
  };
  // Each case lists its key first and "next" second, so a result of 7 means the first key was
  // passed over.
  for (const auto& [first, expected] : numbers) {
    EXPECT_EQ(fieldNumber(data, {first, "next"}), expected) << first;
  }
  EXPECT_EQ(fieldNumber(data, {"missing"}), 0);
  // "missing" is absent and "count" is not an array, so "list" is read: "" and null drop out, 3
  // becomes "3" and " b " is trimmed.
  EXPECT_EQ(fieldList(data, {"missing", "count", "list"}),
            (std::vector<std::string>{"a", "3", "b"}));
  EXPECT_TRUE(fieldList(data, {"count"}).empty());

  RecordFields fields;
  fields.data = data.dump();
  fields.clientUpdatedAt = "2026-01-07T00:00:00.000Z";
  Record record(fields);
  EXPECT_EQ(dataValue(record, {"paidOn"}), Json("2026-01-05"));
  EXPECT_EQ(dataValue(record, {"nothing"}), std::nullopt);
  EXPECT_EQ(dataText(record, {"blank", "count"}), "");  // a blank value is still the value
  EXPECT_EQ(dataText(record, {"count"}), "12");
  // The data holds no createdAt, so the record's clientUpdatedAt is used.
  EXPECT_EQ(recordCreatedAt(record), "2026-01-07T00:00:00.000Z");
  fields.data = R"({"created_at": "2025-09-01T00:00:00.000Z"})";
  EXPECT_EQ(recordCreatedAt(Record(fields)), "2025-09-01T00:00:00.000Z");
  fields.data = "not json";
  // Data that is not JSON reads as an empty object, so no value is found.
  EXPECT_EQ(dataValue(Record(fields), {"paidOn"}), std::nullopt);
}

TEST(Search, IgnoresAccentsAndCase) {
  EXPECT_EQ(foldForSearch("Élève ÇA Œuvre"), "eleve ca œuvre");
  EXPECT_EQ(foldForSearch("HOUNKPÈ Aïcha"), "hounkpe aicha");
  // Blank queries match. A query holding a word found in none of the three fields, such as "cm2"
  // or "b", does not.
  const std::vector<std::pair<const char*, bool>> queries = {
      {"", true},         {"   ", true},    {"eleve", true}, {"ÉLÈVE 6E", true},
      {"dossou  ", true}, {"cm2 a", false}, {"6e b", false}, {"e 6", true},
  };
  for (const auto& [query, expected] : queries) {
    EXPECT_EQ(matchesSearch({"Élève", "6e A", "Dossou"}, query), expected) << query;
  }
}

}  // namespace accessors_test
}  // namespace vantrel
