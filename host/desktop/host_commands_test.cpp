/*
 * Tests the host command rules against real files, each test in a fresh temporary folder that
 * TempFolder creates and removes whole. Table-driven cases cover address validity, the order of
 * markHostedReady's refusals, exact marker contents, concurrent writers, system error texts and
 * the external-link rule. readFile and writeFile work on whole files in binary mode, so contents
 * are compared byte for byte.
 */
#include "desktop/host_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace vantrel::desktop {
namespace host_commands_test {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder, hence the
    // mutable string passed as data().
    std::string pattern = (fs::temp_directory_path() / "vantrel-host-commands-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // remove_all deletes the folder together with anything the test left in it.
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  // The temporary stream truncates the file and closes at the end of the statement, so the file is
  // complete before the next line reads it.
  std::ofstream(path, std::ios::binary) << content;
}

TEST(HostedAddress, ValidOnlyOnHttpsOrLoopbackHttp) {
  struct Case {
    const char* address;
    bool valid;
  };
  const Case cases[] = {
      {"https://school.example/app/", true},
      {"HTTPS://school.example", true},
      {"http://localhost:5173/app/", true},
      {"http://LOCALHOST/", true},
      {"http://127.0.0.1:8080/", true},
      {"http://[::1]:8080/app/", true},
      {"http://[0::1]/", true},
      {"http://school.example/app/", false},
      {"http://127.0.0.2/", false},
      {"http://localhost.school.example/", false},
      {"http://[::2]/", false},
      {"ftp://localhost/", false},
      {"", false},
      {"not an address", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(isValidHostedAddress(c.address), c.valid);
  }
  EXPECT_EQ(hostedOrigin("http://[::1]:8080/app/"), "http://[::1]:8080");
  // A plain http address fails validation, so hostedOrigin gives "" rather than its origin.
  EXPECT_EQ(hostedOrigin("http://school.example/app/"), "");
}

TEST(MarkHostedReady, RefusesInTheOrderOfItsChecks) {
  TempFolder data;
  const std::string hosted = "https://school.example/app/";
  struct Case {
    const char* hostedAddress;
    const char* pageUrl;
    const char* error;
  };
  const Case cases[] = {
      {"", "https://school.example/app/", kHostedNotConfigured},
      {"http://school.example/app/", "http://school.example/app/", kHostedNotConfigured},
      {"https://school.example/app/", "not an address", kUnexpectedHostedOrigin},
      {"https://school.example/app/", "https://evil.example/app/", kUnexpectedHostedOrigin},
      {"https://school.example/app/", "http://school.example/app/", kUnexpectedHostedOrigin},
      {"https://school.example/app/", "https://school.example:8443/app/", kUnexpectedHostedOrigin},
      // Same origin, outside the hosted path.
      {"https://school.example/app/", "https://school.example/other/", kUnexpectedHostedOrigin},
      {"https://school.example/app/", "https://school.example/ap", kUnexpectedHostedOrigin},
      {"https://school.example/app/", "https://school.example/app/../admin/",
       kUnexpectedHostedOrigin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hostedAddress) + " / " + c.pageUrl);
    EXPECT_EQ(markHostedReady(c.hostedAddress, c.pageUrl, data.path()), c.error);
  }
  // The data folder is checked last, so a valid address and page are needed to reach this refusal;
  // no refusal above has written a marker.
  EXPECT_EQ(markHostedReady(hosted, "https://school.example/app/", ""), kDataFolderUnavailable);
  EXPECT_FALSE(fs::exists(data.path() / kHostedMarkerFileName));
}

TEST(MarkHostedReady, WritesTheAddressAsConfiguredAndMatchesIt) {
  TempFolder temp;
  // Two missing levels check that the data folder is created together with its parents.
  const fs::path data = temp.path() / "missing" / "parents";
  // Spelled differently from its serialisation: the marker keeps the configured spelling.
  const std::string hosted = "HTTP://[::1]:8080/app/";
  // The second page adds a query and fragment and still lies under the hosted prefix.
  for (const char* page : {"http://[::1]:8080/app/", "http://[::1]:8080/app/classes?x=1#y"}) {
    SCOPED_TRACE(page);
    ASSERT_EQ(markHostedReady(hosted, page, data), std::nullopt);
    EXPECT_EQ(readFile(data / kHostedMarkerFileName), hosted);
    EXPECT_TRUE(hostedMarkerMatches(hosted, data));
  }
  // Only the marker is left: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);

  // A longer older content is replaced whole.
  writeFile(data / kHostedMarkerFileName, hosted + "old/and/longer");
  ASSERT_EQ(markHostedReady(hosted, "http://[::1]:8080/app/", data), std::nullopt);
  EXPECT_EQ(readFile(data / kHostedMarkerFileName), hosted);
}

TEST(MarkHostedReady, ConcurrentCallsLeaveOneWholeMarker) {
  TempFolder data;
  const std::string hosted = "https://school.example/app/";
  // Eight threads writing twenty times each share one pid, so only the shared counter keeps their
  // temporary names apart; one whole marker and no other entry must remain.
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 20; ++j)
        EXPECT_EQ(markHostedReady(hosted, hosted, data.path()), std::nullopt);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(readFile(data.path() / kHostedMarkerFileName), hosted);
  EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), fs::directory_iterator()), 1);
}

TEST(MarkHostedReady, ReturnsTheSystemTextWhenTheFolderCannotBeWritten) {
  TempFolder temp;
  const std::string hosted = "https://school.example/app/";
  // A file where the folder should be.
  writeFile(temp.path() / "file", "x");
  // A file stands where the folder should be, so create_directories fails and its message is
  // returned unchanged.
  EXPECT_EQ(markHostedReady(hosted, hosted, temp.path() / "file"),
            std::make_error_code(std::errc::not_a_directory).message());
  // chmod 0500 leaves the folder readable and searchable but not writable, so creating the
  // temporary inside it fails with permission denied.
  if (geteuid() != 0) {  // root writes anywhere
    const fs::path readOnly = temp.path() / "read-only";
    fs::create_directory(readOnly);
    chmod(readOnly.c_str(), 0500);
    EXPECT_EQ(markHostedReady(hosted, hosted, readOnly),
              std::make_error_code(std::errc::permission_denied).message());
  }
}

TEST(HostedMarker, MatchesOnlyTheExactAddress) {
  TempFolder data;
  const std::string hosted = "https://school.example/app/";
  const fs::path marker = data.path() / kHostedMarkerFileName;
  EXPECT_FALSE(hostedMarkerMatches(hosted, data.path())) << "no marker";

  struct Case {
    std::string content;
    bool matches;
  };
  // The comparison is byte for byte against the configured string, not its parsed form, so a
  // missing slash, one changed letter, a trailing newline, an upper-case scheme or an empty file
  // all fail.
  const Case cases[] = {
      {hosted, true},
      {"https://school.example/app", false},
      {"https://school.example/apq/", false},
      {hosted + "\n", false},
      {"HTTPS://school.example/app/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    writeFile(marker, c.content);
    EXPECT_EQ(hostedMarkerMatches(hosted, data.path()), c.matches);
  }

  // A marker for an address that is no longer valid opens nothing.
  writeFile(marker, "http://school.example/app/");
  // The marker holds exactly this address, but the address itself fails validation, so the marker
  // is not even read.
  EXPECT_FALSE(hostedMarkerMatches("http://school.example/app/", data.path()));
  // A folder in place of the marker is unreadable.
  fs::remove(marker);
  // A folder now stands where the marker file should be.
  fs::create_directory(marker);
  EXPECT_FALSE(hostedMarkerMatches(hosted, data.path()));
}

TEST(OpenExternalUrl, OnlyLowerCaseHttpsLinksPass) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://school.example/help?a=1&b=2", true},
      {"https://", true},
      {"HTTPS://school.example/", false},
      {"Https://school.example/", false},
      {"http://school.example/", false},
      {" https://school.example/", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto refusal = openExternalUrlRefusal(c.url);
    if (c.allowed)
      EXPECT_EQ(refusal, std::nullopt);
    else
      EXPECT_EQ(refusal, kOnlyHttpsLinks);
  }
}

}  // namespace host_commands_test
}  // namespace vantrel::desktop
