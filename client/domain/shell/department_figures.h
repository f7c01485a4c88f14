#pragma once
// The two short figures each department card of the launcher shows, worded from the school's
// statistics. The finance figures need `finance.read`.

#include <map>
#include <string>
#include <vector>

#include "school/school_context.h"

namespace vantrel {

// Keyed by department ("direction", "administration", "pedagogy", "finance"); a department
// without figures for this post is absent.
std::map<std::string, std::vector<std::string>> departmentFigures(
    const SchoolStats& stats, const std::vector<std::string>& permissions);

}  // namespace vantrel
