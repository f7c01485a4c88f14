#include "records/data_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace data_members_test {

Record recordWithData(const std::string& data) {
  RecordFields fields;
  fields.entityType = "student";
  fields.entityId = "s-1";
  fields.data = data;
  return Record(fields);
}

// Every member but the photo, read from texts of each shape: the members read must be those a
// full parse gives, in the same order.
TEST(DataMembersTest, ReadsTheKeptMembersAsAFullParseDoes) {
  const auto withoutPhoto = [](std::string_view key) { return key != "photoDataUrl"; };
  struct Case {
    std::string data;
    std::string expected;  // the kept members, compact
  };
  const std::vector<Case> cases = {
      {R"({"lastName":"HOUNKPÈ","photoDataUrl":"data:image/jpeg;base64,/9j/4AAQ","age":9})",
       R"({"lastName":"HOUNKPÈ","age":9})"},
      // Escapes inside the member stepped over, and inside those read.
      {R"({"photoDataUrl":"a\"}\\","note":"dit \"oui\"\n","x":null})",
       R"({"note":"dit \"oui\"\n","x":null})"},
      // Nested values, numbers, literals; blanks between tokens.
      {R"( { "g" : {"a":[1,{"b":"]}"}]} , "photoDataUrl" : "x" , "n" : -1.5e3, "t": true } )",
       R"({"g":{"a":[1,{"b":"]}"}]},"n":-1500.0,"t":true})"},
      // A key written with an escape is compared as its text.
      {R"({"photo\u0044ataUrl":"x","\u00e9":"é"})", R"({"é":"é"})"},
      // A key given twice: its first place, its last value.
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      // Not an object, or not JSON at all: {} as parsedData gives.
      {R"(["a"])", "{}"},
      {R"({"a":1,)", "{}"},
      {R"({"a":"unterminated)", "{}"},
      {"", "{}"},
      {"{}", "{}"},
  };
  for (const Case& test : cases) {
    const Json kept = parsedDataMembers(recordWithData(test.data), withoutPhoto);
    EXPECT_EQ(kept.dump(), test.expected) << test.data;
    Json parsed = recordWithData(test.data).parsedData();
    parsed.erase("photoDataUrl");
    EXPECT_EQ(kept, parsed) << test.data;
  }
}

}  // namespace data_members_test
}  // namespace vantrel
