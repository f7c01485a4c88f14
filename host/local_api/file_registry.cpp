/*
 * Gives each registered file a random hexadecimal identifier and keeps the files in a map guarded
 * by one mutex.
 */
#include "local_api/file_registry.h"

#include <cstdint>

#include "support/crypto.h"

namespace vantrel {

std::string FileRegistry::registerFile(std::filesystem::path path, std::string downloadName,
                                       std::string contentType) {
  uint8_t bytes[16];
  std::lock_guard lock(mutex_);
  std::string id;
  // Redraws while the identifier is already taken, so each identifier names one file. The lock is
  // held across the draws, so two callers cannot take the same one.
  do {
    random_.fill(bytes, sizeof bytes);
    id = hexEncode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
  } while (files_.count(id) != 0);
  files_.emplace(id,
                 RegisteredFile{std::move(path), std::move(downloadName), std::move(contentType)});
  return id;
}

std::optional<RegisteredFile> FileRegistry::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(id);
  if (found == files_.end()) return std::nullopt;
  // Returns a copy, so the caller holds nothing inside the map once the lock is released.
  return found->second;
}

}  // namespace vantrel
