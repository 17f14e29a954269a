// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta indovina's scoring: a 1 MiB print file read once through the block
// reader and ranked against 50 code tables, against the block reader reading
// the same file once (and summing its bytes) in the same iteration. The
// counter "ratio" is the guess's time over the single read's.
//
//   build/bench/tramutex_bench --benchmark_filter=indovina
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "records/blockfile.h"
#include "records/units.h"
#include "tramuta/riconosci.h"

using records::close_unit;
using records::end_marker;
using records::filereset;
using records::io;
using records::karfile;
using records::kind;
using tables::codes;
using tables::load_status;
using tables::load_table;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr std::size_t file_size = 1 << 20;
// Both the fixture's list and the check on the ranking's rows go by this number.
constexpr std::size_t table_count = 50;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Braille ASCII text made from a sample of the accuracy corpus (its Unicode
// braille, cell by cell through brf.cod), repeated to 1 MiB; or random bytes.
std::string braille_text(const codes& brf) {
  // The table turned round: from a cell, as a mask with bit 0 for dot 1, to the byte that writes
  // it.
  int byte_of[256] = {};
  // Runs downwards so that, where two bytes have the same cell, the lower one is stored last and
  // wins.
  for (int b = 126; b >= 33; --b) {
    int mask = 0;
    // A code lists its dots as decimal digits, taken from the right: 125 sets bits 4, 1 and 0,
    // mask 16 + 2 + 1 = 19.
    for (std::int32_t d = brf[b]; d > 0; d /= 10) mask |= 1 << (d % 10 - 1);
    if (brf[b] > 0) byte_of[mask] = b;
  }
  std::string utf8 = slurp(fs::path(TRAMUTEX_SOURCE_DIR) / "tests/data/indovina/en-alice-en1.brl");
  std::string one;
  // Bytes below 0x80, line ends among them, are copied as they are. Any other byte is taken as the
  // start of a three-byte braille character, so the sample may hold no other characters beyond
  // ASCII.
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      one += static_cast<char>(c);
      ++i;
      continue;
    }
    // Unicode braille starts at U+2800, and its low eight bits are the dot mask: two from the
    // second byte, six from the third. E2 A0 93 gives 0 and 0x13, cell 19, dots 1, 2 and 5.
    int cell = ((static_cast<unsigned char>(utf8[i + 1]) & 0x03) << 6) |
               (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
    // The empty cell is written as a blank here because the loop over the table starts at 33 and
    // never gives it a byte.
    one += static_cast<char>(cell == 0 ? 32 : byte_of[cell]);
    i += 3;
  }
  std::string all;
  while (all.size() < file_size) all += one;
  // Cuts the last repetition, perhaps in the middle of a line, so that the size is exactly the one
  // the byte rate is worked out from.
  all.resize(file_size);
  return all;
}

struct fixture {
  fs::path dir, text, noise;
  std::vector<tramuta::candidate> tables;

  fixture() {
    std::string pattern = (fs::temp_directory_path() / "tramutex-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    // The tables of examples/ and data/tables/, then variants of them (two letters'
    // cells swapped) up to 50.
    for (const char* folder : {"examples", "data/tables"}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(fs::path(TRAMUTEX_SOURCE_DIR) / folder, ec)) {
        if (e.path().extension() != ".cod") continue;
        tramuta::candidate c;
        c.name = e.path().filename().string();
        // A table that does not load stops the bench, since a shorter list would be filled up with
        // variants and change what is measured.
        if (load_table(e.path().string(), c.kod).status != load_status::ok) std::abort();
        tables.push_back(c);
      }
    }
    // Directory order is unspecified; sorting makes the variants below start from the same tables
    // in each run.
    std::sort(tables.begin(), tables.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    codes brf{};
    if (load_table((fs::path(TRAMUTEX_SOURCE_DIR) / "examples/brf.cod").string(), brf).status !=
        load_status::ok)
      std::abort();
    // The first four places serve in turn as the base, so at least one table must have been
    // loaded. For k = 0 the letters are a and d, for k = 1 b and k. They are never the same
    // letter: their distance before the remainder is 6k + 3, which is odd and so no multiple of
    // 26.
    for (std::size_t k = 0; tables.size() < table_count; ++k) {
      tramuta::candidate c = tables[k % 4];
      int a = 'a' + static_cast<int>(k % 26), b = 'a' + static_cast<int>((k * 7 + 3) % 26);
      std::swap(c.kod[a], c.kod[b]);
      c.name = "variante" + std::to_string(k) + ".cod";
      tables.push_back(c);
    }
    // Matters when the folders alone hold more than table_count tables: the list is cut to that
    // number.
    tables.resize(table_count);

    text = dir / "testo.brf";
    noise = dir / "rumore.bra";
    std::string t = braille_text(brf);
    std::ofstream(text, std::ios::binary).write(t.data(), static_cast<std::streamsize>(t.size()));
    std::mt19937 rng(7);
    std::string n(file_size, '\0');
    // Gives 1 to 255, so no zero byte. The seed is fixed, and the noise is the same in each run.
    for (char& c : n) c = static_cast<char>(rng() % 255 + 1);
    // An end marker inside the noise would make read_once stop there, and the single read would
    // cover only part of the file.
    for (char& c : n)
      if (c == end_marker) c = 'x';
    std::ofstream(noise, std::ios::binary).write(n.data(), static_cast<std::streamsize>(n.size()));
  }
  ~fixture() {
    std::error_code ec;
    // The form with an error code is used so that a failed removal does not throw out of the
    // destructor.
    fs::remove_all(dir, ec);
  }
};

// Built at the first call, which the benchmarks make before their timed loop, and destroyed at
// exit, when the scratch folder goes.
fixture& files() {
  static fixture f;
  return f;
}

// Reads through unit 1 up to the end marker. The unit is closed again so that the next iteration
// can open it.
std::uint64_t read_once(const fs::path& p) {
  if (open_read(1, p.string(), kind::block) != io::ok) std::abort();
  filereset(1);
  std::uint64_t s = 0;
  for (std::int32_t b; (b = karfile(1)) != end_marker;) s += static_cast<std::uint64_t>(b);
  (void)close_unit(1);
  return s;
}

// The file is read once, filling the counts and the page layout together; the ranking then works
// on the counts alone. That is why 50 tables do not mean 50 reads. Counts and tracker are new at
// each call, so nothing carries over between iterations.
tramuta::ranking guess(const fs::path& p, const std::vector<tramuta::candidate>& tables) {
  tramuta::file_counts c;
  tramuta::layout_tracker pages({40, 25});
  std::string reason;
  if (!tramuta::read_counts(p.string(), c, &pages, reason)) std::abort();
  benchmark::DoNotOptimize(pages.result());
  return tramuta::rank_tables(c, tables);
}

template <typename F>
double seconds_of(F&& f) {
  auto t0 = clock_type::now();
  f();
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Ranks the file and reads it once in each iteration, taking turns at going first. want_clear is
// the verdict the ranking must reach, so a fast but wrong guess fails the bench instead of giving
// a time.
void against_one_read(benchmark::State& state, const fs::path& p, bool want_clear) {
  fixture& f = files();
  double prog = 0, base = 0;
  bool first = true;
  for (auto _ : state) {
    tramuta::ranking r;
    std::uint64_t s = 0;
    auto run = [&] { r = guess(p, f.tables); };
    auto once = [&] { s = read_once(p); };
    double a, b;
    if (first) {
      a = seconds_of(run);
      b = seconds_of(once);
    } else {
      b = seconds_of(once);
      a = seconds_of(run);
    }
    first = !first;
    benchmark::DoNotOptimize(s);
    // Checked after both times are taken, so it costs the measurement nothing. The return is
    // needed: SkipWithError does not leave a range-based loop by itself.
    if (r.rows.size() != table_count || r.clear != want_clear) {
      state.SkipWithError("the guess is not the expected one");
      return;
    }
    prog += a;
    base += b;
    state.SetIterationTime(a);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
  state.counters["one_read_ms"] =
      benchmark::Counter(base * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = base > 0 ? prog / base : 0;
}

void BM_indovina_text_50_tables_vs_one_read(benchmark::State& state) {
  // Text made with brf.cod must give a clear winner, even among variants that differ from their
  // base by two letters.
  against_one_read(state, files().text, true);
}
BENCHMARK(BM_indovina_text_50_tables_vs_one_read)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_indovina_noise_50_tables_vs_one_read(benchmark::State& state) {
  // Random bytes fit no table, so here a clear winner would be the error.
  against_one_read(state, files().noise, false);
}
BENCHMARK(BM_indovina_noise_50_tables_vs_one_read)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
