// vantrel-render: an export dataset, read as JSON, written as a styled workbook, a PDF table or
// a CSV file — the output path's extension decides which. For support staff, scripts, and
// black-box tests of the output layer.
//
//   vantrel-render JEU.json SORTIE.xlsx|SORTIE.pdf|SORTIE.csv
//   vantrel-render --help
//
// The dataset is the JSON form of client/output/export_dataset.h (the one `lists.export`
// answers). The file is dated with the machine's local time. Exit status: 0 when the file is
// written, 1 when the dataset cannot be read or the file cannot be written, 2 for a wrong
// command line; every failure prints one French sentence on stderr.

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "output/csv_file.h"
#include "output/export_dataset.h"
#include "output/styled_workbook.h"
#include "output/table_pdf.h"
#include "support/json_parse.h"

namespace {

using namespace vantrel;

constexpr int kWritten = 0;
constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;

constexpr std::string_view kUsage =
    "Utilisation\u00a0: vantrel-render JEU.json SORTIE.xlsx|SORTIE.pdf|SORTIE.csv\n"
    "\n"
    "Lit un jeu de données d’export (JSON) et écrit le fichier SORTIE, dont l’extension\n"
    "choisit la forme\u00a0:\n"
    "  .xlsx  classeur mis en forme\n"
    "  .pdf   tableau PDF prêt à partager\n"
    "  .csv   texte CSV (UTF-8, séparateur «\u00a0;\u00a0»)\n"
    "\n"
    "Le jeu de données est un objet {title, subtitle, schoolName, yearName, fileName, filters,\n"
    "columns: [{label, type, width}], rows}. Un fichier existant est remplacé.\n"
    "Code de sortie\u00a0: 0 fichier écrit, 1 jeu de données ou écriture refusés, 2 ligne de\n"
    "commande incorrecte.\n";

// A failure the program reports: its French sentence and exit status.
struct Failure {
  std::string message;
  int status = kFailed;
};

std::string inQuotes(const std::filesystem::path& path) {
  return "«\u00a0" + path.string() + "\u00a0»";
}

enum class FileKind { kWorkbook, kPdf, kCsv };

FileKind kindOf(const std::filesystem::path& output) {
  std::string extension = output.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == ".xlsx") return FileKind::kWorkbook;
  if (extension == ".pdf") return FileKind::kPdf;
  if (extension == ".csv") return FileKind::kCsv;
  const std::string what =
      extension.empty() ? "Le fichier à écrire " + inQuotes(output) + " n’a pas d’extension"
                        : "L’extension " + inQuotes(extension) + " n’est pas prise en charge";
  throw Failure{what + "\u00a0: choisissez .xlsx, .pdf ou .csv.", kWrongUsage};
}

std::string readWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    throw Failure{"Le jeu de données " + inQuotes(path) + " est introuvable."};
  }
  if (std::filesystem::is_directory(path, error)) {
    throw Failure{"Le jeu de données " + inQuotes(path) + " est un dossier, pas un fichier."};
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof())
    throw Failure{"Impossible de lire le jeu de données " + inQuotes(path) + "."};
  return text;
}

void writeWholeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (out) out.close();
  if (!out) throw OutputError("Impossible d’écrire le fichier " + inQuotes(path) + ".");
}

int render(const std::filesystem::path& input, const std::filesystem::path& output) {
  const FileKind kind = kindOf(output);
  const Json json = parseJsonWithin(readWholeFile(input));
  if (json.is_discarded()) {
    throw Failure{"Le jeu de données " + inQuotes(input) + " n’est pas un document JSON valide."};
  }
  const ExportDataset dataset = exportDatasetFromJson(json);
  validateExportDataset(dataset);
  const ExportMoment moment = exportMomentNow();
  switch (kind) {
    case FileKind::kWorkbook:
      writeStyledWorkbook(dataset, moment, output);
      break;
    case FileKind::kPdf:
      writeTablePdf(dataset, moment, output);
      break;
    case FileKind::kCsv:
      writeWholeFile(output, datasetCsv(dataset));
      break;
  }
  return kWritten;
}

int run(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << kUsage;
    return kWritten;
  }
  if (arguments.size() != 2) {
    throw Failure{
        "vantrel-render attend deux arguments, le jeu de données JSON et le fichier "
        "à écrire (vantrel-render --help).",
        kWrongUsage};
  }
  return render(arguments[0], arguments[1]);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    return run(arguments);
  } catch (const Failure& failure) {
    std::cerr << failure.message << '\n';
    return failure.status;
  } catch (const OutputError& error) {
    std::cerr << error.what() << '\n';
  } catch (const std::exception& error) {
    std::cerr << "Le fichier n’a pas pu être écrit\u00a0: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "Le fichier n’a pas pu être écrit.\n";
  }
  return kFailed;
}
