#include "classes/class_file_csv.h"

#include <cmath>
#include <cstdio>

#include "records/search.h"
#include "support/french_text.h"

namespace vantrel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool startsLikeFormula(const std::string& text) {
  if (text.empty()) return false;
  const char first = text.front();
  return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
         first == '\r';
}

std::string numberText(double number) {
  if (!std::isfinite(number)) return "";
  if (std::floor(number) == number && std::fabs(number) < 1e15) {
    return std::to_string(static_cast<long long>(number));
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", number);
  return buffer;
}

std::string quoted(const CsvValue& value) {
  std::string text;
  if (const std::string* string = std::get_if<std::string>(&value)) {
    text = startsLikeFormula(*string) ? "'" + *string : *string;
  } else {
    text = numberText(std::get<double>(value));
  }
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void appendLine(std::string& content, const std::vector<CsvValue>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) content += ';';
    content += quoted(values[i]);
  }
  content += "\r\n";
}

std::string sexLabel(std::string_view gender) {
  const std::string lower = lowerFrench(gender);
  if (lower == "f" || lower == "female" || lower == "féminin") return "Féminin";
  if (lower == "m" || lower == "male" || lower == "masculin") return "Masculin";
  return "Non renseigné";
}

}  // namespace

std::string csvTable(const std::vector<std::string>& headers,
                     const std::vector<std::vector<CsvValue>>& rows) {
  std::string content(kByteOrderMark);
  appendLine(content, std::vector<CsvValue>(headers.begin(), headers.end()));
  for (const std::vector<CsvValue>& row : rows) appendLine(content, row);
  return content;
}

std::optional<CsvFile> classTabCsv(const ClassWorkspace& workspace, std::string_view tab,
                                   std::string_view search) {
  std::vector<std::string> headers;
  std::vector<std::vector<CsvValue>> rows;
  if (tab == "students") {
    headers = {"Élève", "Matricule", "Sexe", "Responsable", "Téléphone", "Statut"};
    for (const ClassStudent& student : workspace.students) {
      if (!matchesSearch(
              {student.fullName, student.matricule, student.guardianName, student.guardianPhone},
              search)) {
        continue;
      }
      rows.push_back({student.fullName, student.matricule, sexLabel(student.gender),
                      student.guardianName, student.guardianPhone,
                      enrollmentStatusLabel(student.status)});
    }
  } else if (tab == "results") {
    headers = {"Matière", "Moyenne", "Moyenne précédente", "Couverture"};
  } else {
    return std::nullopt;
  }
  return CsvFile{.fileName = workspace.file.row.name + "-" + std::string(tab) + ".csv",
                 .mimeType = "text/csv;charset=utf-8",
                 .content = csvTable(headers, rows)};
}

}  // namespace vantrel
