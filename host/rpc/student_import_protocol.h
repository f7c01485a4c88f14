#pragma once
// The pupils' import on the wire: studentImport.* (the table in host/README.md). Rows travel
// with the import row's field names (students/student_import.h) in camelCase; a preview row
// adds its `issues`.

#include <string>
#include <vector>

#include "rpc/rpc_binder.h"
#include "student_import_facade.h"

namespace vantrel {

// studentImport.read: {fileName, content (the file's bytes in base64)}. Content that is not
// base64 is invalid params; the name is not used (the reader tells the format by the bytes).
struct StudentImportFileParams {
  std::string fileName;
  std::string bytes;
};
void fromJson(const Json& json, StudentImportFileParams& params);

// studentImport.validate and studentImport.run: {rows: [row…]}; a row's texts may be absent
// or null (""), its `line` is an integer.
struct StudentImportRowsParams {
  std::vector<ImportRow> rows;
};
void fromJson(const Json& json, StudentImportRowsParams& params);

// {line, lastName, …, guardianPhone}.
Json toJson(const ImportRow& row);
// {rows: [{…row, issues}], detected, ready, toCorrect}.
Json toJson(const StudentImportPreview& preview);

}  // namespace vantrel
