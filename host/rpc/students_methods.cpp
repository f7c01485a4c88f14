// students.formOptions, students.create, students.formData, students.saveProfile,
// students.savePhoto, students.workspace, students.assignClass, students.changeEnrollmentType,
// students.withdrawEnrollment, students.archive, students.delete, students.confirmations,
// students.classChoices.

#include "rpc/area_methods.h"
#include "rpc/attendance_protocol.h"
#include "rpc/students_protocol.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// An absent or null field reads as "". A present value goes through textParam, the same reading
// that required fields get.
std::string optionalStudentText(const Json& json, const char* name) {
  if (!json.contains(name) || json[name].is_null()) return "";
  return textParam(json, name);
}

}  // namespace

void fromJson(const Json& json, StudentFormOptionsParams& params) {
  params.classId = optionalStudentText(json, "classId");
}

void fromJson(const Json& json, StudentFormParams& params) {
  // Any UserError raised while reading the form becomes invalid params with the photo message,
  // whichever field raised it. Other exceptions pass through unchanged.
  try {
    params.form = studentFormFromJson(objectParam(json, "form"));
  } catch (const UserError&) {
    throw InvalidParams{"Paramètre « photo » invalide."};
  }
}

void fromJson(const Json& json, StudentParams& params) {
  params.studentId = textParam(json, "studentId");
}

void fromJson(const Json& json, StudentPhotoParams& params) {
  params.studentId = textParam(json, "studentId");
  // The file name and media type default to "" when absent or null.
  params.photo.fileName = optionalStudentText(json, "fileName");
  params.photo.mediaType = optionalStudentText(json, "mediaType");
  // dataUrl is preferred, and base64 is read only when dataUrl is absent, null or empty. If both
  // are empty, or the text does not decode, the call is refused under the dataUrl name.
  std::string text = optionalStudentText(json, "dataUrl");
  if (text.empty()) text = optionalStudentText(json, "base64");
  std::optional<std::string> bytes = photoBytesFromText(text);
  if (text.empty() || !bytes) throw InvalidParams{"Paramètre « dataUrl » invalide."};
  params.photo.bytes = std::move(*bytes);
}

void fromJson(const Json& json, StudentClassParams& params) {
  params.studentId = textParam(json, "studentId");
  params.classId = optionalStudentText(json, "classId");
  params.enrolledOn = optionalStudentText(json, "enrolledOn");
  // "class" selects kClassFile, and "" or "student" selects kStudentFile. Any other value, such as
  // "list", throws instead of falling back to a default.
  const std::string from = optionalStudentText(json, "from");
  if (from == "class") {
    params.origin = ClassChangeOrigin::kClassFile;
  } else if (from.empty() || from == "student") {
    params.origin = ClassChangeOrigin::kStudentFile;
  } else {
    throw InvalidParams{"Paramètre « from » invalide."};
  }
}

void fromJson(const Json& json, EnrollmentTypeParams& params) {
  params.studentId = textParam(json, "studentId");
  params.enrollmentType = optionalStudentText(json, "enrollmentType");
}

void fromJson(const Json& json, WithdrawalParams& params) {
  params.enrollmentId = textParam(json, "enrollmentId");
  params.endedOn = optionalStudentText(json, "endedOn");
  params.reason = optionalStudentText(json, "reason");
}

void fromJson(const Json& json, StudentIdsParams& params) {
  params.studentIds = textListParam(json, "studentIds");
}

void fromJson(const Json& json, ConfirmationParams& params) {
  params.count = integerParam(json, "count");
  // Rejecting negative counts keeps the later cast to size_t from wrapping; for example, -1 is
  // refused here.
  if (params.count < 0) throw InvalidParams{"Paramètre « count » invalide."};
}

// The lambdas hold the students facade, and the workspace lambda also the attendance facade, by
// reference, so both must outlive the binder.
void addStudentsMethods(RpcBinder& binder, Application& app) {
  StudentsFacade& students = app.students();
  binder.add<StudentFormOptionsParams>("students.formOptions",
                                       [&students](const StudentFormOptionsParams& params) {
                                         return toJson(students.formOptions(params.classId));
                                       });
  binder.add<StudentFormParams>("students.create", [&students](const StudentFormParams& params) {
    return Json{{"studentId", students.create(params.form)}};
  });
  binder.add<StudentParams>("students.formData", [&students](const StudentParams& params) {
    return toJson(students.formData(params.studentId));
  });
  binder.add<StudentFormParams>("students.saveProfile",
                                [&students](const StudentFormParams& params) {
                                  students.saveProfile(params.form);
                                  return Json::object();
                                });
  binder.add<StudentPhotoParams>("students.savePhoto",
                                 [&students](const StudentPhotoParams& params) {
                                   students.savePhoto(params.studentId, params.photo);
                                   return Json::object();
                                 });
  binder.add<StudentParams>("students.workspace", [&students, &attendance = app.attendance()](
                                                      const StudentParams& params) {
    const std::optional<StudentWorkspace> file = students.workspace(params.studentId);
    // A student the facade does not find gives null. Writing Json(nullptr) gives both returns the
    // type Json, which the lambda's return type is deduced from.
    if (!file) return Json(nullptr);
    Json json = toJson(*file);
    // The attendance rate comes from the attendance facade and is written into the file's record
    // after conversion, so the students facade never computes it.
    setAttendanceRate(json["record"], attendance.studentFileRate(params.studentId));
    return json;
  });
  binder.add<StudentClassParams>(
      "students.assignClass", [&students](const StudentClassParams& params) {
        return Json{{"enrollmentId", students.assignClass(params.studentId, params.classId,
                                                          params.enrolledOn, params.origin)}};
      });
  binder.add<EnrollmentTypeParams>(
      "students.changeEnrollmentType", [&students](const EnrollmentTypeParams& params) {
        students.changeEnrollmentType(params.studentId, params.enrollmentType);
        return Json::object();
      });
  binder.add<WithdrawalParams>(
      "students.withdrawEnrollment", [&students](const WithdrawalParams& params) {
        students.withdrawEnrollment(params.enrollmentId, params.endedOn, params.reason);
        return Json::object();
      });
  binder.add<StudentIdsParams>("students.archive", [&students](const StudentIdsParams& params) {
    students.archive(params.studentIds);
    return Json::object();
  });
  binder.add<StudentIdsParams>("students.delete", [&students](const StudentIdsParams& params) {
    // The answer carries the counts of deleted and refused pupils, the facade's messages and a
    // single summary text.
    const DeletionSummary summary = students.deletePermanently(params.studentIds);
    return Json{{"deleted", summary.deleted},
                {"refused", summary.refused},
                {"messages", summary.messages},
                {"message", summary.text}};
  });
  // Needs no facade: both texts are built from the count alone, and the delete title is fixed.
  binder.add<ConfirmationParams>("students.confirmations", [](const ConfirmationParams& params) {
    const size_t count = static_cast<size_t>(params.count);
    const ArchiveConfirmation archive = archiveConfirmation(count);
    return Json{
        {"archive",
         {{"title", archive.title}, {"message", archive.message}, {"confirm", archive.confirm}}},
        {"delete",
         {{"title", "Supprimer définitivement ?"}, {"message", deletionConfirmation(count)}}}};
  });
  // Takes no params. Each choice is sent as its id, label and level, in the order the facade
  // gives.
  binder.add("students.classChoices", [&students] {
    Json choices = Json::array();
    for (const ClassChoice& choice : students.classChoices()) {
      choices.push_back({{"id", choice.id}, {"label", choice.label}, {"level", choice.level}});
    }
    return Json{{"classes", std::move(choices)}};
  });
}

}  // namespace vantrel
