#pragma once
// The export dataset of the posts screen ("Postes & accès"): every post of the school as the
// screen lists it — its label and holder, role, sections, protection, devices and status — in
// the dataset form of screens/list_export.h, for the workbook and PDF writers.
//
// Pure; callable from any thread.

#include <string>
#include <vector>

#include "posts/post_summary.h"
#include "support/json.h"

namespace vantrel {

// {title, subtitle, schoolName, yearName, filters: [], columns: [{key, label, type}], rows}.
Json postsExportDataset(const std::vector<PostSummary>& posts, const std::string& schoolName,
                        const std::string& yearName);

}  // namespace vantrel
