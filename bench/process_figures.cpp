/*
 * Process measurements for the benches, taken from Linux /proc files and system calls: bytes
 * written so far, dropping files from the page cache, and the time and resident memory of opening
 * a school in a freshly started copy of this executable.
 */
#include "process_figures.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "store/offline_state_store.h"

namespace vantrel {

uint64_t processBytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    // The file is read as key and value pairs; 0 comes back when it cannot be read or has no wchar
    // line.
    if (key == "wchar:") return value;
  }
  return 0;
}

// fdatasync runs first because POSIX_FADV_DONTNEED drops only clean pages, so unsynced data would
// stay cached; files that fail to open are skipped.
void evictFromPageCache(const std::vector<std::filesystem::path>& files) {
  for (const auto& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

namespace {

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmRSS is given in kB: stod skips the spaces after the key and stops at "kB", and dividing by
    // 1024 gives MB.
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

}  // namespace

OpenFigures measureOpenInChild(const std::filesystem::path& folder, const std::string& accountId,
                               const std::string& schoolId) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  // The child reruns this executable with its stdout on the pipe, so its figures come from a fresh
  // process. A failed exec exits with 127 and prints nothing, as does a missing state, and the
  // sscanf check below then throws.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::execl("/proc/self/exe", "vantrel_bench", "--open-child", folder.c_str(), accountId.c_str(),
            schoolId.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string output;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  OpenFigures figures;
  if (std::sscanf(output.c_str(), "%lf %lf", &figures.seconds, &figures.residentMegabytes) != 2) {
    throw std::runtime_error("the open measurement failed: " + output);
  }
  return figures;
}

int runOpenChild(const char* folder, const char* accountId, const char* schoolId) {
  SystemClock clock;
  OfflineStateStore store(folder, clock);
  const auto start = std::chrono::steady_clock::now();
  const auto state = store.read(accountId, schoolId);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!state) return 1;
  std::printf("%.6f %.1f\n", seconds, residentMegabytes());
  return 0;
}

}  // namespace vantrel
