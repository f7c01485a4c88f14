#pragma once
// The workbook a school fills in to import its pupils: sheet "Élèves" (the column labels, the
// required ones on dark blue, and two example rows to replace), sheet "Classes" (the labels of
// the year's classes, to copy exactly) and sheet "Consignes" (how to fill it in and load it).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output/export_dataset.h"

namespace vantrel {

inline constexpr const char* kStudentImportTemplateFileName = "Canevas_import_eleves.xlsx";

// One column of the sheet "Élèves", in sheet order.
struct StudentImportColumn {
  std::string_view key;    // "lastName", "firstName", … "guardianPhone"
  std::string_view label;  // "Nom", "Prénom(s)", … "Téléphone du responsable"
  bool required = false;   // Nom, Prénom(s) and Classe
  double width = 0;        // characters
};

// The twelve columns of the sheet "Élèves".
const std::vector<StudentImportColumn>& studentImportColumns();

struct StudentImportTemplate {
  std::string schoolName;
  std::string yearName;
  std::vector<std::string> classNames;  // the year's active classes, in class order
};

// Writes the workbook to `path` (replaced when it exists), dated `moment` (its creation
// date). The file is written beside `path` under a temporary name and renamed once complete.
// Raises OutputError "Le classeur n’a pas pu être écrit : <why>." when it cannot be written;
// nothing is left behind then.
void writeStudentImportTemplate(const StudentImportTemplate& form, const ExportMoment& moment,
                                const std::filesystem::path& path);

}  // namespace vantrel
