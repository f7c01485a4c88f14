// vantrel_grades_bench: how fast marks are shown, saved and reviewed on a large generated
// school (school_generator.h) whose classes hold 60 pupils each — 3 000 pupils, 50 classes,
// 12 courses of 3 periods of 4 evaluations each (~430 000 grade entries). The bench marks the
// first class's entries of its first course as typed ("scored" under the pupil's enrollment),
// as a sheet saved by the program would have them.
//
// Timed on the read models and the planner themselves (what grades.workspace, grades.save and
// grades.review call), the save written durably by the offline state store (SQLite, WAL,
// synchronous=FULL) as the workspace store writes a local change: the batch's mutations
// queued in the outbox, laid over the records and the state written.
//  - the grade sheet of the class, first on opening (every entry read and indexed: printed,
//    without target), then the median of the next 30 (≤ 30 ms);
//  - a sheet of 60 marks saved as one durable batch, median of 30 saves (≤ 10 ms);
//  - the first sheet after a save (printed), and the review workspace, median of 30 (≤ 30 ms).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pedagogy/evaluation_records.h"
#include "pedagogy/grade_entries.h"
#include "pedagogy/grade_sheet.h"
#include "pedagogy/review_workspace.h"
#include "records/derived_values.h"
#include "records/merge.h"
#include "records/read_view.h"
#include "school_generator.h"
#include "store/offline_state_store.h"
#include "support/clock.h"
#include "support/random.h"

namespace vantrel::bench {
namespace {

namespace fs = std::filesystem;
using Stopwatch = std::chrono::steady_clock;

double millisSince(Stopwatch::time_point start) {
  return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool line(const char* what, double ms, double target) {
  if (target <= 0) {
    std::printf("%-56s %8.2f ms\n", what, ms);
    return true;
  }
  std::printf("%-56s %8.2f ms (objectif ≤ %.0f ms) %s\n", what, ms, target,
              ms <= target ? "atteint" : "NON ATTEINT");
  return ms <= target;
}

// The class's entries of the course marked as typed: "scored" under the pupil's enrollment.
RecordSet markedAsTyped(const RecordSet& records, const std::string& courseId) {
  std::unordered_map<std::string, std::string> enrollmentOf;
  for (const RecordPtr& record : records.ofType("student_enrollment")) {
    enrollmentOf[record->parsedData().value("studentId", "")] = std::string(record->entityId());
  }
  RecordSet::Editor editor(records);
  for (const RecordPtr& record : records.ofType(kGradeEntryRecord)) {
    Json data = record->parsedData();
    if (data.value("courseId", "") != courseId) continue;
    data["entryStatus"] = kEntryScored;
    data["enrollmentId"] = enrollmentOf[data.value("studentId", "")];
    RecordFields fields;
    fields.schoolId = std::string(record->schoolId());
    fields.entityType = std::string(kGradeEntryRecord);
    fields.entityId = std::string(record->entityId());
    fields.version = record->version();
    fields.data = objectText(data);
    fields.clientUpdatedAt = "2026-10-21T18:00:00.000Z";
    editor.put(makeRecord(fields));
  }
  return editor.finish();
}

int run() {
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel-grades-bench-" + std::to_string(getpid()));
  fs::remove_all(folder);
  std::fprintf(stderr, "Génération de l’école…\n");
  OfflineState state = generateSchool({.students = 3000}, 20261215);
  const std::string courseId(state.records.ofType("course").front()->entityId());
  state.records = markedAsTyped(state.records, courseId);
  SystemClock clock;
  SystemRandom random;
  auto store = std::make_unique<OfflineStateStore>(folder, clock);
  state = store->write(std::move(state));
  std::printf("École générée : %zu enregistrements, dont %zu notes\n", state.records.size(),
              state.records.ofType(kGradeEntryRecord).size());

  const std::optional<ActivePostContext> direction = ActivePostContext{
      state.schoolId, "bench", "direction", {"grades.write", "grades.review"}, {}};
  const GradeSheetQuery query{.courseId = courseId};
  auto derived = std::make_shared<DerivedValues>();
  const auto view = [&] { return ReadView(state.records, {}, nullptr, derived); };
  const auto sheet = [&] {
    return getRemoteGradeWorkspace(view(), state.schoolId, query, direction);
  };

  Stopwatch::time_point start = Stopwatch::now();
  GradeWorkspace shown = sheet();
  const double opening = millisSince(start);
  std::vector<double> sheets;
  for (int i = 0; i < 30; ++i) {
    start = Stopwatch::now();
    shown = sheet();
    sheets.push_back(millisSince(start));
  }
  std::printf("Classe %s, %s, %s : %zu élèves, %zu évaluations\n", shown.className.c_str(),
              shown.courseName.c_str(), shown.periodName.c_str(), shown.students.size(),
              shown.evaluations.size());

  // 30 saves of the sheet's first evaluation, each mark retyped, each batch written durably.
  std::vector<double> saves, plans;
  double sheetAfterSave = 0;
  for (int i = 0; i < 30; ++i) {
    std::vector<GradeCellInput> cells;
    for (const GradeSheetStudent& row : shown.students) {
      const GradeSheetCell& cell = row.cells.front();
      cells.push_back({.id = cell.id.value_or(""),
                       .evaluationId = cell.evaluationId,
                       .studentId = cell.studentId,
                       .enrollmentId = cell.enrollmentId,
                       .entryStatus = std::string(kEntryScored),
                       .score = double((i * 7 + cells.size() * 3) % 81) / 4,
                       .version = cell.version});
    }
    start = Stopwatch::now();
    const ReadView current = view();
    std::vector<OutboxEntryPtr> mutations;
    for (const RecordChange& change : planGradeEntriesSave(current, state.schoolId, shown.periodId,
                                                           shown.courseId, cells, direction)) {
      const RecordPtr seen = current.record(change.entityType, change.entityId);
      OutboxEntry entry;
      entry.mutationId = newUuid(random);
      entry.entityType = change.entityType;
      entry.entityId = change.entityId;
      entry.baseVersion = seen ? seen->version() : 0;
      entry.clientUpdatedAt = isoNow(clock);
      entry.data = change.data;
      mutations.push_back(makeEntry(std::move(entry)));
    }
    plans.push_back(millisSince(start));
    state.outbox = mergeIntoOutbox(state.outbox, mutations);
    state.records = overlayMutations(state.schoolId, state.records, mutations);
    state = store->write(std::move(state));
    saves.push_back(millisSince(start));
    // The service acknowledges the batch: the outbox empties (not timed).
    state.outbox.clear();
    state = store->write(std::move(state));
    start = Stopwatch::now();
    shown = sheet();
    sheetAfterSave = millisSince(start);
  }

  std::vector<double> reviews;
  GradeReviewWorkspace review;
  for (int i = 0; i < 30; ++i) {
    start = Stopwatch::now();
    review = getRemoteGradeReviewWorkspace(view(), state.schoolId, query, direction);
    reviews.push_back(millisSince(start));
  }
  std::printf("Contrôle : %s, %lld notes saisies sur %lld\n", review.review.badge.c_str(),
              static_cast<long long>(review.review.enteredMarks),
              static_cast<long long>(review.review.expectedMarks));

  line("Feuille de notes de la classe, à l’ouverture", opening, 0);
  bool met = line("Feuille de notes de la classe, médiane", median(sheets), 30);
  met = line("Enregistrement de 60 notes en un lot durable, médiane", median(saves), 10) && met;
  line("  dont les contrôles et le plan du lot, médiane", median(plans), 0);
  line("Feuille de notes après un enregistrement", sheetAfterSave, 0);
  met = line("Espace de contrôle des notes, médiane", median(reviews), 30) && met;

  store.reset();
  fs::remove_all(folder);
  return met && shown.students.size() == 60 ? 0 : 1;
}

}  // namespace
}  // namespace vantrel::bench

int main() {
  return vantrel::bench::run();
}
