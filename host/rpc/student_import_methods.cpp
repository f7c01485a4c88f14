// studentImport.options, studentImport.template, studentImport.read, studentImport.validate,
// studentImport.run.

#include <utility>

#include "local_api/file_registry.h"
#include "rpc/area_methods.h"
#include "rpc/student_import_protocol.h"
#include "support/crypto.h"

namespace vantrel {
namespace {

// The row's text fields by their wire names, read and written alike.
constexpr std::pair<const char*, std::string ImportRow::*> kRowTexts[] = {
    {"lastName", &ImportRow::lastName},
    {"firstName", &ImportRow::firstName},
    {"gender", &ImportRow::gender},
    {"birthDate", &ImportRow::birthDate},
    {"birthPlace", &ImportRow::birthPlace},
    {"matricule", &ImportRow::matricule},
    {"className", &ImportRow::className},
    {"enrollmentType", &ImportRow::enrollmentType},
    {"guardianLastName", &ImportRow::guardianLastName},
    {"guardianFirstName", &ImportRow::guardianFirstName},
    {"guardianRelationship", &ImportRow::guardianRelationship},
    {"guardianPhone", &ImportRow::guardianPhone},
};

// Reads one row that the screen sends back. `line` must lie in 0..1,000,000, which also keeps the
// cast to int from overflowing: 7 stays 7, while -1 or 2,000,000 throw invalid params. A missing
// `line` is refused by integerParam, and the test expects « line » manquant.
ImportRow importRowFromJson(const Json& json) {
  ImportRow row;
  const int64_t line = integerParam(json, "line");
  if (line < 0 || line > 1'000'000) throw InvalidParams{"Paramètre « line » invalide."};
  row.line = static_cast<int>(line);
  // Each text field takes the "" default when it is absent or null. Reading from the same table
  // that toJson writes from keeps the wire names identical both ways, so a field added to
  // kRowTexts travels in and out alike.
  for (const auto& [name, field] : kRowTexts) {
    row.*field = textParam(json, name, "");
  }
  return row;
}

}  // namespace

void fromJson(const Json& json, StudentImportFileParams& params) {
  params.fileName = textParam(json, "fileName", "");
  // Content that is not base64, such as "%%%", fails here with invalid params before any reading
  // of the workbook. The decoded bytes are then moved into the params.
  std::optional<std::string> bytes = base64Decode(textParam(json, "content"));
  if (!bytes) throw InvalidParams{"Paramètre « content » invalide."};
  params.bytes = std::move(*bytes);
}

void fromJson(const Json& json, StudentImportRowsParams& params) {
  // Rows are decoded in order and the first bad one throws, so the facade receives either every
  // row or none.
  for (const Json& row : objectListParam(json, "rows")) {
    params.rows.push_back(importRowFromJson(row));
  }
}

Json toJson(const ImportRow& row) {
  Json json{{"line", row.line}};
  for (const auto& [name, field] : kRowTexts) json[name] = row.*field;
  return json;
}

// Each preview row is the row's own fields with its issues added. The three counts are passed on
// as the facade gives them.
Json toJson(const StudentImportPreview& preview) {
  Json rows = Json::array();
  for (const StudentImportPreviewRow& row : preview.rows) {
    Json json = toJson(row.row);
    json["issues"] = row.issues;
    rows.push_back(std::move(json));
  }
  return Json{{"rows", std::move(rows)},
              {"detected", preview.detected},
              {"ready", preview.ready},
              {"toCorrect", preview.toCorrect}};
}

// The lambdas hold the facade and the file registry by reference, so both must outlive the binder.
void addStudentImportMethods(RpcBinder& binder, Application& app, FileRegistry& files) {
  StudentImportFacade& studentImport = app.studentImport();
  binder.add("studentImport.options", [&studentImport] {
    const StudentImportOptions options = studentImport.options();
    return Json{{"canImport", options.canImport},
                {"classes", options.classes},
                {"maxFileBytes", options.maxFileBytes},
                {"fileTooLargeMessage", options.fileTooLargeMessage}};
  });
  binder.add("studentImport.template", [&studentImport, &files] {
    const ExportedFile file = studentImport.writeTemplate();
    // Registering yields the id that the download URL is built from. The test finds the same file
    // again in the registry by this id.
    const std::string id = files.registerFile(file.path, file.name, file.contentType);
    return Json{{"file",
                 {{"id", id},
                  {"name", file.name},
                  {"contentType", file.contentType},
                  {"url", "/local/files/" + id}}}};
  });
  binder.add<StudentImportFileParams>("studentImport.read",
                                      [&studentImport](const StudentImportFileParams& params) {
                                        return toJson(studentImport.read(params.bytes));
                                      });
  binder.add<StudentImportRowsParams>("studentImport.validate",
                                      [&studentImport](const StudentImportRowsParams& params) {
                                        return toJson(studentImport.validate(params.rows));
                                      });
  binder.add<StudentImportRowsParams>(
      "studentImport.run", [&studentImport](const StudentImportRowsParams& params) {
        // In the tests, done is false while the returned preview still holds rows to correct, and
        // true with an empty preview.
        const StudentImportOutcome outcome = studentImport.run(params.rows);
        return Json{{"created", outcome.created},
                    {"notice", outcome.notice},
                    {"failures", outcome.failures},
                    {"preview", toJson(outcome.preview)},
                    {"done", outcome.done}};
      });
}

}  // namespace vantrel
