#pragma once
// The styled workbook of an export dataset: one sheet "Liste" with the title block, the column
// labels, the rows with their number formats, fills and borders, an automatic filter, page
// margins and the document properties. Written in constant-memory mode, so that a list of tens
// of thousands of rows costs little memory.

#include <filesystem>

#include "output/export_dataset.h"

namespace vantrel {

inline constexpr const char* kXlsxMimeType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Validates the dataset, then writes the workbook to `path` (replaced when it exists). Raises
// OutputError with a French message when the dataset is refused or the file cannot be written.
void writeStyledWorkbook(const ExportDataset& dataset, const ExportMoment& moment,
                         const std::filesystem::path& path);

}  // namespace vantrel
