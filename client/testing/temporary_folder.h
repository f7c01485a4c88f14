#pragma once
// A folder of a test's own under the system's temporary folder, emptied when made and removed
// at the end; test executables only.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vantrel {

class TemporaryFolderForTest {
 public:
  // "/tmp/vantrel-<name>-<process id>".
  explicit TemporaryFolderForTest(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("vantrel-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolderForTest() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolderForTest(const TemporaryFolderForTest&) = delete;
  TemporaryFolderForTest& operator=(const TemporaryFolderForTest&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The names of what the folder holds, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vantrel
