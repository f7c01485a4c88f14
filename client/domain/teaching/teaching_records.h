#pragma once
// The record types of the teaching area and the small readers its files share: the names a
// course row or a timetable line shows for a class, a subject and a teacher, and the whole
// record upsert every write of the area hands to the workspace store.
//
// Records are read with the readers of records/accessors.h (camelCase, then snake_case).

#include <string>
#include <string_view>
#include <unordered_map>

#include "records/read_view.h"
#include "support/json.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kTeacherRecord = "teacher";
inline constexpr std::string_view kSubjectRecord = "subject";
inline constexpr std::string_view kCourseRecord = "course";
inline constexpr std::string_view kChapterRecord = "course_chapter";
inline constexpr std::string_view kTimetableSessionRecord = "timetable_session";
inline constexpr std::string_view kClassRecord = "class";
inline constexpr std::string_view kEnrollmentRecord = "student_enrollment";

inline constexpr std::string_view kTeachersRead = "teachers.read";
inline constexpr std::string_view kTeachersWrite = "teachers.write";
inline constexpr std::string_view kSubjectsRead = "subjects.read";
inline constexpr std::string_view kSubjectsWrite = "subjects.write";
inline constexpr std::string_view kCoursesWrite = "courses.write";
inline constexpr std::string_view kScheduleRead = "classes.read";

// The status every record of the area takes when archived.
inline constexpr std::string_view kArchivedStatus = "archived";

// The code of the UserError raised for a form the checks refuse.
inline constexpr std::string_view kInvalidTeachingForm = "invalid_form";

// A teacher's display name: the last name, a space, the first name(s), trimmed; "" without
// names.
std::string teacherDisplayName(const Json& data);
// First name(s), then last name, as the school timetable shows a teacher.
std::string teacherFirstLastName(const Json& data);

// The stored status, trimmed; `blank` when there is none.
std::string recordStatusOr(const Json& data, std::string_view blank = "active");

// A record's data by its id, parsed once per reader: the names a list shows beside every row.
class RecordIndex {
 public:
  RecordIndex(const ReadView& view, std::string_view entityType);
  // The record's data, or null when the view has no such record.
  const Json* find(std::string_view id) const;
  // The text of `key` in the record's data; "" when the record or the field is missing.
  std::string text(std::string_view id, std::string_view key) const;

 private:
  std::unordered_map<std::string, Json> data_;
};

// The text, or null when it is empty: an optional field of a row.
Json nullableText(const std::string& text);

// A form field as text: a text as sent, a number or boolean as its text, "" when absent or
// null (the key or its snake_case spelling).
std::string teachingFormText(const Json& json, std::string_view key);

// The stored data of a record, an empty object when there is none.
Json storedTeachingData(const RecordPtr& record);

// An upsert of the whole record.
RecordChange recordUpsert(std::string_view entityType, std::string_view entityId, Json data);

// Raises UserError(message, code).
[[noreturn]] void refuseTeaching(std::string_view message,
                                 std::string_view code = kInvalidTeachingForm);

// The open school of the store; UserError "Aucun établissement n’est ouvert." otherwise.
std::string teachingSchoolId(const WorkspaceStore& store);

}  // namespace vantrel
