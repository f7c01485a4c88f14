#pragma once
// The writes of the course screens: saving one course, creating the course of one subject in
// several classes at once, and archiving a course with its timetable sessions.
//
// Planners and operations as teacher_changes.h describes. A course belongs to the year it was
// created in: a new course takes the work context's year, an edited one keeps its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "teaching/course_forms.h"
#include "years/year_changes.h"

namespace vantrel {

inline constexpr std::string_view kCourseTaken = "Cette matière est déjà affectée à la classe.";

// courses.write; the first message of validateCourseForm; "Cours introuvable." for a form
// naming a course the view does not have; "Aucune année scolaire n’est sélectionnée." for a new
// course without year; "Classe introuvable.", "Matière introuvable.", "Enseignant
// introuvable." for a class, subject or teacher the view does not have; kCourseTaken (code
// course_taken) when another course of the year, class and subject is not archived. Writes
// the stored data with `id`, `schoolId`, `schoolYearId`, `classId`, `subjectId`, `teacherId`
// (null when none), `coefficient`, `weeklyMinutes` and `status` "active".
PlannedChanges planCourseSave(const ReadView& view, std::string_view schoolId,
                              std::string_view yearId, const CourseForm& form,
                              const std::optional<ActivePostContext>& acting, RandomSource& random);

// courses.write and archives.execute; "Cours introuvable."; in one batch the course with
// `status` "archived" and every active `timetable_session` of the course with `status`
// "archived". Evaluations and grades stay.
std::vector<RecordChange> planCourseArchive(const ReadView& view, std::string_view courseId,
                                            const std::optional<ActivePostContext>& acting);

// "Créer pour plusieurs classes": one subject, an optional teacher, a coefficient and weekly
// minutes, for each chosen class.
struct BulkCourseRequest {
  std::string subjectId;
  std::string teacherId;
  double coefficient = 1;
  double weeklyMinutes = kDefaultWeeklyMinutes;
  std::vector<std::string> classIds;
};

struct BulkCourseResult {
  int64_t created = 0;
  int64_t failed = 0;
  // "<n> cours créé(s)." when every course was created; else "<created> cours créé(s),
  // <failed> échec(s). " followed by at most three "<class> : <message>" joined by " · ".
  std::string message;
};

// The request as the screen sends it: {subjectId, teacherId, coefficient, weeklyMinutes,
// classIds}; numbers read as the course form's do (course_forms.h), a class id that is no text
// is left out.
BulkCourseRequest bulkCourseRequestFromJson(const Json& json);

// Refused whole, before anything is written: courses.write; no class → "Sélectionnez au moins
// une classe."; the first message of validateCourseForm for a class's course; a chosen class
// that already has a non-archived course of the subject in the year → "Un cours existe déjà
// pour <class names>. Aucun nouveau cours n’a été créé." (names joined by ", ", or "au moins
// une classe sélectionnée" when none can be named; code course_taken). Then each course is
// planned on the records as they are (`read`) and handed to `commit` on its own, so that one
// class's failure stops neither the others nor what was already written.
BulkCourseResult createCoursesInTurn(
    const std::function<ReadView()>& read,
    const std::function<void(const std::vector<RecordChange>&)>& commit, std::string_view schoolId,
    std::string_view yearId, const BulkCourseRequest& request,
    const std::optional<ActivePostContext>& acting, RandomSource& random);

// Returns the course's id.
std::string saveRemoteCourse(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                             std::string_view yearId, const CourseForm& form, RandomSource& random);
// One outbox batch per course.
BulkCourseResult createRemoteCourses(WorkspaceStore& store,
                                     const std::optional<ActivePostContext>& acting,
                                     std::string_view yearId, const BulkCourseRequest& request,
                                     RandomSource& random);
void archiveRemoteCourse(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                         std::string_view courseId);

}  // namespace vantrel
