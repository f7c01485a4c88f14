#pragma once
// Measurements that need the operating system: bytes a process wrote, pages evicted from
// the cache for cold reads, and opening the school in a fresh process to read its time and
// resident memory.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vantrel {

// Bytes this process has written through system calls so far (/proc/self/io, wchar).
uint64_t processBytesWritten();

// Syncs the files and asks the kernel to drop their cached pages, so the next read is cold.
void evictFromPageCache(const std::vector<std::filesystem::path>& files);

struct OpenFigures {
  double seconds = 0;            // reading the state into memory
  double residentMegabytes = 0;  // resident memory of the process with the school open
};

// Runs this program as `--open-child FOLDER ACCOUNT SCHOOL` and reads its figures.
OpenFigures measureOpenInChild(const std::filesystem::path& folder, const std::string& accountId,
                               const std::string& schoolId);

// The child's side: opens the school, prints "<seconds> <resident MB>".
int runOpenChild(const char* folder, const char* accountId, const char* schoolId);

}  // namespace vantrel
