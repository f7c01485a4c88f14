/*
 * Writes export files into one folder under random names and returns, for each, the stored path,
 * the name offered for download and the content type. The constructor empties and recreates the
 * folder, so files from earlier runs are removed. write turns a JSON dataset into an ExportDataset
 * and hands it to the writer for the format; writeWith lets a caller's function fill the path
 * instead. In both, an OutputError is rethrown as UserError with code "export_failed", and other
 * exceptions pass through unchanged.
 */
#include "export_files.h"

#include <fstream>
#include <system_error>

#include "output/csv_file.h"
#include "output/export_dataset.h"
#include "output/file_names.h"
#include "output/styled_workbook.h"
#include "output/table_pdf.h"
#include "store/data_folder.h"
#include "support/random.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

struct FormatTraits {
  const char* extension;
  const char* contentType;
};

// The kCsv case breaks out to the final return, so CSV is also what any value outside the three
// cases yields.
FormatTraits traitsOf(ExportFormat format) {
  switch (format) {
    case ExportFormat::kXlsx:
      return {".xlsx", kXlsxMimeType};
    case ExportFormat::kPdf:
      return {".pdf", kPdfMimeType};
    case ExportFormat::kCsv:
      break;
  }
  return {".csv", kCsvMimeType};
}

void writeCsv(const ExportDataset& dataset, const std::filesystem::path& path) {
  const std::string text = datasetCsv(dataset);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing before the check means a failure while flushing on close also counts: the stream's
  // state then reports either a failed write or a failed close.
  file.close();
  if (!file) throw OutputError("Le fichier CSV n’a pas pu être écrit.");
}

}  // namespace

std::optional<ExportFormat> exportFormatNamed(std::string_view name) {
  if (name == "xlsx") return ExportFormat::kXlsx;
  if (name == "pdf") return ExportFormat::kPdf;
  if (name == "csv") return ExportFormat::kCsv;
  return std::nullopt;
}

ExportFiles::ExportFiles(std::filesystem::path folder, RandomSource& random)
    : folder_(std::move(folder)), random_(random) {
  std::error_code ignored;
  // The error_code overload keeps a missing folder or a failed removal from throwing;
  // ensureDataFolder then recreates the folder.
  std::filesystem::remove_all(folder_, ignored);
  ensureDataFolder(folder_);
}

ExportedFile ExportFiles::write(const Json& json, ExportFormat format) const {
  const FormatTraits traits = traitsOf(format);
  try {
    const ExportDataset dataset = exportDatasetFromJson(json);
    const ExportMoment moment = exportMomentNow();
    // The stored file is named by a fresh UUID, so two exports of the same dataset on the same day
    // still get distinct stored paths, while both are offered under the same readable name built
    // from the dataset and the export day.
    ExportedFile file{.path = folder_ / (newUuid(random_) + traits.extension),
                      .name = exportFileName(dataset, moment.day) + traits.extension,
                      .contentType = traits.contentType};
    if (format == ExportFormat::kXlsx) writeStyledWorkbook(dataset, moment, file.path);
    if (format == ExportFormat::kPdf) writeTablePdf(dataset, moment, file.path);
    if (format == ExportFormat::kCsv) writeCsv(dataset, file.path);
    return file;
  } catch (const OutputError& error) {
    throw UserError(error.what(), "export_failed");
  }
}

ExportedFile ExportFiles::writeWith(
    const std::string& name, std::string_view contentType,
    const std::function<void(const std::filesystem::path&)>& write) const {
  // The stored extension is only the last one of `name`: "notes.tar.gz" is stored as "<uuid>.gz",
  // and a name with no dot is stored as the bare UUID.
  ExportedFile file{
      .path = folder_ / (newUuid(random_) + std::filesystem::path(name).extension().string()),
      .name = name,
      .contentType = std::string(contentType)};
  try {
    write(file.path);
    return file;
  } catch (const OutputError& error) {
    throw UserError(error.what(), "export_failed");
  }
}

}  // namespace vantrel
