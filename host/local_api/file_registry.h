#pragma once
// The files the core built for the user (exports, receipts), offered to the page for download
// at GET /local/files/<id>. A file is read from disk when it is requested; it stays offered
// until the program ends.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "support/random.h"

namespace vantrel {

struct RegisteredFile {
  std::filesystem::path path;
  std::string downloadName;  // the name the browser saves it under ("Reçu 0042.pdf")
  std::string contentType;   // "application/pdf", …
};

// Thread-safe.
class FileRegistry {
 public:
  // `random` draws the identifiers and must outlive the registry.
  explicit FileRegistry(RandomSource& random) : random_(random) {}

  // Returns the file's identifier: 32 random hexadecimal digits, so that one download's address
  // tells nothing about another's.
  std::string registerFile(std::filesystem::path path, std::string downloadName,
                           std::string contentType);
  std::optional<RegisteredFile> find(const std::string& id) const;

 private:
  RandomSource& random_;
  mutable std::mutex mutex_;
  std::map<std::string, RegisteredFile> files_;
};

}  // namespace vantrel
