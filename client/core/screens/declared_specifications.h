#pragma once
// The screens drawn by the generic screens from a declaration (screen_specification.h): the
// list and the record of the classes, subjects, courses, teachers, students and school years of
// the administration. Their data ports belong to the areas that own those records; the
// declarations only name them.

#include <string_view>
#include <vector>

#include "screens/screen_specification.h"

namespace vantrel {

// The twelve specifications, by area (classes, subjects, courses, teachers, students, years),
// each list before its record. Defined on first use, each through the define… function of its
// pattern: a faulty one raises its UserError then, and again at every later call, so that no
// screen is drawn from a declaration that does not hold.
const std::vector<ScreenSpecification>& declaredSpecifications();

// The declaration of `screenId`, or null when that screen is not drawn from one.
const ScreenSpecification* findSpecification(std::string_view screenId);

}  // namespace vantrel
