#include "desktop/external_browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vantrel::desktop {
namespace external_browser_test {

namespace fs = std::filesystem;

// Puts a folder first on PATH for the test, and restores PATH after.
class PathWithFolder {
 public:
  explicit PathWithFolder(const fs::path& folder, bool keepRest = true) {
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    const std::string value = keepRest ? folder.string() + ":" + saved_ : folder.string();
    setenv("PATH", value.c_str(), 1);
  }
  ~PathWithFolder() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

class ExternalBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantrel-browser-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A stand-in for xdg-open that writes its argument count and arguments, one a line, then
  // renames the file into place so that the test never reads it half written.
  void installFakeOpener() {
    const fs::path opener = folder_ / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$#\" \"$@\" > '"
                          << (folder_ / "argv.tmp").string() << "'\nmv '"
                          << (folder_ / "argv.tmp").string() << "' '" << (folder_ / "argv").string()
                          << "'\n";
    chmod(opener.c_str(), 0755);
  }

  std::string waitForArguments() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(folder_ / "argv") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream file(folder_ / "argv");
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }

  fs::path folder_;
};

TEST_F(ExternalBrowserTest, PassesTheLinkUnchangedAsOneArgument) {
  installFakeOpener();
  PathWithFolder path(folder_);
  // Characters a shell would act on stay in the one argument.
  const std::string url = "https://school.example/aide?a=1&b=2;touch x $(id) 'q' \"d\" `id`|more";
  ASSERT_EQ(openInDefaultBrowser(url), std::nullopt);
  EXPECT_EQ(waitForArguments(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(folder_ / "x"));
}

TEST_F(ExternalBrowserTest, ReportsTheSystemTextWhenNoOpenerExists) {
  PathWithFolder path(folder_, /*keepRest=*/false);
  EXPECT_EQ(openInDefaultBrowser("https://school.example/"),
            std::make_error_code(std::errc::no_such_file_or_directory).message());
}

}  // namespace external_browser_test
}  // namespace vantrel::desktop
