#pragma once
// Small named values, the way a browser keeps them in localStorage (kept on disk) and
// sessionStorage (kept while the program runs), under the same keys
// ("tembra:vantrel-web:auth", "vantrel:offline-receipt:…", …).
//
// Reading never throws: a missing value, a value that is not valid JSON when JSON is asked
// for, or a storage failure all read as absent.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "support/json.h"

namespace vantrel {

class ValueStore {
 public:
  virtual ~ValueStore() = default;
  virtual std::optional<std::string> getText(const std::string& key) = 0;
  // Raises UserError("Sauvegarde locale impossible.") when the value cannot be kept.
  virtual void setText(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;

  std::optional<Json> getJson(const std::string& key);
  void setJson(const std::string& key, const Json& value) { setText(key, value.dump()); }
};

// Values kept on disk in the data folder (local-values.sqlite). Thread-safe.
class LocalValues final : public ValueStore {
 public:
  // Raises the store's UserErrors when the database cannot be opened.
  explicit LocalValues(const std::filesystem::path& dataFolder);
  ~LocalValues() override;

  std::optional<std::string> getText(const std::string& key) override;
  void setText(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Values that last as long as the process. Thread-safe.
class SessionValues final : public ValueStore {
 public:
  std::optional<std::string> getText(const std::string& key) override;
  void setText(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

}  // namespace vantrel
