#pragma once
// The names export files are saved under.
//
// Pure; callable from any thread.

#include <chrono>
#include <string>
#include <vector>

#include "output/export_dataset.h"

namespace vantrel {

// The dataset's `fileName`, else its title, with accents dropped, every run of characters other
// than ASCII letters and digits made one "-", no "-" at either end, lower-cased ("liste" when
// nothing remains), then "-" and the day as year-month-day: "tableau-synoptique-2027-03-31".
// The caller appends the extension.
std::string exportFileName(const ExportDataset& dataset, std::chrono::sys_days day);

// Each part made safe the same way (not lower-cased), cut to 96 characters, "document" when
// empty; parts joined by "_" and ".pdf" appended: {"Bulletin", "2026 – 2027", "Deuxième
// trimestre", "BELLO Aïcha"} → "Bulletin_2026-2027_Deuxieme-trimestre_BELLO-Aicha.pdf".
std::string pdfFileName(const std::vector<std::string>& parts);

}  // namespace vantrel
