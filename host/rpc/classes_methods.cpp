// classes.formOptions, classes.formData, classes.save, classes.archive, classes.workspace,
// classes.eligibleStudents, classes.exportTab, classes.choices, programs.list, programs.save,
// programs.archive.

#include "rpc/area_methods.h"
#include "rpc/attendance_protocol.h"
#include "rpc/classes_protocol.h"

namespace vantrel {
namespace {

// A text parameter that may be absent or null.
}  // namespace

// Passing classId through only when it is non-empty means an empty text and a missing key both
// leave the optional unset, so formData sees no id rather than an empty one.
void fromJson(const Json& json, ClassFormDataParams& params) {
  const std::string classId = optionalText(json, "classId");
  if (!classId.empty()) params.classId = classId;
}

void fromJson(const Json& json, ClassSaveParams& params) {
  params.form = classFormFromJson(objectParam(json, "form"));
  // The tuition flag defaults to false, so a plain save never applies a tuition change to already
  // enrolled students unless the client sends true.
  params.applyTuitionChangeToStudents = boolParam(json, "applyTuitionChangeToStudents", false);
}

void fromJson(const Json& json, ClassParams& params) {
  params.classId = textParam(json, "classId");
}

void fromJson(const Json& json, EligibleStudentsParams& params) {
  params.query = optionalText(json, "query");
}

void fromJson(const Json& json, ClassTabExportParams& params) {
  params.classId = textParam(json, "classId");
  params.tab = textParam(json, "tab");
  // Only the two tab names are accepted; anything else, including an empty text, is rejected as an
  // invalid parameter before the search text is read.
  if (params.tab != "students" && params.tab != "results") {
    throw InvalidParams{"Paramètre « tab » invalide."};
  }
  params.search = optionalText(json, "search");
}

void fromJson(const Json& json, ProgramForm& form) {
  form.id = optionalText(json, "id");
  form.gradingProfileId = optionalText(json, "gradingProfileId");
  form.name = textParam(json, "name");
  form.shortName = optionalText(json, "shortName");
}

void fromJson(const Json& json, ProgramParams& params) {
  params.programId = textParam(json, "programId");
}

void addClassesMethods(RpcBinder& binder, Application& app) {
  // Every lambda below captures this facade by reference, so the Application must outlive the
  // binder's use of these handlers.
  ClassesFacade& classes = app.classes();
  binder.add("classes.formOptions", [&classes] { return toJson(classes.formOptions()); });
  binder.add<ClassFormDataParams>("classes.formData",
                                  [&classes](const ClassFormDataParams& params) {
                                    return toJson(classes.formData(params.classId));
                                  });
  binder.add<ClassSaveParams>("classes.save", [&classes](const ClassSaveParams& params) {
    const ClassSaveResult saved = classes.save(params.form, params.applyTuitionChangeToStudents);
    // The answer has two shapes. When the facade returns a confirmation, classId is null and the
    // confirmation is filled; otherwise the reverse. Exactly one of the two keys is non-null.
    if (saved.confirmation) {
      return Json{{"classId", nullptr}, {"confirmation", toJson(*saved.confirmation)}};
    }
    return Json{{"classId", saved.classId}, {"confirmation", nullptr}};
  });
  binder.add<ClassParams>("classes.archive", [&classes](const ClassParams& params) {
    classes.archive(params.classId);
    return Json::object();
  });
  binder.add<ClassParams>(
      "classes.workspace", [&classes, &attendance = app.attendance()](const ClassParams& params) {
        const std::optional<ClassWorkspace> file = classes.workspace(params.classId);
        // An unknown class still answers with the same four keys: a null record and empty lists.
        // The client always gets the same shape.
        if (!file) {
          return Json{{"record", nullptr},
                      {"students", Json::array()},
                      {"courses", Json::array()},
                      {"results", Json::array()}};
        }
        Json json = toJson(*file);
        // The record's attendance rate comes from the attendance area, not from the class
        // workspace, and is written into the record after serialisation.
        setAttendanceRate(json["record"], attendance.classFileRate(params.classId));
        return json;
      });
  binder.add<EligibleStudentsParams>(
      "classes.eligibleStudents", [&classes](const EligibleStudentsParams& params) {
        return Json{{"rows", listJson(classes.eligibleStudents(params.query))}};
      });
  binder.add<ClassTabExportParams>(
      "classes.exportTab", [&classes](const ClassTabExportParams& params) {
        const CsvFile file = classes.exportTab(params.classId, params.tab, params.search);
        return Json{
            {"fileName", file.fileName}, {"mimeType", file.mimeType}, {"content", file.content}};
      });
  binder.add("classes.choices", [&classes] {
    Json choices = Json::array();
    // Each choice is reduced to its id and label, whatever else ClassChoice carries.
    for (const ClassChoice& choice : classes.choices()) {
      choices.push_back({{"id", choice.id}, {"label", choice.label}});
    }
    return Json{{"classes", std::move(choices)}};
  });
  // Programs are listed and saved through the classes facade; there is no separate programs facade
  // here.
  binder.add("programs.list", [&classes] { return Json{{"rows", listJson(classes.programs())}}; });
  binder.add<ProgramForm>("programs.save", [&classes](const ProgramForm& form) {
    return Json{{"programId", classes.saveProgram(form)}};
  });
  binder.add<ProgramParams>("programs.archive", [&classes](const ProgramParams& params) {
    classes.archiveProgram(params.programId);
    return Json::object();
  });
}

}  // namespace vantrel
