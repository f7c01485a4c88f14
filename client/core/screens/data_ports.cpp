/*
 * A fixed table of data ports, with an accessor for the whole table and a membership test by key.
 * The table and its string views live for the whole program.
 */
#include "screens/data_ports.h"

#include <algorithm>

namespace vantrel {
namespace {

constexpr DataPort kDataPorts[] = {
    {"classes.list", "listRemoteClassesPage", "classes"},
    {"classes.workspace", "getRemoteClassWorkspace", "classes"},
    {"subjects.list", "listRemoteSubjects", "teaching"},
    {"subjects.detail", "getRemoteSubjectDetail", "teaching"},
    {"courses.list", "listRemoteCourses", "teaching"},
    {"courses.workspace", "getRemoteCourseWorkspace", "teaching"},
    {"teachers.list", "listRemoteTeachers", "teaching"},
    {"teachers.workspace", "getRemoteTeacherWorkspace", "teaching"},
    {"students.list", "listRemoteStudents", "students"},
    {"students.workspace", "getRemoteStudentWorkspace", "students"},
    {"years.list", "listRemoteSchoolYears", "years"},
    {"years.workspace", "getRemoteYearWorkspace", "years"},
};

}  // namespace

std::span<const DataPort> dataPorts() {
  // The span views the static array directly; nothing is copied.
  return kDataPorts;
}

bool isKnownDataPort(std::string_view key) {
  // Exact, case-sensitive comparison of keys over the whole table; readOperation and area play no
  // part in the test.
  return std::any_of(std::begin(kDataPorts), std::end(kDataPorts),
                     [&](const DataPort& port) { return port.key == key; });
}

}  // namespace vantrel
