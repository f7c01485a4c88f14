#pragma once
// Where this device keeps its data: $XDG_DATA_HOME/com.tembra.school.vantrel on Linux
// (~/.local/share/… when XDG_DATA_HOME is unset), %APPDATA%\com.tembra.school.vantrel on
// Windows, unless the user names a folder. The desktop window keeps its hosted-ready marker
// and its web view's storage there too.

#include <filesystem>
#include <string>

namespace vantrel {

inline constexpr const char* kApplicationIdentifier = "com.tembra.school.vantrel";

std::filesystem::path defaultDataFolder();

// Creates the folder when missing, readable by its owner only. Raises UserError("Le stockage hors
// connexion n’est pas disponible.", "storage_unavailable") when it cannot be created or is not a
// folder.
void ensureDataFolder(const std::filesystem::path& folder);

// A file name for an account's database that no account identifier can turn into a path:
// safe identifiers are kept for readability, others are replaced by their SHA-256.
std::string accountFileStem(const std::string& accountId);

}  // namespace vantrel
