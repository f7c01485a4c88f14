// Durability: a process writing a stream of changes is killed with SIGKILL at random
// points; each time, the store must open with exactly the state after some prefix of the
// writes — at least every write that had returned — never a torn one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "store/offline_state_store.h"
#include "store/store_crash_script.h"

namespace vantrel {
namespace {

Json comparable(const OfflineState& state) {
  Json json = toJson(state);
  json.erase("savedAt");
  return json;
}

// Starts the writer; returns its pid and the read end of its output.
std::pair<pid_t, int> startWriter(const std::filesystem::path& folder) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execl(VANTREL_CRASH_WRITER, VANTREL_CRASH_WRITER, folder.c_str(), nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

// The last step number the writer reported as written.
int64_t lastAcknowledged(int fd) {
  std::string output;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    output.append(buffer, static_cast<size_t>(got));
  int64_t last = 0;
  size_t end = output.rfind('\n');
  if (end == std::string::npos) return 0;
  size_t begin = output.rfind('\n', end - 1);
  begin = begin == std::string::npos ? 0 : begin + 1;
  last = std::stoll(output.substr(begin, end - begin));
  return last;
}

TEST(StoreCrash, KilledWriterLeavesAPrefixOfItsWrites) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("vantrel-crash-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::mt19937 random(20261215);
  SystemClock clock;
  int64_t previous = 0;
  for (int round = 0; round < 12; ++round) {
    auto [pid, output] = startWriter(folder);
    // Every other round waits for a first write, so that a slow start (a loaded machine, a
    // sanitizer build) still leaves kills in the middle of writes.
    std::string first;
    if (round % 2 == 1) {
      char c;
      while (read(output, &c, 1) == 1 && c != '\n') first += c;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 120));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const int64_t acknowledged =
        std::max<int64_t>(lastAcknowledged(output), first.empty() ? 0 : std::stoll(first));
    close(output);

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

}  // namespace
}  // namespace vantrel
