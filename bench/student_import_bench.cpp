// vantrel_student_import_bench: a school's pupils brought in from a spreadsheet, as the import
// screen asks for it (the program's RPC methods over a whole application), into the generated
// large school (school_generator.h) opened from the service on loopback.
//
// A workbook of 2 000 pupils spread over the year's classes, written with libxlsxwriter as a
// spreadsheet program would (dates as date cells, phones as numbers), is
//  - read and checked into the preview (studentImport.read): target ≤ 0.5 s;
//  - imported (studentImport.run): 2 000 pupils with their enrollments and fee assignments,
//    stored durably, the progress announced on the way: target ≤ 5 s;
// and the process's resident memory may grow by 100 MB at most over both (its peak, from
// /proc/self/status, after the peak is reset, against the resident memory before).

#include <unistd.h>
#include <xlsxwriter.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "application.h"
#include "local_api/file_registry.h"
#include "rpc/rpc_binder.h"
#include "rpc/rpc_methods.h"
#include "seeded_school.h"
#include "support/crypto.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "testing/loopback_service.h"

namespace vantrel::bench {
namespace {

namespace fs = std::filesystem;
using Stopwatch = std::chrono::steady_clock;

// Every count check below compares against this: the read must report this many ready rows, the
// run this many created pupils, students and enrollments, and the progress check needs kPupils /
// 25 = 80 announcements.
constexpr int kPupils = 2000;
// A missed target only prints "✗ MANQUÉ" on its line; main still returns 0.
constexpr double kReadTargetSeconds = 0.5;
constexpr double kImportTargetSeconds = 5;
constexpr double kMemoryTargetMegabytes = 100;

// Uses the steady clock, so a change of the wall clock during a run cannot distort a figure.
double secondsSince(Stopwatch::time_point start) {
  return std::chrono::duration<double>(Stopwatch::now() - start).count();
}

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status, in megabytes.
double statusMegabytes(const std::string& field) {
  // Returns 0 when the file or the field is missing, so on a system without /proc the memory
  // growth comes out as 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Matches only at the start of a line. The kernel writes the figure in kB after the label,
    // e.g. "VmHWM:    204800 kB"; stod skips the blanks and stops at " kB", so 204800 / 1024 = 200
    // MB.
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
  }
  return 0;
}

// Makes the resident peak (VmHWM) start again from the resident memory now.
void resetResidentPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  // The stream is flushed and closed when `clear` leaves scope at the end of the function, so the
  // reset is done before the caller starts measuring.
  clear << "5";
}

// The filled-in template: kPupils rows over `classes`, one in four a former pupil with his
// matricule, each with a birth date cell, a guardian and a phone typed as a number.
std::string workbookOfPupils(const fs::path& path, const std::vector<std::string>& classes) {
  // Names are picked with k % 10 and k % 13, and the first name gets k appended, so every pupil's
  // first name is unique even though names repeat; e.g. k = 23 takes entry 3 and entry 10 followed
  // by " 23".
  static const char* const kLastNames[] = {"DOSSOU", "HOUNKPÈ",      "AGBODJAN", "KPADÉ",
                                           "ZINSOU", "AHOUANDJINOU", "GBÉDJI",   "SOGLO",
                                           "TOSSOU", "ADJOVI"};
  static const char* const kFirstNames[] = {"Aïcha",  "Jean",    "Mireille", "Luc",    "Rachidi",
                                            "Émilie", "Sènami",  "Codjo",    "Fifamè", "Koffi",
                                            "Nadège", "Romuald", "Béatrice"};
  // libxlsxwriter builds the workbook in memory and writes the file only in workbook_close.
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_format* date = workbook_add_format(workbook);
  // The birth cells hold date values shown through this format, not text, so the import has to
  // turn a spreadsheet date into a birth date.
  format_set_num_format(date, "dd/mm/yyyy");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Élèves");
  const char* const headers[] = {"Nom",
                                 "Prénom(s)",
                                 "Sexe (M/F)",
                                 "Date de naissance (JJ/MM/AAAA)",
                                 "Lieu de naissance",
                                 "Matricule",
                                 "Classe",
                                 "Type (Nouveau/Ancien)",
                                 "Nom du responsable",
                                 "Prénom du responsable",
                                 "Lien (Père/Mère/Tuteur)",
                                 "Téléphone du responsable"};
  // Row 0 is the header. The 12 columns match the 12 headers, and data column indexes 0 to 11
  // follow the same order.
  for (lxw_col_t col = 0; col < 12; ++col) {
    worksheet_write_string(sheet, 0, col, headers[col], nullptr);
  }
  for (int k = 0; k < kPupils; ++k) {
    const auto row = static_cast<lxw_row_t>(k + 1);
    const std::string lastName = kLastNames[k % 10];
    // One row in four (k = 0, 4, 8…), 500 of the 2 000, is a former pupil. Only those get a
    // matricule in column 5; new pupils leave it empty.
    const bool former = k % 4 == 0;
    worksheet_write_string(sheet, row, 0, lastName.c_str(), nullptr);
    worksheet_write_string(sheet, row, 1,
                           (std::string(kFirstNames[k % 13]) + " " + std::to_string(k)).c_str(),
                           nullptr);
    worksheet_write_string(sheet, row, 2, k % 2 ? "F" : "M", nullptr);
    // Years 2008 to 2017, months 1 to 12, days 1 to 28, so every date exists in any month; e.g. k
    // = 13 gives 14/02/2011.
    lxw_datetime birth = {2008 + k % 10, 1 + k % 12, 1 + k % 28, 0, 0, 0};
    worksheet_write_datetime(sheet, row, 3, &birth, date);
    worksheet_write_string(sheet, row, 4, k % 3 ? "Cotonou" : "Abomey-Calavi", nullptr);
    if (former) {
      worksheet_write_string(sheet, row, 5, ("IMP-" + std::to_string(100000 + k)).c_str(), nullptr);
    }
    // Classes are taken in turn; the modulo needs a non-empty list, which main checks before
    // calling.
    worksheet_write_string(sheet, row, 6, classes[k % classes.size()].c_str(), nullptr);
    worksheet_write_string(sheet, row, 7, former ? "Ancien" : "Nouveau", nullptr);
    worksheet_write_string(sheet, row, 8, lastName.c_str(), nullptr);
    worksheet_write_string(sheet, row, 9, "Parent", nullptr);
    worksheet_write_string(sheet, row, 10, k % 2 ? "Mère" : "Père", nullptr);
    // Written as a number cell, e.g. k = 5 gives 97000005, so the import must turn a numeric phone
    // into text.
    worksheet_write_number(sheet, row, 11, 97000000 + k, nullptr);
  }
  // Write errors only surface here, at close.
  if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("workbook not written");
  std::ifstream file(path, std::ios::binary);
  // The bytes read back become the base64 "content" of the read call. The file stays in the data
  // folder until main removes that folder.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The result of a method; throws with the error's message on any status but 200.
Json call(const RpcBinder& binder, const std::string& method, const Json& params = Json::object()) {
  // binder.call runs the registered method in this process, with no network between the caller and
  // the application.
  const RpcReply reply = binder.call(method, params);
  // The whole reply body goes into the message, so a failed step shows the method's error as the
  // service returned it.
  if (reply.status != 200) throw std::runtime_error(method + ": " + reply.body.dump());
  return reply.body["result"];
}

void line(const std::string& what, const std::string& value, const std::string& target, bool met) {
  // Fixed-width columns keep the figure lines aligned. Flushing makes each line appear as soon as
  // it is measured, even when output is piped.
  std::printf("%-46s %-28s (objectif %s) %s\n", what.c_str(), value.c_str(), target.c_str(),
              met ? "✓" : "✗ MANQUÉ");
  std::fflush(stdout);
}

size_t recordCount(WorkspaceStore& store, const char* type) {
  // Counts every record of the type in the store, seeded ones included; main only uses differences
  // of these counts.
  return store.records(type).size();
}

}  // namespace
}  // namespace vantrel::bench

int main() {
  using namespace vantrel;
  using namespace vantrel::bench;

  LoopbackServiceForTest service;
  // The returned school id is the school that schools.open opens below.
  const std::string school = seededSchool(service);
  // The process id in the name keeps runs in parallel apart, and remove_all clears what an earlier
  // run may have left under the same name.
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel-import-bench-" + std::to_string(getpid()));
  fs::remove_all(folder);
  // Atomic, as the progress callback writes them while main reads them.
  std::atomic<int> progressEvents = 0;
  std::atomic<int> lastDone = 0;
  {
    // The application lives in this inner scope, so it is destroyed before its data folder is
    // removed at the end of main.
    Application application(
        ApplicationOptions{.dataFolder = folder, .serviceUrl = service.baseUrl()},
        [&](const std::string& event, const Json& data) {
          // Only import-progress events are counted; lastDone keeps the latest "done" value, which
          // the check expects to end at kPupils.
          if (event != "vantrel:student-import-progress") return;
          ++progressEvents;
          lastDone = data["done"].get<int>();
        });
    SystemRandom random;
    FileRegistry files(random);
    RpcBinder binder;
    registerRpcMethods(binder, application, files);
    // Logging in comes first: opening the school and choosing a post follow in that order.
    call(binder, "session.login",
         {{"identifier", kDirectionEmail}, {"password", kDirectionPassword}});
    // The opening time is printed only, with no target.
    const auto opening = Stopwatch::now();
    call(binder, "schools.open", {{"schoolId", school}});
    std::printf("École générée ouverte en %.1f s\n", secondsSince(opening));
    const Json posts = call(binder, "posts.choices")["posts"];
    // Takes the first post offered, under the direction role, with an empty pin.
    call(binder, "posts.select",
         {{"roleKey", "direction"}, {"postId", posts[0]["id"]}, {"pin", ""}});

    // The class names the service offers are the ones the workbook writes, so every row names a
    // class of the open year.
    const std::vector<std::string> classes =
        call(binder, "studentImport.options")["classes"].get<std::vector<std::string>>();
    if (classes.empty()) throw std::runtime_error("the generated year has no class");
    const std::string bytes = workbookOfPupils(folder / "eleves.xlsx", classes);
    const Json readParams = {{"fileName", "eleves.xlsx"}, {"content", base64Encode(bytes)}};
    WorkspaceStore& store = application.workspace();
    // Counts taken before the import, so the figures after it are only what the run added.
    const size_t studentsBefore = recordCount(store, "student");
    const size_t enrollmentsBefore = recordCount(store, "student_enrollment");
    const size_t feesBefore = recordCount(store, "student_fee_assignment");

    // The peak is reset right after this reading, so VmHWM afterwards is the highest resident
    // memory during read and run. E.g. 300 MB before and a 360 MB peak give 60 MB of growth,
    // within the 100 MB target.
    const double residentBefore = statusMegabytes("VmRSS:");
    resetResidentPeak();
    const auto reading = Stopwatch::now();
    const Json preview = call(binder, "studentImport.read", readParams);
    const double readSeconds = secondsSince(reading);
    char value[64];
    std::snprintf(value, sizeof value, "%.3f s (%d prêtes / %d)", readSeconds,
                  preview["ready"].get<int>(), preview["detected"].get<int>());
    // Met only when the read is in time and all 2 000 rows came back ready; a row refused in the
    // preview fails it.
    const bool readMet = readSeconds <= kReadTargetSeconds && preview["ready"] == kPupils;
    line("Lecture et vérification de 2 000 lignes", value, "≤ 0,5 s", readMet);

    const auto importing = Stopwatch::now();
    // The rows of the preview are sent back as they are, so the run imports exactly what the read
    // checked.
    const Json outcome = call(binder, "studentImport.run", {{"rows", preview["rows"]}});
    const double importSeconds = secondsSince(importing);
    const size_t students = recordCount(store, "student") - studentsBefore;
    const size_t enrollments = recordCount(store, "student_enrollment") - enrollmentsBefore;
    const size_t fees = recordCount(store, "student_fee_assignment") - feesBefore;
    std::snprintf(value, sizeof value, "%.2f s (%d créés)", importSeconds,
                  outcome["created"].get<int>());
    // Fee assignments are printed but are not part of this check.
    const bool importMet = importSeconds <= kImportTargetSeconds && outcome["created"] == kPupils &&
                           students == kPupils && enrollments == kPupils;
    line("Import de 2 000 élèves (durable)", value, "≤ 5 s", importMet);
    std::printf(
        "  %zu élèves, %zu inscriptions, %zu affectations de frais écrits ; "
        "%d annonces de progression (dernière : %d / %d) ; %zu refus\n",
        students, enrollments, fees, progressEvents.load(), lastDone.load(), kPupils,
        outcome["failures"].size());
    // Needs at least 2 000 / 25 = 80 announcements, the last one reporting all 2 000 rows done.
    const bool progressMet = progressEvents >= kPupils / 25 && lastDone == kPupils;
    line("Annonces de progression", std::to_string(progressEvents.load()),
         "≥ 1 toutes les 25 lignes", progressMet);

    // Peak during both calls minus the resident memory before them.
    const double growth = statusMegabytes("VmHWM:") - residentBefore;
    std::snprintf(value, sizeof value, "%.0f Mo (avant : %.0f Mo)", growth, residentBefore);
    const bool memoryMet = growth <= kMemoryTargetMegabytes;
    line("Mémoire résidente ajoutée (pic)", value, "≤ 100 Mo", memoryMet);
  }
  // Runs after the application is destroyed, so nothing still uses the folder.
  fs::remove_all(folder);
  return 0;
}
