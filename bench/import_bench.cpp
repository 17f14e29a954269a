// SPDX-License-Identifier: LGPL-2.1-or-later
// Importing every table of liblouis-data and of BRLTTY, against a baseline
// in the same iteration: for liblouis, its own library compiling the same
// tables (lou_checkTable); for BRLTTY, reading the bytes of the same files
// (fread) and counting their lines. The counter "ratio" is the import's time
// over the baseline's.
#include <benchmark/benchmark.h>
#include <liblouis/liblouis.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tables/importer.h"

namespace importer = tables::importer;
namespace public_table = tables::public_table;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// The result is sorted because directory order is unspecified, so the program and the baseline see
// the tables in the same order in each run. A folder that cannot be opened sets ec instead of
// throwing and gives an empty list, which against reports as a skip.
std::vector<std::string> tables_in(const std::string& dir, const std::vector<std::string>& exts) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (std::find(exts.begin(), exts.end(), e.path().extension().string()) != exts.end())
      r.push_back(e.path().string());
  std::sort(r.begin(), r.end());
  return r;
}

// The folder is listed once, at the first call, and that call is made before the timed loop
// starts.
const std::vector<std::string>& louis_tables() {
  static const std::vector<std::string> t =
      tables_in(TRAMUTEX_LOUIS_TABLES, {".dis", ".ctb", ".utb", ".tbl"});
  return t;
}

const std::vector<std::string>& brltty_tables() {
  static const std::vector<std::string> t = tables_in(TRAMUTEX_BRLTTY_TABLES, {".ttb"});
  return t;
}

long bytes_with_cell;
// Each table gets options of its own and is imported alone, as lou_checkTable takes one table at a
// time. The findings go to an empty callback, so the time holds no printing.
void import_all(const std::vector<std::string>& tables) {
  long n = 0;
  for (const std::string& t : tables) {
    importer::options o;
    o.tables = {t};
    n += importer::run(o, [](const public_table::finding&) {}).with_cell;
  }
  bytes_with_cell = n;
}

void louis_compile_all(const std::vector<std::string>& tables) {
  for (const std::string& t : tables) benchmark::DoNotOptimize(lou_checkTable(t.c_str()));
  // liblouis keeps compiled tables in memory. Without this release the next iteration would find
  // them ready, and the baseline would no longer measure compiling.
  lou_free();
}

long lines_read;
void read_all(const std::vector<std::string>& tables) {
  long n = 0;
  char buf[1 << 16];
  for (const std::string& t : tables) {
    std::FILE* f = std::fopen(t.c_str(), "rb");
    if (f == nullptr) continue;
    // Counts line feeds, so a last line without one is not counted. The count goes by k, as the
    // final block is often shorter than the buffer.
    for (std::size_t k; (k = std::fread(buf, 1, sizeof buf, f)) > 0;)
      n += std::count(buf, buf + k, '\n');
    std::fclose(f);
  }
  lines_read = n;
}

double seconds_of(void (*fn)(const std::vector<std::string>&), const std::vector<std::string>& t) {
  auto t0 = clock_type::now();
  fn(t);
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Times both functions once per iteration over the same list. Only the program's time is reported
// to the library; the baseline's is kept apart for the counters.
void against(benchmark::State& state, const std::vector<std::string>& tables,
             void (*program)(const std::vector<std::string>&),
             void (*baseline)(const std::vector<std::string>&)) {
  // Checked before the loop: with no tables both sides would do no work and the ratio would say
  // nothing.
  if (tables.empty()) {
    state.SkipWithError("no tables installed");
    return;
  }
  double prog = 0, base = 0;
  bool first = true;
  for (auto _ : state) {
    double p, b;
    if (first) {
      p = seconds_of(program, tables);
      b = seconds_of(baseline, tables);
    } else {
      b = seconds_of(baseline, tables);
      p = seconds_of(program, tables);
    }
    // The one that runs second finds the files already in the system's cache, so the two take
    // turns at going first.
    first = !first;
    prog += p;
    base += b;
    state.SetIterationTime(p);
  }
  state.counters["tables"] = static_cast<double>(tables.size());
  // The sum is in seconds and the library divides by the iterations: 0.5 s over 10 iterations
  // gives 500 / 10 = 50 ms.
  state.counters["baseline_ms"] =
      benchmark::Counter(base * 1e3, benchmark::Counter::kAvgIterations);
  // A ratio of the sums, not a mean of the ratios: 3 s against 2 s gives 1.5.
  state.counters["ratio"] = base > 0 ? prog / base : 0;
}

void BM_import_louis_vs_liblouis(benchmark::State& state) {
  // Messages about the tables would otherwise be written during the baseline and counted in its
  // time.
  lou_setLogLevel(LOU_LOG_OFF);
  against(state, louis_tables(), import_all, louis_compile_all);
}
BENCHMARK(BM_import_louis_vs_liblouis)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_import_brltty_vs_fread(benchmark::State& state) {
  against(state, brltty_tables(), import_all, read_all);
}
BENCHMARK(BM_import_brltty_vs_fread)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
