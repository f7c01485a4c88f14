// The figures of the local store on a large school (~320 000 records), against the
// baseline of keeping the whole offline state as one JSON value rewritten on every change.
//
//   build/bench/vantrel_bench                  all benchmarks, then the summary of figures
//   build/bench/vantrel_bench --benchmark_filter=Open
//
// The summary prints each figure beside its target.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "process_figures.h"
#include "records/merge.h"
#include "records/read_view.h"
#include "school_generator.h"
#include "store/offline_state_store.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

// The school, on disk and in memory, shared by the benchmarks.
struct Fixture {
  fs::path folder;
  SystemClock clock;
  std::unique_ptr<OfflineStateStore> store;
  OfflineState state;
  std::vector<RecordPtr> gradeEntries;  // to pick records to change
  // Record count after generation, printed in the summary header.
  size_t generatedRecords = 0;

  Fixture() {
    folder = fs::temp_directory_path() / ("vantrel-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    std::fprintf(stderr, "Génération de l’établissement de mesure…\n");
    state = bench::generateSchool({}, 20261215);
    store = std::make_unique<OfflineStateStore>(folder, clock);
    // write takes the state by move and returns the state to keep using.
    state = store->write(std::move(state));
    // Closing checkpoints the whole first write: the figures are those of a school in use,
    // not of one whose first copy is still being moved out of the log.
    closeStore();
    // Reading back means the benchmarks start from what the store returns, not from the generated
    // object.
    reopenStore();
    // Taken from the reopened state, so picked records carry the versions the store holds.
    gradeEntries = state.records.ofType("grade_entry");
    generatedRecords = state.records.size();
    std::fprintf(stderr, "%zu enregistrements écrits dans %s\n", state.records.size(),
                 folder.c_str());
  }
  ~Fixture() {
    store.reset();
    fs::remove_all(folder);
  }
  fs::path databaseFile() const {
    // Empty while the store is closed, so callers must take the path before closeStore.
    return store ? store->databasePath(state.accountId) : fs::path();
  }
  void closeStore() { store.reset(); }
  void reopenStore() {
    store = std::make_unique<OfflineStateStore>(folder, clock);
    // Replaces the in-memory state with the stored one.
    state = *store->read(state.accountId, state.schoolId);
  }
};

Fixture& fixture() {
  // Built on first use, so the school is generated once and shared by every benchmark; destroyed
  // at exit, which removes the folder.
  static Fixture instance;
  return instance;
}

// Figures gathered for the summary.
std::map<std::string, double> figures;

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Index = min(n − 1, floor(p × n)), e.g. 3 000 values at 0.99 give index 2 970; 3 values at 0.5
  // give the middle one.
  const size_t index = std::min(values.size() - 1, size_t(p * double(values.size())));
  return values[index];
}

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// One grade changed by the user: the record edited, the mutation queued, the state written.
void BM_DurableChange(benchmark::State& run) {
  Fixture& f = fixture();
  // A fixed seed makes every run change the same grades in the same order.
  std::mt19937 random(1);
  std::vector<double> latencies;
  const auto bytesBefore = processBytesWritten();
  for (auto _ : run) {
    const auto start = std::chrono::steady_clock::now();
    const RecordPtr& old = f.gradeEntries[random() % f.gradeEntries.size()];
    Json data = old->parsedData();
    // Scores from 0.00 to 20.00 in hundredths, e.g. 1537 gives 15.37.
    data["score"] = double(random() % 2001) / 100;
    OutboxEntry entry;
    // The sample count makes each mutation id unique within the run.
    entry.mutationId = "bench-" + std::to_string(latencies.size());
    entry.entityType = std::string(old->entityType());
    entry.entityId = std::string(old->entityId());
    entry.baseVersion = old->version();
    entry.data = data;
    entry.clientUpdatedAt = isoNow(f.clock);
    const std::vector<OutboxEntryPtr> entries = {makeEntry(std::move(entry))};
    // The timed work: queue the entry, overlay it on the records, write the state.
    f.state.outbox = mergeIntoOutbox(f.state.outbox, entries);
    f.state.records = overlayMutations(f.state.schoolId, f.state.records, entries);
    f.state = f.store->write(std::move(f.state));
    latencies.push_back(millisSince(start));
    // Clearing the outbox every 50 changes keeps it from growing over 3 000 iterations; this write
    // comes after the sample, so it is not in the latencies.
    if (latencies.size() % 50 == 0) {  // a flush acknowledges the queued changes
      f.state.outbox.clear();
      f.state = f.store->write(std::move(f.state));
    }
  }
  // The write counter covers everything written in the loop, the outbox clears included, averaged
  // per change.
  const double bytes = double(processBytesWritten() - bytesBefore) / double(latencies.size());
  figures["change_p50_ms"] = percentile(latencies, 0.50);
  figures["change_p99_ms"] = percentile(latencies, 0.99);
  figures["change_bytes"] = bytes;
  run.counters["p50_ms"] = figures["change_p50_ms"];
  run.counters["p99_ms"] = figures["change_p99_ms"];
  run.counters["bytes_per_change"] = bytes;
}
BENCHMARK(BM_DurableChange)->Iterations(3000)->Unit(benchmark::kMillisecond);

// The floor this machine sets today: SQLite alone committing one small row durably, in the
// same mode (WAL, synchronous=FULL), in a database of its own.
void BM_BareSqliteCommit(benchmark::State& run) {
  Fixture& f = fixture();
  const fs::path file = f.folder / "bare.sqlite";
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // wal_autocheckpoint = 0 turns off automatic checkpoints, so each commit only appends to the
  // WAL.
  sqlite3_exec(
      db,
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA wal_autocheckpoint = 0;"
      "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)",
      nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (v) VALUES (?)", -1, &insert, nullptr);
  // One 400-byte value, bound with SQLITE_STATIC because it outlives every step.
  const std::string value(400, 'x');
  std::vector<double> latencies;
  for (auto _ : run) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(insert, 1, value.data(), int(value.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    // Reset lets the same prepared insert run again in the next transaction.
    sqlite3_reset(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    latencies.push_back(millisSince(start));
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  fs::remove(file);
  // The WAL and shared-memory files are removed along with the database.
  fs::remove(file.string() + "-wal");
  fs::remove(file.string() + "-shm");
  figures["bare_p50_ms"] = percentile(latencies, 0.50);
  run.counters["p50_ms"] = figures["bare_p50_ms"];
}
BENCHMARK(BM_BareSqliteCommit)->Iterations(2000)->Unit(benchmark::kMillisecond);

// The baseline: the whole state as one JSON value, rewritten and synced on every change.
void BM_WholeStateRewrite(benchmark::State& run) {
  Fixture& f = fixture();
  const fs::path file = f.folder / "whole-state.json";
  std::vector<double> latencies;
  const auto bytesBefore = processBytesWritten();
  for (auto _ : run) {
    const auto start = std::chrono::steady_clock::now();
    // The whole state is serialised on every iteration, as the baseline would.
    const std::string text = toJson(f.state).dump();
    // O_TRUNC replaces the file each time, and fdatasync below makes the rewrite durable, close to
    // synchronous = FULL.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    size_t written = 0;
    // Loops because write may write less than asked; it stops on an error or a zero return.
    while (written < text.size()) {
      const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n <= 0) break;
      written += size_t(n);
    }
    ::fdatasync(fd);
    ::close(fd);
    latencies.push_back(millisSince(start));
  }
  fs::remove(file);
  figures["rewrite_p50_ms"] = percentile(latencies, 0.50);
  figures["rewrite_bytes"] = double(processBytesWritten() - bytesBefore) / double(latencies.size());
  run.counters["p50_ms"] = figures["rewrite_p50_ms"];
  run.counters["bytes_per_change"] = figures["rewrite_bytes"];
}
// Only 3 iterations, since each one rewrites the whole school.
BENCHMARK(BM_WholeStateRewrite)->Iterations(3)->Unit(benchmark::kMillisecond);

// Opening the school from the local store into memory, in a fresh process each time so that
// the resident memory of the open school can be read too.
void BM_OpenSchool(benchmark::State& run, bool cold) {
  Fixture& f = fixture();
  // Taken before closing, since the path is empty once the store is closed.
  const fs::path database = f.databaseFile();
  // The store is closed, so the child process opens the school without this process holding it.
  f.closeStore();
  std::vector<double> times;
  double rss = 0;
  for (auto _ : run) {
    // Cold runs drop the database and its WAL from the page cache first, so they are read from
    // disk.
    if (cold) evictFromPageCache({database, fs::path(database.string() + "-wal")});
    const OpenFigures open = measureOpenInChild(f.folder, f.state.accountId, f.state.schoolId);
    // With UseManualTime the reported time is the child's open time, not the cost of starting the
    // child.
    run.SetIterationTime(open.seconds);
    times.push_back(open.seconds * 1000);
    // Keeps the last iteration's figure; the warm run, registered after the cold one, writes
    // open_rss_mb last.
    rss = open.residentMegabytes;
  }
  // Reopened so the benchmarks after this one have a store again.
  f.reopenStore();
  const std::string name = cold ? "open_cold_ms" : "open_warm_ms";
  figures[name] = percentile(times, 0.5);
  figures["open_rss_mb"] = rss;
  run.counters["rss_mb"] = rss;
}
BENCHMARK_CAPTURE(BM_OpenSchool, cold, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSchool, warm, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The read view of one type, against a scan of the whole record list.
void BM_ReadViewOfOneType(benchmark::State& run) {
  Fixture& f = fixture();
  // Uses the state as it stands at this point, after the changes of the earlier benchmarks.
  const ReadView view(f.state.records, f.state.failures);
  size_t count = 0;
  for (auto _ : run) {
    auto classes = view.records("class");
    count = classes.size();
    benchmark::DoNotOptimize(classes);
  }
  run.counters["records"] = double(count);
}
BENCHMARK(BM_ReadViewOfOneType)->Unit(benchmark::kMicrosecond);

void BM_ScanAllRecordsForOneType(benchmark::State& run) {
  Fixture& f = fixture();
  // The list is copied once outside the loop, so only the filtering is measured.
  const std::vector<RecordPtr> list = f.state.records.all();
  for (auto _ : run) {
    std::vector<RecordPtr> classes;
    for (const auto& record : list) {
      // Same selection the view returns: class records not deleted.
      if (record->entityType() == "class" && !record->deletedAt()) classes.push_back(record);
    }
    benchmark::DoNotOptimize(classes);
  }
}
BENCHMARK(BM_ScanAllRecordsForOneType)->Unit(benchmark::kMicrosecond);

void BM_LookupByTypeAndId(benchmark::State& run) {
  Fixture& f = fixture();
  const ReadView view(f.state.records, f.state.failures);
  std::mt19937 random(2);
  for (auto _ : run) {
    const RecordPtr& wanted = f.gradeEntries[random() % f.gradeEntries.size()];
    benchmark::DoNotOptimize(view.record("grade_entry", wanted->entityId()));
  }
}
BENCHMARK(BM_LookupByTypeAndId)->Unit(benchmark::kMicrosecond);

// 10 000 changes of other posts pulled: folded into the records and persisted. Two kinds:
// the work of other posts while this one was away (new grade entries and payments), and
// the worst case for the store, corrections spread at random over the whole year's grades.
enum PullKind { kNewRecords, kScatteredUpdates };

// Timing is paused while the batch is built, so only folding and writing count.
void BM_FoldAndPersistPulledChanges(benchmark::State& run, PullKind kind) {
  Fixture& f = fixture();
  std::mt19937 random(3);
  int64_t version = 1000;
  std::vector<double> times;
  for (auto _ : run) {
    run.PauseTiming();
    std::vector<PulledChange> changes;
    changes.reserve(10000);
    // Versions rise each iteration from 1001, so every batch is newer than the last.
    ++version;
    for (int i = 0; i < 10000; ++i) {
      const RecordPtr& model = f.gradeEntries[random() % f.gradeEntries.size()];
      PulledChange change;
      change.entityType = std::string(model->entityType());
      // New records get ids unique per batch and row, e.g. "pulled-1001-42"; scattered updates
      // reuse ids of existing grade entries, so the same record may appear twice in one batch.
      change.entityId = kind == kNewRecords
                            ? "pulled-" + std::to_string(version) + "-" + std::to_string(i)
                            : std::string(model->entityId());
      change.data = std::string(model->data());
      change.version = version;
      change.clientUpdatedAt = "2026-11-03T10:00:00.000Z";
      change.mutationId = "pull-" + std::to_string(i);
      changes.push_back(std::move(change));
    }
    run.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    f.state.records = applyPulledChanges(f.state.schoolId, f.state.records, changes);
    // The cursor moves on by the batch size, as after a real pull.
    f.state.cursor += 10000;
    f.state = f.store->write(std::move(f.state));
    times.push_back(millisSince(start));
  }
  figures[kind == kNewRecords ? "pull_new_ms" : "pull_scattered_ms"] = percentile(times, 0.5);
}
BENCHMARK_CAPTURE(BM_FoldAndPersistPulledChanges, new_records, kNewRecords)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FoldAndPersistPulledChanges, scattered_updates, kScatteredUpdates)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Keeps the per-iteration times Google Benchmark computes, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Converts to ms by unit: ×1 for ms, ×1e-3 for µs, ×1e-6 otherwise (ns); e.g. 12.5 µs gives
      // 0.0125 ms.
      const double ms =
          run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1
                                       : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                                                                  : 1e-6);
      const std::string name = run.benchmark_name();
      // Prefix matches, because the run name carries more than the function name.
      if (name.rfind("BM_ReadViewOfOneType", 0) == 0) figures["view_ms"] = ms;
      if (name.rfind("BM_ScanAllRecordsForOneType", 0) == 0) figures["scan_ms"] = ms;
      if (name.rfind("BM_LookupByTypeAndId", 0) == 0) figures["lookup_ms"] = ms;
    }
    // Hands the runs on, so the usual console output still appears.
    ConsoleReporter::ReportRuns(runs);
  }
};

void line(const char* what, const std::string& value, const char* target, bool met) {
  std::printf("  %-60s %14s   %-12s %s\n", what, value.c_str(), target,
              met ? "atteint" : "NON ATTEINT");
}

std::string format(double value, const char* unit, int decimals = 2) {
  char text[64];
  // %.*f takes the decimals as an argument.
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

void printSummary() {
  // Figures missing from the map, such as those of benchmarks filtered out, read as 0.
  auto get = [](const char* key) { return figures.count(key) ? figures[key] : 0.0; };
  // Calling fixture() here builds the school if no benchmark has yet.
  std::printf("\nFigures (établissement de %zu enregistrements)\n", fixture().generatedRecords);
  line("Une modification durable, p50", format(get("change_p50_ms"), "ms", 3), "≤ 0,5 ms",
       get("change_p50_ms") <= 0.5);
  line("Une modification durable, p99", format(get("change_p99_ms"), "ms", 3), "≤ 2 ms",
       get("change_p99_ms") <= 2);
  line("SQLite seul, une ligne validée durablement, p50", format(get("bare_p50_ms"), "ms", 3), "",
       true);
  line("État entier réécrit (référence), p50", format(get("rewrite_p50_ms"), "ms", 1), "", true);
  const double speedup =
      get("change_p50_ms") > 0 ? get("rewrite_p50_ms") / get("change_p50_ms") : 0;
  line("Rapport référence / magasin (p50)", format(speedup, "×", 0), "≥ 1 000 ×", speedup >= 1000);
  line("Octets écrits par modification, magasin", format(get("change_bytes"), "o", 0), "", true);
  line("Octets écrits par modification, référence", format(get("rewrite_bytes"), "o", 0), "", true);
  const double viewRatio = get("view_ms") > 0 ? get("scan_ms") / get("view_ms") : 0;
  // The figures are in ms, so × 1000 shows µs.
  line("Vue d’un type (class)", format(get("view_ms") * 1000, "µs", 2), "", true);
  line("Parcours de tous les enregistrements", format(get("scan_ms") * 1000, "µs", 0), "", true);
  line("Rapport parcours / vue d’un type", format(viewRatio, "×", 0), "≥ 50 ×", viewRatio >= 50);
  line("Recherche par (type, id)", format(get("lookup_ms") * 1000, "µs", 3), "", true);
  line("Ouverture de l’établissement, à froid", format(get("open_cold_ms"), "ms", 0), "≤ 1 000 ms",
       get("open_cold_ms") <= 1000);
  line("Ouverture de l’établissement, à chaud", format(get("open_warm_ms"), "ms", 0), "≤ 1 000 ms",
       get("open_warm_ms") <= 1000);
  line("Mémoire résidente de l’établissement ouvert", format(get("open_rss_mb"), "Mo", 0),
       "≤ 600 Mo", get("open_rss_mb") <= 600);
  line("10 000 changements reçus (créations), intégrés et écrits",
       format(get("pull_new_ms"), "ms", 0), "≤ 250 ms", get("pull_new_ms") <= 250);
  line("10 000 corrections dispersées reçues, intégrées et écrites",
       format(get("pull_scattered_ms"), "ms", 0), "≤ 250 ms", get("pull_scattered_ms") <= 250);
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode: runs only runOpenChild with the three arguments and returns its status, without
  // building the fixture or running any benchmark.
  if (argc == 5 && std::strcmp(argv[1], "--open-child") == 0) {
    return runOpenChild(argv[2], argv[3], argv[4]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The reporter collects view, scan and lookup times into the figures while printing the usual
  // output; printSummary reads them after all runs.
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary();
  benchmark::Shutdown();
  return 0;
}
