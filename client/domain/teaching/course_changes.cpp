/*
 * Turns the course screens' actions into record changes and, for the remote operations, hands them
 * to the workspace store. planCourseSave and planCourseArchive only read a ReadView and return
 * changes. Any refusal from requirePermission or refuseTeaching comes before a change is returned.
 * The bulk path checks every class up front and refuses the whole request if any chosen class
 * already has a live course of the subject. It then plans and commits each class separately,
 * reading a fresh view each time. The remote wrappers get the school id from the store, plan on
 * the store's view and pass the changes to store.mutate.
 */
#include "teaching/course_changes.h"

#include <set>

#include "access/guards.h"
#include "access/permissions.h"
#include "grading/stored_values.h"
#include "records/accessors.h"
#include "support/text.h"
#include "support/user_error.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

// Error code sent with both the single-course kCourseTaken refusal and the bulk "Un cours existe
// déjà" refusal.
constexpr std::string_view kCourseTakenCode = "course_taken";

// Whether a non-archived course of the year, class and subject exists besides `exceptId`.
bool hasLiveCourse(const ReadView& view, std::string_view yearId, std::string_view classId,
                   std::string_view subjectId, std::string_view exceptId) {
  // Only archived courses stop blocking; a course with any other status counts as live.
  for (const RecordPtr& course : view.records(kCourseRecord)) {
    // Skipping `exceptId` stops an edited course from conflicting with itself; new courses pass ""
    // here.
    if (course->entityId() == exceptId) continue;
    const Json data = course->parsedData();
    if (fieldText(data, {"schoolYearId"}) == yearId && fieldText(data, {"classId"}) == classId &&
        fieldText(data, {"subjectId"}) == subjectId && recordStatusOr(data) != kArchivedStatus) {
      return true;
    }
  }
  return false;
}

// The id stays empty so planCourseSave treats each class's course as new. School and year come
// from planCourseSave's own parameters.
CourseForm bulkCourseForm(const BulkCourseRequest& request, const std::string& classId) {
  CourseForm form;
  form.classId = classId;
  form.subjectId = trimmed(request.subjectId);
  form.teacherId = trimmed(request.teacherId);
  form.coefficient = request.coefficient;
  form.weeklyMinutes = request.weeklyMinutes;
  return form;
}

}  // namespace

PlannedChanges planCourseSave(const ReadView& view, std::string_view schoolId,
                              std::string_view yearId, const CourseForm& form,
                              const std::optional<ActivePostContext>& acting,
                              RandomSource& random) {
  requirePermission(acting, kCoursesWrite);
  const std::vector<std::string> messages = validateCourseForm(form);
  if (!messages.empty()) refuseTeaching(messages.front());

  // An empty trimmed id means a new course; a non-empty one must name a stored course, or the save
  // is refused as not_found.
  const std::string givenId = trimmed(form.id);
  RecordPtr stored;
  if (!givenId.empty()) {
    stored = view.record(kCourseRecord, givenId);
    if (!stored) refuseTeaching("Cours introuvable.", "not_found");
  }
  // Starting from the stored data keeps the fields that the overwrites below leave alone.
  Json data = storedTeachingData(stored);
  // The stored year wins over the context year: a course of year A edited while year B is selected
  // stays in year A.
  std::string year = fieldText(data, {"schoolYearId"});
  if (year.empty()) year = std::string(yearId);
  if (year.empty()) refuseTeaching("Aucune année scolaire n’est sélectionnée.", "no_year");

  const std::string classId = trimmed(form.classId);
  const std::string subjectId = trimmed(form.subjectId);
  const std::string teacherId = trimmed(form.teacherId);
  // Only existence is checked, not whether the class belongs to the course's year.
  if (!view.record(kClassRecord, classId)) {
    refuseTeaching("Classe introuvable.", "not_found");
  }
  if (!view.record(kSubjectRecord, subjectId)) refuseTeaching("Matière introuvable.", "not_found");
  if (!teacherId.empty() && !view.record(kTeacherRecord, teacherId)) {
    refuseTeaching("Enseignant introuvable.", "not_found");
  }
  // The duplicate check uses the course's resolved year, not necessarily `yearId`.
  if (hasLiveCourse(view, year, classId, subjectId, givenId)) {
    refuseTeaching(kCourseTaken, kCourseTakenCode);
  }

  PlannedChanges planned;
  // Only new courses draw an id from `random`; an edit keeps its id.
  planned.id = givenId.empty() ? newUuid(random) : givenId;
  overwrite(data, "id", planned.id);
  overwrite(data, "schoolId", std::string(schoolId));
  overwrite(data, "schoolYearId", year);
  overwrite(data, "classId", classId);
  overwrite(data, "subjectId", subjectId);
  overwrite(data, "teacherId", nullableText(teacherId));
  overwrite(data, "coefficient", numberJson(form.coefficient));
  overwrite(data, "weeklyMinutes", numberJson(form.weeklyMinutes));
  // Saving always writes "active", so saving an archived course revives it, provided no other live
  // course of the class and subject exists.
  overwrite(data, "status", "active");
  planned.changes.push_back(recordUpsert(kCourseRecord, planned.id, std::move(data)));
  return planned;
}

std::vector<RecordChange> planCourseArchive(const ReadView& view, std::string_view courseId,
                                            const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kCoursesWrite);
  // Archiving needs both permissions; either one missing refuses it.
  requirePermission(acting, kArchivesExecute);
  const RecordPtr course = view.record(kCourseRecord, courseId);
  if (!course) refuseTeaching("Cours introuvable.", "not_found");
  std::vector<RecordChange> changes;
  // The course keeps all its data; only `status` changes.
  Json data = course->parsedData();
  overwrite(data, "status", std::string(kArchivedStatus));
  changes.push_back(recordUpsert(kCourseRecord, courseId, std::move(data)));
  // Every timetable session is scanned. Only those of this course whose status is exactly "active"
  // are archived, after the course change in the same batch.
  for (const RecordPtr& session : view.records(kTimetableSessionRecord)) {
    Json sessionData = session->parsedData();
    if (fieldText(sessionData, {"courseId"}) != courseId) continue;
    if (recordStatusOr(sessionData) != "active") continue;
    overwrite(sessionData, "status", std::string(kArchivedStatus));
    changes.push_back(
        recordUpsert(kTimetableSessionRecord, session->entityId(), std::move(sessionData)));
  }
  return changes;
}

BulkCourseRequest bulkCourseRequestFromJson(const Json& json) {
  // The class, subject, teacher and numbers read as the course form's.
  Json form = json;
  // The form parser is reused for the subject, teacher and numbers. `classId` is blanked on the
  // copy because the bulk request carries `classIds` instead.
  form["classId"] = "";
  const CourseForm read = courseFormFromJson(form);
  BulkCourseRequest request{.subjectId = read.subjectId,
                            .teacherId = read.teacherId,
                            .coefficient = read.coefficient,
                            .weeklyMinutes = read.weeklyMinutes};
  // A missing or non-array `classIds` gives an empty list, which createCoursesInTurn then refuses.
  // Non-string entries are dropped, and strings are kept untrimmed here.
  const auto classIds = json.find("classIds");
  if (classIds != json.end() && classIds->is_array()) {
    for (const Json& id : *classIds) {
      if (id.is_string()) request.classIds.push_back(id.get<std::string>());
    }
  }
  return request;
}

BulkCourseResult createCoursesInTurn(
    const std::function<ReadView()>& read,
    const std::function<void(const std::vector<RecordChange>&)>& commit, std::string_view schoolId,
    std::string_view yearId, const BulkCourseRequest& request,
    const std::optional<ActivePostContext>& acting, RandomSource& random) {
  requirePermission(acting, kCoursesWrite);
  std::vector<std::string> classIds;
  std::set<std::string> seen;
  // Trims, drops empties and removes duplicates while keeping first-seen order: [" c1", "c1", "",
  // "c2"] becomes ["c1", "c2"].
  for (const std::string& id : request.classIds) {
    const std::string classId = trimmed(id);
    if (!classId.empty() && seen.insert(classId).second) classIds.push_back(classId);
  }
  if (classIds.empty()) refuseTeaching("Sélectionnez au moins une classe.");
  // Only `classId` differs between these forms and it is non-empty, so in effect this checks the
  // subject and the numbers.
  for (const std::string& classId : classIds) {
    const std::vector<std::string> messages = validateCourseForm(bulkCourseForm(request, classId));
    if (!messages.empty()) refuseTeaching(messages.front());
  }

  {
    // One view serves the whole pre-check. It uses the context `yearId`, the year each new course
    // will take.
    const ReadView view = read();
    std::vector<std::string> taken;
    bool anyTaken = false;
    for (const std::string& classId : classIds) {
      if (!hasLiveCourse(view, yearId, classId, trimmed(request.subjectId), "")) continue;
      anyTaken = true;
      // A conflicting class with no record or no name still triggers the refusal but is left out
      // of the list of names.
      if (const RecordPtr schoolClass = view.record(kClassRecord, classId)) {
        const std::string name = dataText(*schoolClass, {"name"});
        if (!name.empty()) taken.push_back(name);
      }
    }
    if (anyTaken) {
      const std::string names =
          taken.empty() ? std::string("au moins une classe sélectionnée") : joinedWith(taken, ", ");
      refuseTeaching("Un cours existe déjà pour " + names + ". Aucun nouveau cours n’a été créé.",
                     kCourseTakenCode);
    }
  }

  BulkCourseResult result;
  std::vector<std::string> failures;
  for (const std::string& classId : classIds) {
    // A fresh view per class lets planCourseSave's duplicate check see courses committed for
    // earlier classes.
    const ReadView view = read();
    try {
      const PlannedChanges planned =
          planCourseSave(view, schoolId, yearId, bulkCourseForm(request, classId), acting, random);
      commit(planned.changes);
      ++result.created;
    } catch (const std::exception& error) {
      // Whatever stops one class's course (a rule, the store's scope check) is reported
      // beside the class, and the next class is tried.
      ++result.failed;
      // Every failure is counted, but only the first three are described in the message.
      if (failures.size() < 3) {
        std::string name;
        if (const RecordPtr schoolClass = view.record(kClassRecord, classId)) {
          name = dataText(*schoolClass, {"name"});
        }
        // The non-breaking space before the colon follows French typography. The class id stands
        // in when no name is found.
        failures.push_back((name.empty() ? classId : name) + "\u00a0: " + error.what());
      }
    }
  }
  // French plurals: "1 cours créé", "2 cours créés", "0 cours créé"; "1 échec", "2 échecs".
  const std::string created =
      std::to_string(result.created) + (result.created > 1 ? " cours créés" : " cours créé");
  // With 2 created and 1 failed this gives "2 cours créés, 1 échec. <class> : <message>".
  if (result.failed == 0) {
    result.message = created + ".";
  } else {
    result.message = created + ", " + std::to_string(result.failed) +
                     (result.failed > 1 ? " échecs. " : " échec. ") + joinedWith(failures, " · ");
  }
  return result;
}

std::string saveRemoteCourse(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                             std::string_view yearId, const CourseForm& form,
                             RandomSource& random) {
  const std::string schoolId = teachingSchoolId(store);
  // Planning and writing share the same store: the plan is computed on its current view, then
  // applied with mutate.
  PlannedChanges planned = planCourseSave(store.readView(), schoolId, yearId, form, acting, random);
  store.mutate(planned.changes);
  return planned.id;
}

BulkCourseResult createRemoteCourses(WorkspaceStore& store,
                                     const std::optional<ActivePostContext>& acting,
                                     std::string_view yearId, const BulkCourseRequest& request,
                                     RandomSource& random) {
  // Each class's changes reach the store through a separate mutate call.
  const std::string schoolId = teachingSchoolId(store);
  return createCoursesInTurn(
      [&store] { return store.readView(); },
      [&store](const std::vector<RecordChange>& changes) { store.mutate(changes); }, schoolId,
      yearId, request, acting, random);
}

void archiveRemoteCourse(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                         std::string_view courseId) {
  teachingSchoolId(store);
  store.mutate(planCourseArchive(store.readView(), courseId, acting));
}

}  // namespace vantrel
