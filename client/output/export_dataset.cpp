/*
 * Reads a dataset's JSON form into an ExportDataset, checks that every row has one value per
 * column, and gives the local moment of an export. read checks the top-level object, then the text
 * fields and filters, then builds every column shape (the column plus its optional key) before any
 * row, because each row is read through those shapes: an array row by position, an object row by
 * each column's key. Every fault in shape throws OutputError with a French message naming the
 * field, column or line, counted from 1. read does not compare row lengths; validateExportDataset
 * does that separately.
 */
#include "output/export_dataset.h"

#include <ctime>

#include "support/calendar_date.h"

namespace vantrel {
// The reading of a dataset's JSON form. Named, so that the output layer's other files (joined
// with this one in a unity build) may have helpers of the same names.
namespace dataset_json {
namespace {

// The French quotes around a name, with the no-break spaces French typography puts inside.
std::string quotedName(std::string_view name) {
  return "«\u00a0" + std::string(name) + "\u00a0»";
}

// Always throws, so callers such as columnTypeOf and cellOf may end on a call to it without
// returning a value.
[[noreturn]] void malformed(const std::string& what) {
  throw OutputError("Le jeu de données d’export est mal formé\u00a0: " + what + ".");
}

// A missing field and a null one are treated alike: an optional field gives "" and a required one
// throws. A value that is present but not a string throws even when the field is optional.
std::string textField(const Json& object, const char* key, bool required) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    if (required) malformed("le champ " + quotedName(key) + " manque");
    return "";
  }
  if (!found->is_string()) malformed("le champ " + quotedName(key) + " doit être un texte");
  return found->get<std::string>();
}

// A missing or null type means text. Names are matched exactly, so "Money" throws.
ColumnType columnTypeOf(const Json& column, size_t number) {
  const auto found = column.find("type");
  if (found == column.end() || found->is_null()) return ColumnType::kText;
  const std::string where = "de la colonne " + std::to_string(number);
  if (!found->is_string()) malformed("le type " + where + " doit être un texte");
  const std::string type = found->get<std::string>();
  if (type == "text") return ColumnType::kText;
  if (type == "number") return ColumnType::kNumber;
  if (type == "money") return ColumnType::kMoney;
  if (type == "date") return ColumnType::kDate;
  if (type == "status") return ColumnType::kStatus;
  malformed("le type " + quotedName(type) + " " + where +
            " est inconnu (text, number, money, date ou status)");
}

struct ColumnShape {
  ExportColumn column;
  std::string key;  // "" when the column has none
};

// number is the column's place counted from 1. A width, if given, must be a number above zero, so
// 0 and -5 throw. The key stays in the shape only and is used just while rows are read.
ColumnShape columnOf(const Json& json, size_t number) {
  const std::string where = "la colonne " + std::to_string(number);
  if (!json.is_object()) malformed(where + " n’est pas un objet");
  const auto label = json.find("label");
  if (label == json.end() || !label->is_string()) {
    malformed(where + " n’a pas de libellé (texte)");
  }
  ColumnShape shape;
  shape.column.label = label->get<std::string>();
  shape.column.type = columnTypeOf(json, number);
  if (const auto width = json.find("width"); width != json.end() && !width->is_null()) {
    if (!width->is_number() || width->get<double>() <= 0) {
      malformed("la largeur de " + where + " doit être un nombre positif");
    }
    shape.column.width = width->get<double>();
  }
  if (const auto key = json.find("key"); key != json.end() && !key->is_null()) {
    if (!key->is_string()) malformed("la clé de " + where + " doit être un texte");
    shape.key = key->get<std::string>();
  }
  return shape;
}

ExportCell dateCell(const std::string& text, const std::string& where) {
  const std::optional<std::chrono::sys_days> day = parseIsoDate(text);
  if (!day) {
    malformed("la date " + quotedName(text) + " (" + where + ") n’est pas une date aaaa-mm-jj");
  }
  return *day;
}

// Cases are tried in order. A number stays a double whatever the column type, even in a date
// column. A string becomes a day only in a date column. An object with exactly one member, a
// string "date", becomes a day in any column. Booleans, arrays and other objects throw.
ExportCell cellOf(const Json& value, ColumnType type, const std::string& where) {
  if (value.is_null()) return std::monostate{};
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // A date column's texts are its dates; an empty one is an empty cell.
    if (type == ColumnType::kDate && !text.empty()) return dateCell(text, where);
    return text;
  }
  if (value.is_object() && value.size() == 1 && value.contains("date") &&
      value["date"].is_string()) {
    return dateCell(value["date"].get<std::string>(), where);
  }
  malformed("la " + where +
            " n’est ni vide, ni un texte, ni un nombre, ni une date {\"date\": \"aaaa-mm-jj\"}");
}

// number is the row's place counted from 1. An array row may be shorter or longer than the columns
// here.
std::vector<ExportCell> rowOf(const Json& json, const std::vector<ColumnShape>& columns,
                              size_t number) {
  const std::string line = "de la ligne " + std::to_string(number);
  std::vector<ExportCell> row;
  if (json.is_array()) {
    row.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
      // A value beyond the columns has no type: validation refuses the row by its length.
      const ColumnType type = i < columns.size() ? columns[i].column.type : ColumnType::kText;
      row.push_back(cellOf(json[i], type, "valeur " + std::to_string(i + 1) + " " + line));
    }
    return row;
  }
  if (!json.is_object())
    malformed("la ligne " + std::to_string(number) + " n’est ni une liste de valeurs ni un objet");
  row.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnShape& column = columns[i];
    // Checked on each object row, so a keyless column only fails once some row is an object.
    if (column.key.empty()) {
      malformed("la colonne " + std::to_string(i + 1) +
                " n’a pas de clé, alors que les lignes sont des objets");
    }
    const auto found = json.find(column.key);
    // An absent member gives an empty cell. Members that no column names are ignored.
    if (found == json.end()) {
      row.emplace_back(std::monostate{});
    } else {
      row.push_back(
          cellOf(*found, column.column.type, "valeur " + quotedName(column.key) + " " + line));
    }
  }
  return row;
}

}  // namespace

ExportDataset read(const Json& json) {
  if (!json.is_object()) malformed("un objet JSON est attendu");
  ExportDataset dataset;
  dataset.title = textField(json, "title", true);
  dataset.subtitle = textField(json, "subtitle", false);
  dataset.schoolName = textField(json, "schoolName", false);
  dataset.yearName = textField(json, "yearName", false);
  dataset.fileName = textField(json, "fileName", false);

  if (const auto filters = json.find("filters"); filters != json.end() && !filters->is_null()) {
    if (!filters->is_array())
      malformed("le champ " + quotedName("filters") + " doit être une liste");
    for (const Json& filter : *filters) {
      // Null entries are skipped, so [null, "a"] gives one filter, "a".
      if (filter.is_null()) continue;
      if (!filter.is_string()) malformed("les filtres doivent être des textes");
      dataset.filters.push_back(filter.get<std::string>());
    }
  }

  const auto columns = json.find("columns");
  if (columns == json.end() || !columns->is_array()) {
    malformed("le champ " + quotedName("columns") + " doit être une liste de colonnes");
  }
  // All shapes are built before any row, since rowOf needs every column's type and key.
  std::vector<ColumnShape> shapes;
  shapes.reserve(columns->size());
  for (size_t i = 0; i < columns->size(); ++i) shapes.push_back(columnOf((*columns)[i], i + 1));

  const auto rows = json.find("rows");
  if (rows == json.end() || !rows->is_array()) {
    malformed("le champ " + quotedName("rows") + " doit être une liste de lignes");
  }
  dataset.rows.reserve(rows->size());
  for (size_t i = 0; i < rows->size(); ++i)
    dataset.rows.push_back(rowOf((*rows)[i], shapes, i + 1));

  // Columns are moved out of the shapes only after all rows are read, because rowOf still reads
  // the shapes until then.
  dataset.columns.reserve(shapes.size());
  for (ColumnShape& shape : shapes) dataset.columns.push_back(std::move(shape.column));
  return dataset;
}

}  // namespace dataset_json

ExportMoment exportMomentNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r gives the system's local time, not UTC. Seconds are dropped.
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and the +1.
  const std::chrono::year_month_day day{std::chrono::year{local.tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  return ExportMoment{
      .day = std::chrono::sys_days(day), .hour = local.tm_hour, .minute = local.tm_min};
}

// Zero rows pass. The first row whose length differs throws: with 3 columns and a row of 2 values,
// the message reads "3 colonne(s) attendue(s), 2 valeur(s) reçue(s)".
void validateExportDataset(const ExportDataset& dataset) {
  if (dataset.columns.empty()) throw OutputError("L’export ne contient aucune colonne.");
  const size_t expected = dataset.columns.size();
  for (const std::vector<ExportCell>& row : dataset.rows) {
    if (row.size() != expected) {
      throw OutputError("L’export est incohérent\u00a0: " + std::to_string(expected) +
                        " colonne(s) attendue(s), " + std::to_string(row.size()) +
                        " valeur(s) reçue(s).");
    }
  }
}

// Only reads the JSON; it does not call validateExportDataset, which writers such as datasetCsv
// call themselves.
ExportDataset exportDatasetFromJson(const Json& json) {
  return dataset_json::read(json);
}

}  // namespace vantrel
