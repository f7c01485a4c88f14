/*
 * Checks that LocalValues keeps what was set after its instance is destroyed and a new one opens
 * the same folder. It also checks that bad JSON, removed keys and keys never set read as absent,
 * and that a SessionValues holds values only within its own instance.
 */
#include "store/local_values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace vantrel {
namespace local_values_test {

TEST(LocalValues, KeepValuesAcrossRestartsAndReadBadJsonAsAbsent) {
  // The process id keeps concurrent test runs apart, and the removal clears leftovers of an
  // earlier run.
  const auto folder =
      std::filesystem::temp_directory_path() / ("vantrel-values-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  {
    // The inner block destroys this instance, closing its database, before the folder is reopened.
    LocalValues values(folder);
    values.setText("tembra:vantrel-web:device", "7f0c1d2e-0000-4000-8000-000000000001");
    values.setJson("tembra:vantrel-web:auth", Json{{"accessToken", "x"}});
    values.setText("tembra:vantrel-web:schools:account-1", "{broken");
    values.setText("gone", "1");
    values.remove("gone");
  }
  LocalValues values(folder);
  EXPECT_EQ(values.getText("tembra:vantrel-web:device"), "7f0c1d2e-0000-4000-8000-000000000001");
  EXPECT_EQ(values.getJson("tembra:vantrel-web:auth"), (Json{{"accessToken", "x"}}));
  // Set as text that is not JSON, so getJson reports it as absent although getText would return
  // it.
  EXPECT_EQ(values.getJson("tembra:vantrel-web:schools:account-1"), std::nullopt);
  EXPECT_EQ(values.getText("gone"), std::nullopt);
  EXPECT_EQ(values.getJson("never-set"), std::nullopt);
  std::filesystem::remove_all(folder);

  SessionValues session;
  session.setJson("tembra:vantrel-web:auth", Json{{"accessToken", "y"}});
  EXPECT_EQ(session.getJson("tembra:vantrel-web:auth"), (Json{{"accessToken", "y"}}));
  // A fresh instance shares nothing with `session`.
  EXPECT_EQ(SessionValues().getText("tembra:vantrel-web:auth"), std::nullopt);
}

}  // namespace local_values_test
}  // namespace vantrel
