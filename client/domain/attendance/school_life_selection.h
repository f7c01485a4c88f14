#pragma once
// Which classes and pupils the attendance and discipline screens work on: the year's classes
// the post sees and the pupils actively enrolled in them, in the order both screens list them.
//
// Pure functions of the read view. The view is already narrowed to the post's sections; the
// selection applies the post's sections again, so that a view that is not narrowed (a test, a
// reader of the whole school) gives the same answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"

namespace vantrel {

struct SchoolLifeClass {
  std::string id;
  std::string label;  // the class's name
};

struct SchoolLifePupil {
  std::string id;  // the pupil's
  std::string enrollmentId;
  std::string classId;
  std::string className;
  std::string fullName;   // first name, a blank, last name
  std::string matricule;  // "" without one
};

struct SchoolLifeSelection {
  // The year's classes that are not archived, inside the post's sections, by name in French
  // order (numbers by their value, case and accents ignored).
  std::vector<SchoolLifeClass> classes;
  // The year's active enrollments (of `classId` when one is asked) whose class is among those
  // classes, by full name in French order.
  std::vector<SchoolLifePupil> pupils;
};

SchoolLifeSelection schoolLifeSelection(const ReadView& view, std::string_view schoolId,
                                        std::string_view yearId, std::string_view classId,
                                        const std::optional<ActivePostContext>& acting);

// The first name(s), a blank, the last name, trimmed; "Élève" without names.
std::string firstNameFirst(std::string_view firstName, std::string_view lastName);

// "Sans matricule" for a blank matricule, else the matricule.
std::string matriculeLabel(std::string_view matricule);

// "<n> <singular>" when n is 1, else "<n> <plural>".
std::string countText(size_t count, std::string_view singular, std::string_view plural);

}  // namespace vantrel
