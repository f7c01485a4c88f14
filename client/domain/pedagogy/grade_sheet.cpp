/*
 * Builds the grade sheet read model for one query. It checks that the acting post may read grades,
 * then settles the context in order: year, the reachable classes and the chosen class, the grading
 * profile, periods, active courses and the chosen course, and finally the period with its lock
 * state. It then gathers the course's evaluations for that period as sorted columns and the active
 * pupils sorted by name. Each column's grade entries are indexed by pupil once, so cells, column
 * counts, column averages and each pupil's course average all read the same entries. When no class
 * is reachable, the sheet returns early with only the year, the class list and the profile filled
 * in.
 */
#include "pedagogy/grade_sheet.h"

#include <algorithm>
#include <unordered_map>

#include "access/guards.h"
#include "classes/class_order.h"
#include "classes/class_records.h"
#include "grading/evaluation_types.h"
#include "grading/period_locks.h"
#include "pedagogy/course_averages.h"
#include "pedagogy/evaluation_records.h"
#include "records/accessors.h"
#include "students/student_records.h"
#include "support/french_text.h"
#include "support/text.h"
#include "teaching/course_rows.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// Column type label used when the evaluation's type record is unknown or has an empty name, as for
// the test's "t-gone" type.
constexpr std::string_view kUnknownTypeName = "Évaluation";
// Used only as the course option's meta; the sheet's teacherName stays unset for such a course.
constexpr std::string_view kNoTeacher = "Sans enseignant";

// A post holding the review permission passes at once; otherwise requirePermission decides on the
// write permission, so a post with neither gets that guard's refusal (the test expects a UserError
// for a post holding only results.read).
void requireGradesReader(const std::optional<ActivePostContext>& acting) {
  if (isPermissionAllowed(acting, kGradesReview)) return;
  requirePermission(acting, kGradesWrite);
}

// Returns "" for an empty id, an unknown record or a record without schoolYearId, so resolveYear
// falls through to its next source.
std::string recordYear(const ReadView& view, std::string_view type, std::string_view id) {
  if (id.empty()) return "";
  const RecordPtr record = view.record(type, id);
  return record ? dataText(*record, {"schoolYearId"}) : "";
}

// The class of a course; "" for an unknown course.
std::string recordClass(const ReadView& view, std::string_view courseId) {
  if (courseId.empty()) return "";
  const RecordPtr course = view.record(kCourseRecord, courseId);
  return course ? dataText(*course, {"classId"}) : "";
}

// Takes the first non-empty year from the query, the course, the class and then the period.
// Failing that, it takes the school's first year record whose status is "active", else the
// school's first year record in record order, else "".
std::string resolveYear(const ReadView& view, std::string_view schoolId,
                        const GradeSheetQuery& query) {
  // The list order is the precedence: an explicit yearId wins even when the query's course belongs
  // to another year.
  for (const std::string& year :
       {trimmed(query.yearId), recordYear(view, kCourseRecord, trimmed(query.courseId)),
        recordYear(view, kClassRecord, trimmed(query.classId)),
        recordYear(view, kPeriodRecordType, trimmed(query.periodId))}) {
    if (!year.empty()) return year;
  }
  std::string first;
  for (const RecordPtr& record : view.records(kYearRecordType)) {
    if (!belongsToSchool(*record, schoolId)) continue;
    // In the test school, y0 is closed and comes first, so y1 is returned only because its status
    // is "active".
    if (dataText(*record, {"status"}) == "active") return std::string(record->entityId());
    if (first.empty()) first = std::string(record->entityId());
  }
  return first;
}

// Returns a pointer into items to the first element whose id matches, or nullptr for an empty id
// or no match; the pointer is valid only while the vector is left unchanged.
template <typename Item, typename IdOf>
const Item* findById(const std::vector<Item>& items, std::string_view id, IdOf idOf) {
  if (id.empty()) return nullptr;
  const auto found =
      std::find_if(items.begin(), items.end(), [&](const Item& item) { return idOf(item) == id; });
  return found == items.end() ? nullptr : &*found;
}

const ClassPeriod* choosePeriod(const ReadView& view, const std::vector<ClassPeriod>& periods,
                                std::string_view requestedId) {
  const auto idOf = [](const ClassPeriod& period) -> const std::string& { return period.id; };
  if (const ClassPeriod* listed = findById(periods, requestedId, idOf)) return listed;
  // The requested period is not among this class's periods, for example another section's period,
  // so it is matched by position: querying class A with c2 (position 2) gives t2 even though t2 is
  // a draft.
  if (const RecordPtr requested =
          requestedId.empty() ? nullptr : view.record(kPeriodRecordType, requestedId)) {
    const int64_t position = readClassPeriod(*requested).position;
    for (const ClassPeriod& period : periods) {
      if (period.position == position) return &period;
    }
  }
  // An unknown or unmatched id falls back to the first "open" period, then to the first listed
  // one; nullptr results only when periods is empty.
  for (const ClassPeriod& period : periods) {
    if (period.status == "open") return &period;
  }
  return periods.empty() ? nullptr : &periods.front();
}

std::vector<GradeSheetEvaluation> evaluationColumns(const ReadView& view,
                                                    std::vector<EvaluationRecord> evaluations,
                                                    const GradingProfile& profile) {
  // The vector is taken by value, so sorting leaves the caller's copy untouched, and the stable
  // sort keeps record order among full ties. occurredOn is compared as text. In the test,
  // Interrogation (2026-09-20) precedes Devoir 9 and Devoir 10 (both 2026-10-01, ordered 9 before
  // 10 by compareClassNames), and Composition at position 2 comes last despite its earlier date.
  std::stable_sort(evaluations.begin(), evaluations.end(),
                   [](const EvaluationRecord& a, const EvaluationRecord& b) {
                     if (a.position != b.position) return a.position < b.position;
                     if (a.occurredOn != b.occurredOn) return a.occurredOn < b.occurredOn;
                     return compareClassNames(a.title, b.title) < 0;
                   });
  // Built once, so each column's type name is a lookup rather than a scan of the type records.
  const RecordIndex types(view, kEvaluationTypeType);
  std::vector<GradeSheetEvaluation> columns;
  columns.reserve(evaluations.size());
  for (const EvaluationRecord& evaluation : evaluations) {
    const std::string typeName = types.text(evaluation.evaluationTypeId, "name");
    columns.push_back(
        {.id = evaluation.id,
         .title = evaluation.title,
         .evaluationTypeName = typeName.empty() ? std::string(kUnknownTypeName) : typeName,
         .scale = evaluation.scaleOr(profile.defaultScale),
         .position = evaluation.position,
         .occurredOn = evaluation.occurredOn,
         .status = evaluation.status,
         .version = evaluation.version});
  }
  return columns;
}

// Holds the student's matricule and full name next to the enrollment, read once, so the sort below
// does not look records up again.
struct Pupil {
  EnrollmentRecord enrollment;
  std::string matricule;
  std::string fullName;
};

std::vector<Pupil> classPupils(const ReadView& view, const std::vector<EnrollmentRecord>& active) {
  std::vector<Pupil> pupils;
  pupils.reserve(active.size());
  for (const EnrollmentRecord& enrollment : active) {
    const RecordPtr record = view.record(kStudentRecord, enrollment.studentId);
    // An unknown student record yields an empty StudentRecord, so the enrollment still gets a row,
    // with an empty name and matricule.
    const StudentRecord student = record ? readStudentWithoutPhoto(*record) : StudentRecord{};
    pupils.push_back({enrollment, student.matricule, studentFullName(student)});
  }
  // Orders rows by compareFrench on the full name, then by matricule as plain text; with the
  // stable sort, pupils tied on both keep enrollment order.
  std::stable_sort(pupils.begin(), pupils.end(), [](const Pupil& a, const Pupil& b) {
    if (const int order = compareFrench(a.fullName, b.fullName); order != 0) return order < 0;
    return a.matricule < b.matricule;
  });
  return pupils;
}

}  // namespace

GradeWorkspace getRemoteGradeWorkspace(const ReadView& view, std::string_view schoolId,
                                       const GradeSheetQuery& query,
                                       const std::optional<ActivePostContext>& acting) {
  // The guard runs before anything is read, so a refused post gets no partial sheet.
  requireGradesReader(acting);
  GradeWorkspace sheet;
  sheet.yearId = resolveYear(view, schoolId, query);

  std::vector<ClassRecord> classes;
  // Only active classes the post reaches become selectable; the vector is local, so the records
  // are moved out of it.
  for (ClassRecord& schoolClass : yearClasses(view, schoolId, sheet.yearId)) {
    if (schoolClass.status == "active" && postReachesClass(acting, schoolClass)) {
      classes.push_back(std::move(schoolClass));
    }
  }
  // sheet.classes follows this order, and the fallback class is the first after sorting: CM1 in
  // the test school, ahead of CM2 and 6e.
  sortClasses(
      classes, [](const ClassRecord& c) { return c.name; },
      [](const ClassRecord& c) { return c.level; });
  for (const ClassRecord& schoolClass : classes) {
    sheet.classes.push_back({schoolClass.id, schoolClass.name, ""});
  }

  const auto classIdOf = [](const ClassRecord& c) -> const std::string& { return c.id; };
  const std::string requestedCourse = trimmed(query.courseId);
  // The requested course's class is tried first, and it counts only if it is among the reachable
  // classes; this is why course maths-B with classId A settles on class B.
  const ClassRecord* schoolClass = findById(classes, recordClass(view, requestedCourse), classIdOf);
  if (!schoolClass) schoolClass = findById(classes, trimmed(query.classId), classIdOf);
  if (!schoolClass && !classes.empty()) schoolClass = &classes.front();
  // The profile is resolved even with no class (an empty class id), so the early return below
  // still carries one.
  sheet.gradingProfile = resolveGradingProfile(view, schoolId, schoolClass ? schoolClass->id : "");
  // With no reachable class, classId, courses, periods, evaluations and students all stay empty.
  if (!schoolClass) return sheet;
  sheet.classId = schoolClass->id;
  sheet.className = schoolClass->name;

  const std::vector<ClassPeriod> periods = classPeriods(view, sheet.yearId, *schoolClass);
  for (const ClassPeriod& period : periods) {
    sheet.periods.push_back({period.id, period.name, period.status});
  }

  std::vector<CourseRow> courses = yearCourses(view, sheet.yearId, schoolClass->id);
  // Non-active courses are removed before listing and choosing, so a query naming an archived
  // course falls back to the first active course.
  std::erase_if(courses, [](const CourseRow& course) { return course.status != "active"; });
  std::stable_sort(courses.begin(), courses.end(), [](const CourseRow& a, const CourseRow& b) {
    return compareClassNames(a.subjectName, b.subjectName) < 0;
  });
  for (const CourseRow& course : courses) {
    sheet.courses.push_back(
        {course.id, course.subjectName,
         course.teacherName.empty() ? std::string(kNoTeacher) : course.teacherName});
  }
  const auto courseIdOf = [](const CourseRow& c) -> const std::string& { return c.id; };
  // The requested course counts only if it is one of this class's active courses, else the first
  // course is used. With no course at all, courseId stays "", which is then passed to the lock and
  // evaluation lookups and skips the pupils' course averages.
  const CourseRow* course = findById(courses, requestedCourse, courseIdOf);
  if (!course && !courses.empty()) course = &courses.front();
  if (course) {
    sheet.courseId = course->id;
    sheet.courseName = course->subjectName;
    // teacherName stays nullopt for a teacherless course, unlike the option meta, which shows
    // kNoTeacher.
    if (!course->teacherName.empty()) sheet.teacherName = course->teacherName;
  }

  const ClassPeriod* period = choosePeriod(view, periods, trimmed(query.periodId));
  if (period) {
    sheet.periodId = period->id;
    sheet.periodName = period->name;
    // Computed only when a period was chosen; otherwise locked stays false and periodId stays "".
    sheet.locked = isGradeContextLocked(view, period->id, schoolClass->id, sheet.courseId);
  }

  // The active enrollments define both the rows and the pupils that markCounts sees.
  const std::vector<EnrollmentRecord> active =
      activeClassEnrollments(view, sheet.yearId, schoolClass->id);
  const std::vector<Pupil> pupils = classPupils(view, active);
  std::vector<EvaluationRecord> evaluations =
      periodCourseEvaluations(view, sheet.periodId, sheet.courseId, sheet.yearId);
  sheet.evaluations = evaluationColumns(view, std::move(evaluations), sheet.gradingProfile);

  // The entries of the shown evaluations; for a pupil with two entries of one evaluation the
  // later one in record order stands, as in the averages.
  const std::shared_ptr<const EntriesByEvaluation> entries = entriesByEvaluation(view);
  // resultEvaluations[i] and cellEntries[i] line up with sheet.evaluations[i], while resultEntries
  // pools every column's entries for the average functions.
  std::vector<ResultEvaluation> resultEvaluations;
  std::vector<ResultEntry> resultEntries;
  std::vector<std::string> studentIds;
  for (const Pupil& pupil : pupils) studentIds.push_back(pupil.enrollment.studentId);
  // The string_view keys point into the entries held through `entries`, which this function keeps
  // alive until it returns.
  std::vector<std::unordered_map<std::string_view, const GradeEntryRecord*>> cellEntries;
  for (GradeSheetEvaluation& column : sheet.evaluations) {
    const std::vector<GradeEntryRecord>& own = entries->of(column.id);
    // The counts come from markCounts over only this column's entries and the active enrollments.
    const MarkCounts counts = markCounts(own, active);
    column.enteredCount = counts.entered;
    column.missingCount = counts.missing;
    resultEvaluations.push_back({column.id, sheet.courseId, column.scale});
    auto& byStudent = cellEntries.emplace_back();
    for (const GradeEntryRecord& entry : own) {
      // A later entry for the same pupil overwrites an earlier one, so the last one in record
      // order fills the cell.
      byStudent[entry.studentId] = &entry;
      resultEntries.push_back(
          {entry.studentId, entry.evaluationId, entry.entryStatus, entry.score});
    }
  }
  // Averages are taken over studentIds, the active pupils only. In the test, Devoir 9 averages
  // 7.5, from Ahouansou's 15 and Ézin's absence counted as 0, while the withdrawn Gbaguidi's 7 is
  // left out.
  for (size_t i = 0; i < sheet.evaluations.size(); ++i) {
    sheet.evaluations[i].average =
        evaluationAverage(resultEvaluations[i], studentIds, resultEntries, sheet.gradingProfile);
  }

  for (const Pupil& pupil : pupils) {
    GradeSheetStudent row{.id = pupil.enrollment.studentId,
                          .enrollmentId = pupil.enrollment.id,
                          .matricule = pupil.matricule,
                          .fullName = pupil.fullName};
    for (size_t i = 0; i < sheet.evaluations.size(); ++i) {
      // Every cell starts as a "missing" cell with no id and version 0; a found entry overwrites
      // these fields.
      GradeSheetCell cell{.evaluationId = sheet.evaluations[i].id,
                          .studentId = row.id,
                          .enrollmentId = pupil.enrollment.id,
                          .entryStatus = std::string(kEntryMissing)};
      const auto found = cellEntries[i].find(row.id);
      if (found != cellEntries[i].end()) {
        const GradeEntryRecord& entry = *found->second;
        cell.id = entry.id;
        cell.score = entry.score;
        cell.entryStatus = entry.entryStatus;
        // An empty note is left as nullopt rather than "".
        if (!entry.note.empty()) cell.note = entry.note;
        cell.version = entry.version;
      }
      row.cells.push_back(std::move(cell));
    }
    // Without a course, row.average stays empty.
    if (!sheet.courseId.empty()) {
      row.average = courseAverage(row.id, sheet.courseId, resultEvaluations, resultEntries,
                                  sheet.gradingProfile)
                        .average;
    }
    sheet.students.push_back(std::move(row));
  }
  return sheet;
}

}  // namespace vantrel
