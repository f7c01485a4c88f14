/*
 * Implements the desktop command rules on top of parseWebAddress. isValidHostedAddress gates
 * markHostedReady, hostedMarkerMatches and hostedOrigin. markHostedReady then requires the page to
 * share the hosted origin and lie under the hosted serialisation, creates the data folder, and
 * writes the configured address through replaceFileAtomically. hostedMarkerMatches later reads
 * that file and compares it byte for byte with the address. The marker file name is the only state
 * shared between the two calls.
 */
#include "desktop/host_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "desktop/web_address.h"

namespace vantrel::desktop {
namespace {

// Turns an errno value into the platform's message text, the form in which file-system failures
// reach callers of markHostedReady.
std::string systemError(int error) {
  return std::system_category().message(error);
}

// Writes `content` to `path` through a temporary file of the same folder, flushed to disk
// before it takes the final name, so that the marker is never seen half written. Returns
// nullopt or the system's error text.
std::optional<std::string> replaceFileAtomically(const std::filesystem::path& path,
                                                 const std::string& content) {
  // Shared by all calls and threads: writers in one process share the pid, so only this counter
  // keeps their temporary names apart, e.g. ".hosted-web-ready.1234.7.tmp".
  static std::atomic<unsigned> counter = 0;
  const auto temporary =
      path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) + "." +
                            std::to_string(counter++) + ".tmp");
  // O_EXCL makes open fail rather than reuse an existing file, and 0600 limits the temporary, and
  // so the renamed marker, to its owner.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return systemError(errno);
  // Once the temporary exists, each failure closes and removes it, so no stray temporary stays
  // beside the marker.
  auto fail = [&](int error) -> std::optional<std::string> {
    ::close(fd);
    ::unlink(temporary.c_str());
    return systemError(error);
  };
  size_t written = 0;
  while (written < content.size()) {
    // write may store fewer bytes than asked, so the loop resumes at `written`, and an interrupted
    // call is retried rather than reported.
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<size_t>(n);
  }
  // Flushing before the rename keeps the final name from pointing at content that never reached
  // the disk.
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    // errno is saved first because unlink may overwrite it.
    const int error = errno;
    ::unlink(temporary.c_str());
    return systemError(error);
  }
  // rename replaces the target in one step on one file system, which is why the temporary sits in
  // the same folder: a reader opens either the old marker or the new one.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return systemError(error);
  }
  // The new name itself must survive a power cut: flush the folder's entry too.
  if (const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return std::nullopt;
}

}  // namespace

bool isValidHostedAddress(std::string_view text) {
  const auto address = parseWebAddress(text);
  if (!address) return false;
  if (address->scheme == "https") return true;
  return address->host == "localhost" || address->host == "127.0.0.1" || address->host == "[::1]" ||
         address->host == "::1";
}

std::string hostedOrigin(std::string_view hostedAddress) {
  // Validation first guarantees the second parse below is not empty when dereferenced.
  if (!isValidHostedAddress(hostedAddress)) return "";
  return parseWebAddress(hostedAddress)->origin();
}

std::optional<std::string> markHostedReady(const std::string& hostedAddress,
                                           const std::string& pageUrl,
                                           const std::filesystem::path& dataFolder) {
  if (!isValidHostedAddress(hostedAddress)) return kHostedNotConfigured;
  const auto hosted = parseWebAddress(hostedAddress);
  const auto page = parseWebAddress(pageUrl);
  if (!hosted || !page || page->origin() != hosted->origin() ||
      !page->serialize().starts_with(hosted->serialize()))
    return kUnexpectedHostedOrigin;
  if (dataFolder.empty()) return kDataFolderUnavailable;

  std::error_code error;
  // create_directories succeeds when the folder already exists and fails with the system's text
  // when, for example, a file stands at that path.
  std::filesystem::create_directories(dataFolder, error);
  if (error) return error.message();
  // The configured spelling is written, not the serialised one, because hostedMarkerMatches
  // compares against the configured string.
  return replaceFileAtomically(dataFolder / kHostedMarkerFileName, hostedAddress);
}

bool hostedMarkerMatches(const std::string& hostedAddress,
                         const std::filesystem::path& dataFolder) {
  if (!isValidHostedAddress(hostedAddress) || dataFolder.empty()) return false;
  std::ifstream marker(dataFolder / kHostedMarkerFileName, std::ios::binary);
  if (!marker) return false;
  // One byte more than the address is enough to tell a longer content apart.
  std::string content(hostedAddress.size() + 1, '\0');
  // Reading past end of file sets failbit but not badbit, so a short marker is not an error. With
  // a 27-character address, 28 bytes are asked for; a marker holding the address plus "\n" yields
  // 28 and fails the comparison.
  marker.read(content.data(), static_cast<std::streamsize>(content.size()));
  if (marker.bad()) return false;
  content.resize(static_cast<size_t>(marker.gcount()));
  return content == hostedAddress;
}

std::optional<std::string> openExternalUrlRefusal(std::string_view url) {
  if (url.starts_with("https://")) return std::nullopt;
  return kOnlyHttpsLinks;
}

}  // namespace vantrel::desktop
