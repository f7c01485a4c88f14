#pragma once
// Where the desktop window saves a download (an export the core built, a PDF the page made):
// in the user's Downloads folder, under the name the page suggested, never over an existing
// file and never outside that folder.

#include <filesystem>
#include <string_view>

namespace vantrel::desktop {

// A path in `folder` for a file suggested as `suggestedName`: only the name's last component is
// kept (a name cannot reach another folder), characters no file system takes and control
// characters become "_", a blank or dot-only name becomes "document"; when the name is taken,
// " (2)", " (3)", … goes before the extension ("liste.pdf" → "liste (2).pdf").
std::filesystem::path freeDownloadPath(const std::filesystem::path& folder,
                                       std::string_view suggestedName);

}  // namespace vantrel::desktop
