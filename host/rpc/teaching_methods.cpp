// teachers.formData, teachers.save, teachers.archive, teachers.workspace, subjects.formData,
// subjects.save, subjects.archive, subjects.detail, courses.formData, courses.options,
// courses.save, courses.bulkCreate, courses.archive, courses.workspace, schedule.sessions.

#include "rpc/area_methods.h"
#include "rpc/teaching_protocol.h"
#include "support/text.h"

namespace vantrel {

// An absent teacherId reads as empty. The same parameters serve both the form and
// teachers.workspace.
void fromJson(const Json& json, TeacherParams& params) {
  params.teacherId = textParam(json, "teacherId", "");
}

void fromJson(const Json& json, TeacherFormParams& params) {
  params.form = teacherFormFromJson(objectParam(json, "form"));
}

// The teacher is required; the reason may be left out and reads as empty.
void fromJson(const Json& json, TeacherArchiveParams& params) {
  params.teacherId = textParam(json, "teacherId");
  params.reason = textParam(json, "reason", "");
}

void fromJson(const Json& json, SubjectParams& params) {
  params.subjectId = textParam(json, "subjectId", "");
}

void fromJson(const Json& json, SubjectFormParams& params) {
  params.form = subjectFormFromJson(objectParam(json, "form"));
}

void fromJson(const Json& json, CourseParams& params) {
  params.courseId = textParam(json, "courseId", "");
}

void fromJson(const Json& json, CourseFormParams& params) {
  params.form = courseFormFromJson(objectParam(json, "form"));
}

// Only the type of classIds is checked here. Absent or null passes, an object or text is refused.
// Then the whole body, not a "form" member, goes to bulkCourseRequestFromJson.
void fromJson(const Json& json, BulkCourseRequest& request) {
  if (json.contains("classIds") && !json["classIds"].is_null() && !json["classIds"].is_array()) {
    throw InvalidParams{"Paramètre « classIds » invalide."};
  }
  request = bulkCourseRequestFromJson(json);
}

// An empty periodId leaves the optional unset, so "" and a missing key mean the same thing
// downstream.
void fromJson(const Json& json, CourseFileParams& params) {
  params.courseId = textParam(json, "courseId");
  const std::string periodId = textParam(json, "periodId", "");
  if (!periodId.empty()) params.periodId = periodId;
}

// A missing or null weekday leaves the query's own value, and so does text that is empty after
// trimming. An integer such as 4 is taken as it is. Text of one digit is converted, so " 5 " gives
// 5.
void fromJson(const Json& json, ScheduleQuery& query) {
  query.search = textParam(json, "search", "");
  query.classId = textParam(json, "classId", "");
  // The day select sends its value as text ("" for every day) or as a number.
  const auto weekday = json.find("weekday");
  if (weekday == json.end() || weekday->is_null()) return;
  // Trimmed text exists only for strings; for other types it stays empty and so fails the
  // one-digit test below.
  const std::string text = weekday->is_string() ? trimmed(weekday->get<std::string>()) : "";
  if (weekday->is_string() && text.empty()) return;
  if (weekday->is_number_integer()) {
    query.weekday = weekday->get<int64_t>();
  } else if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
    query.weekday = text[0] - '0';
  } else {
    // Any other form, such as "12", 2.5 or true, becomes -1 so that the range check below refuses
    // it.
    query.weekday = -1;
  }
  // Only 0 through 7 pass. An integer 9 or -3 is refused here, just as the -1 marker is.
  if (query.weekday < 0 || query.weekday > 7) {
    throw InvalidParams{"Paramètre « weekday » invalide."};
  }
}

namespace {

// A file that does not exist answers {"record": null} instead of an error, so the screen can show
// an empty state.
template <typename File>
Json fileOrEmpty(const std::optional<File>& file) {
  return file ? toJson(*file) : Json{{"record", nullptr}};
}

}  // namespace

// Every handler holds the facade by reference, so the Application must outlive the binder.
void addTeachingMethods(RpcBinder& binder, Application& app) {
  TeachingFacade& teaching = app.teaching();
  binder.add<TeacherParams>("teachers.formData", [&teaching](const TeacherParams& params) {
    return toJson(teaching.teacherForm(params.teacherId));
  });
  binder.add<TeacherFormParams>("teachers.save", [&teaching](const TeacherFormParams& params) {
    return Json{{"teacherId", teaching.saveTeacher(params.form)}};
  });
  // The archive, like the other archive methods, answers with an empty object once the facade call
  // returns.
  binder.add<TeacherArchiveParams>("teachers.archive",
                                   [&teaching](const TeacherArchiveParams& params) {
                                     teaching.archiveTeacher(params.teacherId, params.reason);
                                     return Json::object();
                                   });
  binder.add<TeacherParams>("teachers.workspace", [&teaching](const TeacherParams& params) {
    return fileOrEmpty(teaching.teacherFile(params.teacherId));
  });

  binder.add<SubjectParams>("subjects.formData", [&teaching](const SubjectParams& params) {
    return toJson(teaching.subjectForm(params.subjectId));
  });
  binder.add<SubjectFormParams>("subjects.save", [&teaching](const SubjectFormParams& params) {
    return Json{{"subjectId", teaching.saveSubject(params.form)}};
  });
  binder.add<SubjectParams>("subjects.archive", [&teaching](const SubjectParams& params) {
    teaching.archiveSubject(params.subjectId);
    return Json::object();
  });
  binder.add<SubjectParams>("subjects.detail", [&teaching](const SubjectParams& params) {
    return fileOrEmpty(teaching.subjectDetail(params.subjectId));
  });

  binder.add<CourseParams>("courses.formData", [&teaching](const CourseParams& params) {
    return toJson(teaching.courseForm(params.courseId));
  });
  // The course options take no parameters and send both lists together.
  binder.add("courses.options", [&teaching] {
    const CourseOptions options = teaching.courseOptions();
    return Json{{"subjects", listJson(options.subjects)}, {"teachers", listJson(options.teachers)}};
  });
  binder.add<CourseFormParams>("courses.save", [&teaching](const CourseFormParams& params) {
    return Json{{"courseId", teaching.saveCourse(params.form)}};
  });
  // The facade's result is passed on as is: how many were created, how many failed, and its
  // message.
  binder.add<BulkCourseRequest>(
      "courses.bulkCreate", [&teaching](const BulkCourseRequest& request) {
        const BulkCourseResult result = teaching.createCourses(request);
        return Json{
            {"created", result.created}, {"failed", result.failed}, {"message", result.message}};
      });
  binder.add<CourseParams>("courses.archive", [&teaching](const CourseParams& params) {
    teaching.archiveCourse(params.courseId);
    return Json::object();
  });
  // The optional period goes straight to the facade, so an absent periodId reaches it unset.
  binder.add<CourseFileParams>("courses.workspace", [&teaching](const CourseFileParams& params) {
    return fileOrEmpty(teaching.courseFile(params.courseId, params.periodId));
  });

  binder.add<ScheduleQuery>("schedule.sessions", [&teaching](const ScheduleQuery& query) {
    const SchoolSchedule schedule = teaching.schedule(query);
    // The schedule sends its rows, the classes to filter by and a ready-made count text.
    return Json{{"rows", listJson(schedule.rows)},
                {"classes", listJson(schedule.classes)},
                {"countText", schedule.countText}};
  });
}

}  // namespace vantrel
