#pragma once
// The files the program writes for the user to download: an export dataset written as a styled
// workbook, a PDF table or CSV (client/output/), in the data folder's "exports" folder, under a
// random name; the local API offers each under its readable name. The folder is emptied when
// the program starts: a file there only ever served the page that asked for it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace vantrel {

class RandomSource;

enum class ExportFormat { kXlsx, kPdf, kCsv };

// The format named "xlsx", "pdf" or "csv"; none for another name.
std::optional<ExportFormat> exportFormatNamed(std::string_view name);

struct ExportedFile {
  std::filesystem::path path;
  std::string name;  // "liste-des-classes-2027-03-31.xlsx"
  std::string contentType;
};

// Thread-safe: each file has a name of its own.
class ExportFiles {
 public:
  // Creates `folder` (readable by its owner only) or empties it. `random` must outlive this.
  ExportFiles(std::filesystem::path folder, RandomSource& random);

  // Writes `dataset` (its JSON form, output/export_dataset.h) in `format`, dated by the
  // machine's local time. Raises UserError with the writer's French message (code
  // "export_failed") for a dataset the writers refuse or a file that cannot be written.
  ExportedFile write(const Json& dataset, ExportFormat format) const;
  // A file another writer makes: `write` is given the path to write, in the folder under a
  // random name with `name`'s extension; the file is offered as `name`. An OutputError it
  // raises becomes UserError with its message (code "export_failed").
  ExportedFile writeWith(const std::string& name, std::string_view contentType,
                         const std::function<void(const std::filesystem::path&)>& write) const;

 private:
  std::filesystem::path folder_;
  RandomSource& random_;
};

}  // namespace vantrel
