// Durability: a process writing a stream of changes is killed with SIGKILL at random
// points; each time, the store must open with exactly the state after some prefix of the
// writes — at least every write that had returned — never a torn one.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "store/offline_state_store.h"
#include "store/store_crash_script.h"
#include "support/child_process_for_test.h"

namespace vantrel {
namespace store_crash_test {

Json comparable(const OfflineState& state) {
  Json json = toJson(state);
  json.erase("savedAt");
  return json;
}

TEST(StoreCrash, KilledWriterLeavesAPrefixOfItsWrites) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("vantrel-crash-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::mt19937 random(20261215);
  SystemClock clock;
  int64_t previous = 0;
  for (int round = 0; round < 12; ++round) {
    ChildProcessForTest writer(VANTREL_CRASH_WRITER, {folder.string()});
    // Every other round waits for a first write, so that a slow start (a loaded machine, a
    // sanitizer build) still leaves kills in the middle of writes.
    std::vector<std::string> reported;
    if (round % 2 == 1) {
      if (auto first = writer.readLine()) reported.push_back(*first);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 120));
    writer.kill();
    for (auto& line : writer.remainingLines()) reported.push_back(std::move(line));
    // The last step the writer reported as written.
    const int64_t acknowledged = reported.empty() ? 0 : std::stoll(reported.back());

    OfflineStateStore store(folder, clock);
    const auto stored = store.read("account-1", "school-1");
    ASSERT_TRUE(stored || acknowledged == 0) << "round " << round;
    if (!stored) continue;
    const int64_t steps = stored->cursor;
    SCOPED_TRACE("round " + std::to_string(round) + ", steps " + std::to_string(steps));
    EXPECT_GE(steps, acknowledged) << "a write that had returned was lost";
    EXPECT_GE(steps, previous);
    OfflineState expected = newOfflineState("account-1", "school-1", {}, clock);
    for (int64_t i = 1; i <= steps; ++i) crash_script::applyStep(expected, i);
    EXPECT_EQ(comparable(*stored).dump(), comparable(expected).dump());
    previous = steps;
  }
  EXPECT_GT(previous, 0) << "the writer never got to write";
  std::filesystem::remove_all(folder);
}

}  // namespace store_crash_test
}  // namespace vantrel
