#include "store/data_folder.h"

#include <openssl/sha.h>

#include <cstdlib>
#include <system_error>

#include "store/sqlite.h"

namespace vantrel {

std::filesystem::path defaultDataFolder() {
#ifdef _WIN32
  // The roaming application data, which follows the user between the school's machines.
  const char* appData = std::getenv("APPDATA");
  if (appData && *appData) return std::filesystem::path(appData) / kApplicationIdentifier;
#endif
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::filesystem::path(xdg) / kApplicationIdentifier;
  const char* home = std::getenv("HOME");
  const std::filesystem::path base = home && *home ? home : ".";
  return base / ".local" / "share" / kApplicationIdentifier;
}

void ensureDataFolder(const std::filesystem::path& folder) {
  std::error_code error;
  const bool created = std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    throw UserError(sqlite::kUnavailable, "storage_unavailable");
  }
  // The folder holds the session's tokens and the school's records: only its owner may read
  // it. A folder the user named and made beforehand keeps the permissions they gave it.
  if (created) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
}

std::string accountFileStem(const std::string& accountId) {
  const bool safe = !accountId.empty() && accountId.size() <= 64 &&
                    accountId.find_first_not_of(
                        "abcdefghijklmnopqrstuvwxyz"
                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
  if (safe) return "account-" + accountId;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(accountId.data()), accountId.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string stem = "account-h";
  for (int i = 0; i < 20; ++i) {
    stem += kHex[digest[i] >> 4];
    stem += kHex[digest[i] & 0x0f];
  }
  return stem;
}

}  // namespace vantrel
