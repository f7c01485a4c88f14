/*
 * Checks freeDownloadPath in a fresh temporary folder named after the process, which holds two
 * files so that numbering must skip both taken names.
 */
#include "desktop/download_destination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace vantrel::desktop {
namespace download_destination_test {

namespace fs = std::filesystem;

TEST(DownloadDestination, StaysInTheFolderAndNeverReplacesAFile) {
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel-downloads-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "liste-2027-03-31.pdf") << "déjà là";
  std::ofstream(folder / "liste-2027-03-31 (2).pdf") << "aussi";

  // Each pair is a suggested name and the file expected. Folders are stripped, and refused
  // characters and the newline become "_". Non-ASCII letters are kept. The last case skips " (2)"
  // to reach " (3)".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"liste-des-classes-2027-03-31.xlsx", "liste-des-classes-2027-03-31.xlsx"},
      {"Reçu n°0042 · BELLO Aïcha.pdf", "Reçu n°0042 · BELLO Aïcha.pdf"},
      {"../../.bashrc", ".bashrc"},
      {"C:\\Windows\\evil.exe", "evil.exe"},
      {"a:b*c?\"d<e>f|g\n.csv", "a_b_c__d_e_f_g_.csv"},
      {"..", "document"},
      {"", "document"},
      {"liste-2027-03-31.pdf", "liste-2027-03-31 (3).pdf"},
  };
  for (const auto& [suggested, expected] : cases) {
    EXPECT_EQ(freeDownloadPath(folder, suggested), folder / expected) << suggested;
  }
  fs::remove_all(folder);
}

}  // namespace download_destination_test
}  // namespace vantrel::desktop
