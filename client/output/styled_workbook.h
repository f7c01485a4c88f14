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

// Validates the dataset, then writes the workbook to `path` (replaced when it exists). The file
// is written beside `path` under a temporary name and renamed once complete, so `path` never
// holds half a workbook. Raises OutputError with a French message when the dataset is refused
// ("L’export …") or the file cannot be written ("Le classeur n’a pas pu être écrit : <why>.");
// nothing is left behind then.
void writeStyledWorkbook(const ExportDataset& dataset, const ExportMoment& moment,
                         const std::filesystem::path& path);

}  // namespace vantrel
