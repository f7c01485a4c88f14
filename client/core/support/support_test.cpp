#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/clock.h"
#include "support/random.h"

namespace vantrel {
namespace support_test {

// Checks the support helpers against fixed values: ISO timestamps in UTC with milliseconds,
// including a leap day and one millisecond before the epoch; and UUIDs that match the version-4
// shape, differ across 200 system draws, and repeat for equal seeds.
TEST(Timestamps, UtcIsoWithMillisecondsAndZ) {
  const std::vector<std::pair<int64_t, const char*>> cases = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1767225600000, "2026-01-01T00:00:00.000Z"},
      {1772323199999, "2026-02-28T23:59:59.999Z"},
      {1709164800123, "2024-02-29T00:00:00.123Z"},  // leap day
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& [millis, expected] : cases) {
    EXPECT_EQ(formatIsoTimestamp(millis), expected) << millis;
  }
}

TEST(Uuids, AreVersionFourAndRepeatableWithASeededSource) {
  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  SystemRandom system;
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = newUuid(system);
    EXPECT_TRUE(std::regex_match(id, v4)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
  SeededRandomForTest a(7), b(7);
  // Two sources seeded alike yield the same bytes, so their first UUIDs are equal; the next call
  // on `a` checks that a seeded UUID keeps the shape.
  EXPECT_EQ(newUuid(a), newUuid(b));
  EXPECT_TRUE(std::regex_match(newUuid(a), v4));
}

}  // namespace support_test
}  // namespace vantrel
