#include "support/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace json_parse_test {

std::string nested(int levels, char open = '[', char close = ']') {
  return std::string(size_t(levels), open) + std::string(size_t(levels), close);
}

TEST(BoundedJson, NestingUpToTheLimitIsReadAndDeeperIsRefusedWithoutACrash) {
  struct Case {
    std::string text;
    bool accepted;
  };
  std::string deepObject;
  for (int i = 0; i < 65; ++i) deepObject += "{\"a\":";
  deepObject += "1" + std::string(65, '}');
  const Case cases[] = {
      {nested(kMaxJsonDepth), true},
      {nested(kMaxJsonDepth + 1), false},
      {deepObject, false},
      // Brackets inside strings, escaped quotes included, are text, not nesting.
      {"{\"a\":\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"}", true},
      {"[\"\\\\\"," + nested(kMaxJsonDepth - 1) + "]", true},
      // What would overflow the stack when written back: refused, never built.
      {nested(100000), false},
      {std::string(4 << 20, '['), false},
      // Ill-formed text stays refused whatever its depth.
      {"{\"a\":", false},
      {"[1,]", false},
      {"", false},
  };
  for (const auto& [text, accepted] : cases) {
    const Json parsed = parseJsonWithin(text);
    EXPECT_EQ(!parsed.is_discarded(), accepted) << text.substr(0, 80);
    if (accepted) EXPECT_EQ(Json::parse(parsed.dump()), parsed);
  }
  EXPECT_TRUE(parseJsonWithin(nested(10), 10).is_array());
  EXPECT_TRUE(parseJsonWithin(nested(11), 10).is_discarded());
}

}  // namespace json_parse_test
}  // namespace vantrel
