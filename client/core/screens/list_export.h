#pragma once
// The dataset of a list's export: the whole list as its screen shows it (every row that matches
// the search and the filters, not only the page on screen), with the columns of the screen's
// declaration, the school and the year it belongs to, and the search and filters it was chosen
// by as a person reads them. A file writer turns it into a workbook, a PDF table or CSV.
//
// Pure; callable from any thread.

#include <map>
#include <string>
#include <vector>

#include "screens/screen_specification.h"
#include "support/json.h"

namespace vantrel {

struct ListExportContext {
  std::string schoolName;
  std::string yearName;
  std::string search;
  std::map<std::string, std::string> filters;  // field key → value chosen ("" for all)
};

// The dataset {title, subtitle, schoolName, yearName, filters, columns: [{key, label, type}],
// rows: [{column key: value}]} of the resource list `list`, over `rows`: each row's cells by
// column key, a cell being a value (text, number or null) or {"value": …, "meta": …}.
//  - title and subtitle: the declaration's title and description;
//  - filters: "Recherche : …" first when there is a search, then the label of each chosen
//    filter option (the value itself when the declaration has no such option);
//  - columns: one per declared column, typed by its cell kind (money → "money", status →
//    "status", number and progress → "number", others "text"); a column whose cells carry a
//    secondary value (meta) is followed by a column of those values, "<key>.meta", labelled
//    "Matricule" for a person column and "<label> · détail" otherwise.
// Raises std::invalid_argument when `list` is not a resource list.
Json listExportDataset(const ScreenSpecification& list, const std::vector<Json>& rows,
                       const ListExportContext& context);

}  // namespace vantrel
