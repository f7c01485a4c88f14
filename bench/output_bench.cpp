// vantrel_output_bench: how fast the output layer writes the files of a large list, each beside
// its target:
//   - a styled workbook of 10 000 rows × 13 columns: ≤ 1 s and ≤ 100 MB resident;
//   - a PDF table of 2 000 rows × 8 columns: ≤ 2 s;
//   - CSV of 10 000 rows: ≤ 0.1 s.
// Each file is written three times and the fastest time is kept (the machine is shared). The
// workbook is written once more in a child process, whose peak resident memory is read when it
// ends, so that what this process held before does not count.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "output/csv_file.h"
#include "output/export_dataset.h"
#include "output/styled_workbook.h"
#include "output/table_pdf.h"

namespace vantrel::bench {
namespace {

namespace fs = std::filesystem;
using Stopwatch = std::chrono::steady_clock;

const char* kFirstNames[] = {"Aïcha", "Koffi",    "Ɖossou", "Mɔ̀nɔ̀",
                             "Sèna",  "Ifèoluwa", "Ïnès",   "Ɛdjrɛ"};
const char* kLastNames[] = {"BELLO", "HOUNKPÈ", "AGBOSSOU", "DOSSOU-YOVO", "ZINSOU", "ADJOVI"};
const char* kClasses[] = {"CI A", "CP B", "CE1 A", "CM2 B", "6e A", "5e C", "4e B", "Tle D"};

// A list of pupils' payments, as the finance screens export them: names, class, dates, money,
// counts and statuses; every 7th row has a long note that wraps.
ExportDataset paymentsList(int rows, int columns) {
  ExportDataset dataset{.title = "Paiements de l’année",
                        .subtitle = "Tous les paiements enregistrés",
                        .schoolName = "Complexe scolaire Les Cocotiers",
                        .yearName = "2026 – 2027",
                        .filters = {"Classe : toutes", "Statut : postés"}};
  const std::pair<const char*, ColumnType> kinds[] = {
      {"Élève", ColumnType::kText},       {"Classe", ColumnType::kText},
      {"Payé le", ColumnType::kDate},     {"Montant", ColumnType::kMoney},
      {"Reçu", ColumnType::kText},        {"Statut", ColumnType::kStatus},
      {"Échéances", ColumnType::kNumber}, {"Observation", ColumnType::kText},
      {"Reste dû", ColumnType::kMoney},   {"Mode", ColumnType::kText},
      {"Caissier", ColumnType::kText},    {"Poste", ColumnType::kText},
      {"Année", ColumnType::kText},
  };
  for (int column = 0; column < columns; ++column) {
    dataset.columns.push_back({kinds[column].first, kinds[column].second});
  }
  const auto firstDay = std::chrono::sys_days(std::chrono::year(2026) / 9 / 1);
  for (int row = 0; row < rows; ++row) {
    std::vector<ExportCell> cells;
    for (int column = 0; column < columns; ++column) {
      switch (column) {
        case 0:
          cells.emplace_back(std::string(kLastNames[row % 6]) + " " + kFirstNames[row % 8]);
          break;
        case 2:
          cells.emplace_back(firstDay + std::chrono::days(row % 280));
          break;
        case 3:
        case 8:
          cells.emplace_back(static_cast<double>(5000 * (1 + row % 40)));
          break;
        case 5:
          cells.emplace_back(row % 13 == 0 ? "Annulé" : "Posté");
          break;
        case 6:
          cells.emplace_back(static_cast<double>(1 + row % 3));
          break;
        case 7:
          cells.emplace_back(row % 7 == 0 ? "Versement reçu au guichet du secrétariat, complété "
                                            "par le parent lors de la réunion de fin de trimestre"
                                          : "");
          break;
        default:
          cells.emplace_back(std::string(kClasses[(row + column) % 8]) + " · " +
                             std::to_string(row));
      }
    }
    dataset.rows.push_back(std::move(cells));
  }
  return dataset;
}

double fastestSeconds(const std::function<void()>& write) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = Stopwatch::now();
    write();
    best = std::min(best, std::chrono::duration<double>(Stopwatch::now() - start).count());
  }
  return best;
}

// The peak resident memory, in MB, of a child process that writes the workbook.
double workbookPeakMegabytes(const ExportDataset& dataset, const ExportMoment& moment,
                             const fs::path& path) {
  const pid_t child = fork();
  if (child == 0) {
    writeStyledWorkbook(dataset, moment, path);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in kB on Linux
}

void print(const char* what, double value, const char* unit, double target) {
  std::printf("%-44s %8.3f %-3s (cible ≤ %g %s)  %s\n", what, value, unit, target, unit,
              value <= target ? "atteinte" : "MANQUÉE");
}

}  // namespace
}  // namespace vantrel::bench

int main() {
  using namespace vantrel;
  using namespace vantrel::bench;
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel-output-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const ExportMoment moment = exportMomentNow();

  const ExportDataset large = paymentsList(10000, 13);
  const double workbook =
      fastestSeconds([&] { writeStyledWorkbook(large, moment, folder / "liste.xlsx"); });
  const double workbookMegabytes = workbookPeakMegabytes(large, moment, folder / "enfant.xlsx");

  const ExportDataset medium = paymentsList(2000, 8);
  const double pdf = fastestSeconds([&] { writeTablePdf(medium, moment, folder / "liste.pdf"); });

  const ExportDataset wide = paymentsList(10000, 8);
  const double csv = fastestSeconds([&] {
    const std::string text = datasetCsv(wide);
    std::ofstream(folder / "liste.csv", std::ios::binary) << text;
  });

  std::printf("Fichiers d’export (le plus rapide de 3 écritures)\n");
  print("Classeur XLSX, 10 000 lignes × 13 colonnes", workbook, "s", 1);
  print("Classeur XLSX, mémoire résidente maximale", workbookMegabytes, "Mo", 100);
  print("Tableau PDF, 2 000 lignes × 8 colonnes", pdf, "s", 2);
  print("CSV, 10 000 lignes × 8 colonnes", csv, "s", 0.1);
  fs::remove_all(folder);
  return 0;
}
