/*
 * Builds the export dataset of a resource list in two passes over the rows. The first pass checks,
 * for each declared column, whether any row's cell carries a non-blank meta, which decides whether
 * an extra "<key>.meta" column follows it. The second pass flattens each row into value and meta
 * by column key. Filter texts follow the declaration's filters in their order, not the context's.
 */
#include "screens/list_export.h"

#include <stdexcept>

#include "support/text.h"

namespace vantrel {
namespace {

std::string_view columnType(CellKind cell) {
  switch (cell) {
    case CellKind::kMoney:
      return "money";
    case CellKind::kStatus:
      return "status";
    case CellKind::kNumber:
    case CellKind::kProgress:
      return "number";
    default:
      return "text";
  }
}

// An object cell without a "value" member gives null; a plain value is returned unchanged.
Json cellValue(const Json& cell) {
  if (cell.is_object()) return cell.value("value", Json());
  return cell;
}

Json cellMeta(const Json& cell) {
  if (!cell.is_object()) return Json();
  return cell.value("meta", Json());
}

// A meta of only spaces counts as absent: in the test, the status meta "  " adds no column.
// Numbers and other non-string values are never blank.
bool isBlank(const Json& value) {
  return value.is_null() || (value.is_string() && trimmed(value.get<std::string>()).empty());
}

Json cellOf(const Json& row, const std::string& key) {
  const auto found = row.find(key);
  return found == row.end() ? Json() : *found;
}

// Context filters with no declared counterpart are ignored. Among options with the chosen value,
// the last one gives the label; a value no option offers appears as itself.
Json filterTexts(const ResourceListLayout& layout, const ListExportContext& context) {
  Json texts = Json::array();
  const std::string search = trimmed(context.search);
  if (!search.empty()) texts.push_back("Recherche\u00a0: " + search);
  for (const ScreenFilter& filter : layout.filters) {
    const auto chosen = context.filters.find(filter.key);
    if (chosen == context.filters.end() || chosen->second.empty()) continue;
    std::string label = chosen->second;
    for (const FilterOption& option : filter.options) {
      if (option.value == chosen->second) label = option.label;
    }
    texts.push_back(label);
  }
  return texts;
}

}  // namespace

Json listExportDataset(const ScreenSpecification& list, const std::vector<Json>& rows,
                       const ListExportContext& context) {
  const auto* layout = std::get_if<ResourceListLayout>(&list.layout);
  if (!layout) throw std::invalid_argument(list.screenId + " is not a resource list");

  Json columns = Json::array();
  std::vector<std::pair<std::string, bool>> keys;  // column key, with a meta column
  for (const TableColumn& column : layout->table.columns) {
    columns.push_back(
        {{"key", column.key}, {"label", column.label}, {"type", columnType(column.cell)}});
    bool withMeta = false;
    // Every row is scanned for each column, and one non-blank meta in any row is enough. Rows
    // without one then get null in that meta column.
    for (const Json& row : rows) withMeta = withMeta || !isBlank(cellMeta(cellOf(row, column.key)));
    if (withMeta) {
      columns.push_back(
          {{"key", column.key + ".meta"},
           {"label", column.cell == CellKind::kPerson ? "Matricule" : column.label + " · détail"},
           {"type", "text"}});
    }
    keys.emplace_back(column.key, withMeta);
  }

  Json values = Json::array();
  for (const Json& row : rows) {
    Json value = Json::object();
    // Keys come from the declaration, so cells under undeclared keys are dropped and missing cells
    // become null.
    for (const auto& [key, withMeta] : keys) {
      const Json cell = cellOf(row, key);
      value[key] = cellValue(cell);
      if (withMeta) value[key + ".meta"] = cellMeta(cell);
    }
    values.push_back(std::move(value));
  }

  return Json{{"title", list.header.title},
              {"subtitle", list.header.description},
              {"schoolName", context.schoolName},
              {"yearName", context.yearName},
              {"filters", filterTexts(*layout, context)},
              {"columns", std::move(columns)},
              {"rows", std::move(values)}};
}

}  // namespace vantrel
