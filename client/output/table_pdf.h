#pragma once
// The PDF table of an export dataset: a vector PDF with real, searchable text — the Bénin
// header, the title block, the table with its head repeated on each page and alternate row
// fills, and the footer "Page <n>" on every page. A4 or A3, portrait or landscape by the number
// of columns. Printed in the open font family shipped with the program, so that every name
// (ɔ, ɛ, Ɖ, è, ï) prints as itself.

#include <filesystem>

#include "output/export_dataset.h"

namespace vantrel {

inline constexpr const char* kPdfMimeType = "application/pdf";

// Validates the dataset, then writes the PDF to `path` (replaced when it exists). Raises
// OutputError with a French message when the dataset is refused or the file cannot be written.
// Callable from any thread.
void writeTablePdf(const ExportDataset& dataset, const ExportMoment& moment,
                   const std::filesystem::path& path);

// The same, printed in the four Liberation Sans files (Regular, Bold, Italic, BoldItalic) of
// `fontFolder`; raises OutputError when they are missing or unreadable.
void writeTablePdf(const ExportDataset& dataset, const ExportMoment& moment,
                   const std::filesystem::path& path, const std::filesystem::path& fontFolder);

// The folder the fonts are read from: `<program folder>/fonts/` beside an installed program (or
// one built with its fonts copied beside it), else the source tree's folder for the programs of
// the build tree. Raises OutputError when neither holds them.
std::filesystem::path tablePdfFontFolder();

}  // namespace vantrel
