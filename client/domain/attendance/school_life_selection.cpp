/*
 * Works out which classes and pupils of a school year a post may work on. A per-year list of
 * classes and active pupils is computed through the view's derived cache, under a key of school
 * and year and against the class, enrollment and student record types. Each call of
 * schoolLifeSelection then filters that shared list by the chosen class and by the post's
 * sections. A class's section is its grading profile id, and each pupil carries the section of his
 * class.
 */
#include "attendance/school_life_selection.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "classes/class_order.h"
#include "classes/class_records.h"
#include "records/derived_values.h"
#include "students/student_records.h"
#include "support/french_text.h"
#include "support/text.h"

namespace vantrel {
namespace {

// With no post, or with a post that has no section list, every section is visible.
bool inSections(const std::optional<ActivePostContext>& acting, const std::string& sectionId) {
  if (!acting || !acting->sectionIds) return true;
  const std::vector<std::string>& sections = *acting->sectionIds;
  return std::find(sections.begin(), sections.end(), sectionId) != sections.end();
}

// sectionId holds the class's grading profile id.
struct SectionClass {
  SchoolLifeClass item;
  std::string sectionId;
};
struct SectionPupil {
  SchoolLifePupil item;
  std::string sectionId;  // his class's
};
// The year's classes and pupils in their screen order, before any post's sections.
struct YearPupils {
  std::vector<SectionClass> classes;
  std::vector<SectionPupil> pupils;
};

std::shared_ptr<const YearPupils> yearPupils(const ReadView& view, std::string_view schoolId,
                                             std::string_view yearId) {
  const std::string key =
      "attendance.yearPupils:" + std::string(schoolId) + ":" + std::string(yearId);
  return view.derived<YearPupils>(key, {kClassRecord, kEnrollmentRecord, kStudentRecord}, [&] {
    YearPupils year;
    // Holds pointers into `records`. These stay valid because the map is used only inside this
    // lambda, while `records` is alive.
    std::unordered_map<std::string, const ClassRecord*> classes;
    const std::vector<ClassRecord> records = yearClasses(view, schoolId, yearId);
    for (const ClassRecord& record : records) {
      classes.emplace(record.id, &record);
      year.classes.push_back({{record.id, record.name}, record.gradingProfileId});
    }
    // The sort is stable, so classes with equal names keep the order yearClasses returned.
    std::stable_sort(year.classes.begin(), year.classes.end(),
                     [](const SectionClass& a, const SectionClass& b) {
                       return compareClassNames(a.item.label, b.item.label) < 0;
                     });
    const std::unordered_map<std::string_view, RecordPtr> students = view.recordMap(kStudentRecord);
    for (const RecordPtr& record : view.records(kEnrollmentRecord)) {
      const EnrollmentRecord enrollment = readEnrollment(*record);
      // Enrollments of other years, and any that are not active (for example withdrawn), are
      // skipped.
      if (enrollment.schoolYearId != yearId || enrollment.status != "active") continue;
      const auto found = classes.find(enrollment.classId);
      const auto student = students.find(enrollment.studentId);
      // An enrollment whose class is not among the year's classes, or whose student record is
      // missing, is dropped.
      if (found == classes.end() || student == students.end()) continue;
      // A student record of another school is dropped even when its enrollment and class match.
      if (!inSchool(*student->second, schoolId)) continue;
      const StudentRecord pupil = readStudentWithoutPhoto(*student->second);
      year.pupils.push_back({{.id = pupil.id,
                              .enrollmentId = enrollment.id,
                              .classId = enrollment.classId,
                              .className = found->second->name,
                              .fullName = firstNameFirst(pupil.firstName, pupil.lastName),
                              .matricule = pupil.matricule},
                             found->second->gradingProfileId});
    }
    // Pupils with the same full name keep their enrollment order. In the small school the order
    // comes out as Aïcha BELLO, Bruno DOSSOU, Édouard HOUNSOU.
    std::stable_sort(year.pupils.begin(), year.pupils.end(),
                     [](const SectionPupil& a, const SectionPupil& b) {
                       return compareFrench(a.item.fullName, b.item.fullName) < 0;
                     });
    return year;
  });
}

}  // namespace

// Each part is trimmed and the joined name is trimmed again, so ("", " BELLO ") gives "BELLO" with
// no leading blank.
std::string firstNameFirst(std::string_view firstName, std::string_view lastName) {
  const std::string name = trimmed(trimmed(firstName) + " " + trimmed(lastName));
  return name.empty() ? "Élève" : name;
}

std::string matriculeLabel(std::string_view matricule) {
  return matricule.empty() ? "Sans matricule" : std::string(matricule);
}

// Zero takes the plural, for example "0 incidents".
std::string countText(size_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

SchoolLifeSelection schoolLifeSelection(const ReadView& view, std::string_view schoolId,
                                        std::string_view yearId, std::string_view classId,
                                        const std::optional<ActivePostContext>& acting) {
  const std::shared_ptr<const YearPupils> year = yearPupils(view, schoolId, yearId);
  // An empty choice keeps the pupils of every class.
  const std::string chosen = trimmed(classId);
  SchoolLifeSelection selection;
  // Classes are filtered by section only, never by the chosen class, so the screen still lists
  // every class it can switch to.
  for (const SectionClass& entry : year->classes) {
    if (inSections(acting, entry.sectionId)) selection.classes.push_back(entry.item);
  }
  for (const SectionPupil& entry : year->pupils) {
    if (!chosen.empty() && entry.item.classId != chosen) continue;
    if (inSections(acting, entry.sectionId)) selection.pupils.push_back(entry.item);
  }
  return selection;
}

}  // namespace vantrel
