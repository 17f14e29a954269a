// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversion pass as convert_bytes runs it, the same pass a byte at a time
// (karfile -> kod -> scrifile), and the block reader alone, each against a
// plain stdio loop over the same file in the same iteration; and the vector
// byte map against the one-byte loop. The counter
// "ratio" is the program's time over the plain loop's: 1.0 means no cost for
// the block layer.
//
//   build/bench/tramutex_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "records/blockfile.h"
#include "records/bytemap.h"
#include "records/units.h"
#include "tables/convert.h"

using records::close_unit;
using records::end_marker;
using records::filereset;
using records::io;
using records::kar26;
using records::karfile;
using records::kind;
using records::map_bytes;
using records::map_bytes_portable;
using records::scrifile;
using tables::codes;
using tables::convert_bytes;
using tables::pass_result;
using tables::pass_status;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr std::size_t file_size = 4 << 20;  // 4 MiB, whole records
constexpr std::size_t chunk = 1 << 16;

// A scratch folder with the source file, removed at exit; and a map that
// permutes the bytes 33 to 255 and keeps the rest.
struct fixture {
  fs::path dir, source, output;
  codes kod{};
  unsigned char map[256]{};

  fixture() {
    std::string pattern = (fs::temp_directory_path() / "tramutex-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    source = dir / "sorgente.bra";
    output = dir / "sorgente-cnv.txt";

    std::mt19937 rng(12345);
    std::vector<int> perm;
    for (int b = 33; b <= 255; ++b) perm.push_back(b);
    std::shuffle(perm.begin(), perm.end(), rng);
    for (int b = 0; b < 256; ++b) map[b] = static_cast<unsigned char>(b < 33 ? b : perm[b - 33]);
    for (int b = 0; b < 256; ++b) kod[b] = map[b];

    std::vector<unsigned char> data(file_size);
    std::uniform_int_distribution<int> byte(0, 254);
    for (unsigned char& c : data) {
      int b = byte(rng);
      c = static_cast<unsigned char>(b >= end_marker ? b + 1 : b);  // no byte 26
    }
    std::FILE* f = std::fopen(source.c_str(), "wb");
    if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size()) std::abort();
    std::fclose(f);
  }
  ~fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

fixture& files() {
  static fixture f;
  return f;
}

double seconds_of(void (*run)(fixture&), fixture& f) {
  auto t0 = clock_type::now();
  run(f);
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// The plain loop writes the way the program does: a new file, flushed to the
// disk, then put in the place of the output name.
void stdio_pass(fixture& f) {
  std::FILE* in = std::fopen(f.source.c_str(), "rb");
  fs::path temp = f.output;
  temp += ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (in == nullptr || out == nullptr) std::abort();
  static unsigned char buf[chunk];
  std::size_t n;
  while ((n = std::fread(buf, 1, chunk, in)) > 0) {
    for (std::size_t i = 0; i < n; ++i) buf[i] = f.map[buf[i]];
    if (std::fwrite(buf, 1, n, out) != n) std::abort();
  }
  std::fclose(in);
  if (std::fflush(out) != 0 || fsync(fileno(out)) != 0) std::abort();
  std::fclose(out);
  fs::rename(temp, f.output);
}

void program_pass(fixture& f) {
  pass_result r = convert_bytes(f.source.string(), f.output.string(), f.kod);
  if (r.status != pass_status::ok || r.bytes != static_cast<long long>(file_size)) std::abort();
}

void bytewise_pass(fixture& f) {
  if (open_read(1, f.source.string(), kind::block) != io::ok ||
      open_write(2, f.output.string(), kind::block) != io::ok)
    std::abort();
  filereset(1);
  filereset(2);
  for (std::int32_t b; (b = karfile(1)) != end_marker;) scrifile(2, f.kod[b]);
  scrifile(2, kar26);
  (void)close_unit(1);
  if (close_unit(2) != io::ok || fs::file_size(f.output) != file_size) std::abort();
}

std::uint64_t stdio_sum;
void stdio_read(fixture& f) {
  std::FILE* in = std::fopen(f.source.c_str(), "rb");
  if (in == nullptr) std::abort();
  static unsigned char buf[chunk];
  std::size_t n;
  std::uint64_t s = 0;
  while ((n = std::fread(buf, 1, chunk, in)) > 0)
    for (std::size_t i = 0; i < n; ++i) s += buf[i];
  std::fclose(in);
  stdio_sum = s;
}

std::uint64_t block_sum;
void block_read(fixture& f) {
  if (open_read(1, f.source.string(), kind::block) != io::ok) std::abort();
  filereset(1);
  std::uint64_t s = 0;
  for (std::int32_t b; (b = karfile(1)) != end_marker;) s += static_cast<std::uint64_t>(b);
  (void)close_unit(1);
  block_sum = s;
}

// The byte map alone, over the run of records the pass maps at a time (a
// quarter of a MiB, in the processor's cache), sixteen times: the whole file's
// worth. The vector map against the one-byte loop.
std::vector<unsigned char>& run_of_records() {
  static std::vector<unsigned char> run = [] {
    std::vector<unsigned char> r(file_size / 16);
    std::mt19937 rng(7);
    for (unsigned char& c : r) c = static_cast<unsigned char>(rng());
    return r;
  }();
  return run;
}
std::uint64_t vector_sum, portable_sum;
void vector_map(fixture& f) {
  std::vector<unsigned char>& run = run_of_records();
  static std::vector<unsigned char> out(run.size());
  for (int k = 0; k < 16; ++k) map_bytes(out.data(), run.data(), run.size(), f.map);
  vector_sum = std::accumulate(out.begin(), out.end(), std::uint64_t{0});
}
void portable_map(fixture& f) {
  std::vector<unsigned char>& run = run_of_records();
  static std::vector<unsigned char> out(run.size());
  for (int k = 0; k < 16; ++k) map_bytes_portable(out.data(), run.data(), run.size(), f.map);
  portable_sum = std::accumulate(out.begin(), out.end(), std::uint64_t{0});
}

// Runs both in each iteration, alternating which goes first, and reports the
// program's time as the iteration time.
void against_baseline(benchmark::State& state, void (*program)(fixture&),
                      void (*baseline)(fixture&)) {
  fixture& f = files();
  double prog = 0, base = 0;
  bool program_first = true;
  for (auto _ : state) {
    double p, b;
    if (program_first) {
      p = seconds_of(program, f);
      b = seconds_of(baseline, f);
    } else {
      b = seconds_of(baseline, f);
      p = seconds_of(program, f);
    }
    program_first = !program_first;
    prog += p;
    base += b;
    state.SetIterationTime(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
  state.counters["baseline_ms"] =
      benchmark::Counter(base * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = base > 0 ? prog / base : 0;
}

void BM_pass_vs_stdio(benchmark::State& state) {
  against_baseline(state, program_pass, stdio_pass);
}
BENCHMARK(BM_pass_vs_stdio)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_bytewise_pass_vs_stdio(benchmark::State& state) {
  against_baseline(state, bytewise_pass, stdio_pass);
}
BENCHMARK(BM_bytewise_pass_vs_stdio)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_read_vs_stdio(benchmark::State& state) {
  against_baseline(state, block_read, stdio_read);
  if (block_sum != stdio_sum) state.SkipWithError("the block reader and fread disagree");
}
BENCHMARK(BM_read_vs_stdio)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_map_vs_one_byte_loop(benchmark::State& state) {
  against_baseline(state, vector_map, portable_map);
  if (vector_sum != portable_sum) state.SkipWithError("the vector map and the loop disagree");
}
BENCHMARK(BM_map_vs_one_byte_loop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
