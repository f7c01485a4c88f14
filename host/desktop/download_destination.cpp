/*
 * Turns a page-suggested file name into a path inside the downloads folder that names no existing
 * file: folders and refused characters are stripped first, then copies are numbered.
 */
#include "desktop/download_destination.h"

#include <string>

namespace vantrel::desktop {
namespace {

std::string safeFileName(std::string_view suggested) {
  // Both separators count, so "C:\a\b.pdf" and "../x" keep only "b.pdf" and "x".
  const size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char c : suggested) {
    const auto byte = static_cast<unsigned char>(c);
    const bool refused = byte < 0x20 || byte == 0x7f ||
                         std::string_view(":*?\"<>|").find(c) != std::string_view::npos;
    name += refused ? '_' : c;
  }
  // An empty name, or one made only of dots and spaces such as "..", becomes "document".
  const bool onlyDots = name.find_first_not_of(". ") == std::string::npos;
  return onlyDots ? "document" : name;
}

}  // namespace

std::filesystem::path freeDownloadPath(const std::filesystem::path& folder,
                                       std::string_view suggestedName) {
  const std::filesystem::path name = safeFileName(suggestedName);
  std::filesystem::path candidate = folder / name;
  std::error_code ignored;
  // Numbering starts at 2: with "a.pdf" and "a (2).pdf" taken, the result is "a (3).pdf". An error
  // from exists counts as a free name.
  for (int copy = 2; std::filesystem::exists(candidate, ignored); ++copy) {
    candidate = folder / (name.stem().string() + " (" + std::to_string(copy) + ")" +
                          name.extension().string());
  }
  return candidate;
}

}  // namespace vantrel::desktop
