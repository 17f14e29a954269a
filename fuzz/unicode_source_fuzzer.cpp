// SPDX-License-Identifier: LGPL-2.1-or-later
// Unicode braille sources: arbitrary bytes read as UTF-8 through the block
// reader, and converted from `unicode` to `unicode`. The first input byte
// chooses the fallback and a run of filler bytes appended to the rest, so
// that lengths around whole records are reached from short inputs.
//
// Checked against a model written another way (a sequence's start is
// well-formed when some completion of it lands in the code points its
// length may hold): each symbol and its position; the output of the pass,
// byte for byte, and its counts; a refusal at the first symbol without a
// cell; and that the output reads back as the same cells, with nothing
// left to fall back on. The pass in parts of a few bytes (their size taken
// from the file's) on two threads gives the same as the pass in one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "records/units.h"
#include "tables/cells.h"
#include "tables/conversion.h"
#include "tables/source.h"

namespace platform = records::platform;
using records::end_marker;
using tables::conversion;
using tables::fallback;
using tables::fate;
using tables::pass_result;
using tables::pass_status;
using tables::read_symbols;
using tables::symbol_cell;
using tables::symbol_counts;
using tables::symbol_invalid;
using tables::symbol_other;
using tables::table;

namespace {

struct symbol_at {
  int symbol;
  long long where;
};

// The number of bytes a sequence with this first byte has, 0 for a byte
// that begins none.
int length_of(std::uint8_t b) {
  if (b < 0x80) return 1;
  if (b >= 0xc2 && b <= 0xdf) return 2;
  if (b >= 0xe0 && b <= 0xef) return 3;
  if (b >= 0xf0 && b <= 0xf4) return 4;
  return 0;
}

// True when the first k bytes of s (of a sequence of n bytes) can be
// completed to a well-formed sequence: the code points reachable from them
// form an interval that must meet the ones n bytes stand for, surrogates
// excluded.
bool viable(const std::uint8_t* s, int k, int n) {
  for (int i = 1; i < k; ++i)
    if ((s[i] & 0xc0) != 0x80) return false;
  std::uint32_t lo = s[0] & (0x7f >> n), hi = lo;
  for (int i = 1; i < n; ++i) {
    std::uint32_t v = i < k ? s[i] & 0x3f : 0;
    lo = lo << 6 | v;
    hi = hi << 6 | (i < k ? v : 0x3f);
  }
  const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
  const std::uint32_t max[] = {0, 0x7f, 0x7ff, 0xffff, 0x10ffff};
  if (hi < min[n] || lo > max[n]) return false;
  if (lo < min[n]) lo = min[n];
  if (hi > max[n]) hi = max[n];
  return !(lo >= 0xd800 && hi <= 0xdfff);
}

// The model's symbols of the data.
std::vector<symbol_at> model(const std::vector<std::uint8_t>& d) {
  std::vector<symbol_at> r;
  std::size_t i = 0;
  while (i < d.size()) {
    int n = length_of(d[i]);
    int k = 1;
    if (n > 1)
      while (k < n && i + k < d.size() && viable(&d[i], k + 1, n)) ++k;
    long long where = static_cast<long long>(i) + 1;
    if (n == 0 || k < n) {
      r.push_back({symbol_invalid, where});
    } else if (n == 1) {
      r.push_back({d[i] <= 32 ? d[i] : symbol_other, where});
    } else {
      std::uint32_t cp = d[i] & (0x7f >> n);
      for (int j = 1; j < n; ++j) cp = cp << 6 | (d[i + j] & 0x3f);
      if (cp >= 0x2800 && cp <= 0x28ff)
        r.push_back({symbol_cell + static_cast<int>(cp - 0x2800), where});
      else if (!(cp == 0xfeff && i == 0))
        r.push_back({symbol_other, where});
    }
    i += static_cast<std::size_t>(k);
  }
  return r;
}

std::string describe(int s) {
  return s < symbol_cell     ? "byte " + std::to_string(s)
         : s < symbol_other  ? "cell " + std::to_string(s - symbol_cell)
         : s == symbol_other ? "other"
                             : "invalid";
}

void check_symbols(const std::string& path, const std::vector<symbol_at>& want) {
  std::size_t i = 0;
  read_symbols(path, true, [&](int s, long long where) {
    if (i >= want.size()) fuzz::mismatch("symbol " + describe(s) + " beyond the model's");
    if (s != want[i].symbol || where != want[i].where)
      fuzz::mismatch("symbol " + std::to_string(i + 1) + " is " + describe(s) + " at " +
                     std::to_string(where) + ", want " + describe(want[i].symbol) + " at " +
                     std::to_string(want[i].where));
    ++i;
  });
  if (i != want.size())
    fuzz::mismatch(std::to_string(i) + " symbols, want " + std::to_string(want.size()));
}

// What the pass from unicode to unicode writes for the model's symbols.
std::string expected_output(const std::vector<symbol_at>& syms, fallback rule) {
  std::string out;
  for (const symbol_at& x : syms) {
    if (x.symbol < symbol_cell) {
      out += static_cast<char>(x.symbol);
    } else if (x.symbol < symbol_other) {
      char32_t cp = 0x2800 + static_cast<char32_t>(x.symbol - symbol_cell);
      out += static_cast<char>(0xe0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += rule == fallback::spazio ? ' ' : '\0';
    }
  }
  return out;
}

std::string slurp(const std::string& path) {
  std::string s;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = fuzz::scratch_file("in.txt");
  static const std::string out = fuzz::scratch_file("out.txt");
  fallback rule = fallback::zero;
  std::size_t fill = 0;
  std::uint8_t fill_byte = 0;
  if (size >= 1) {
    const fallback rules[4] = {fallback::zero, fallback::togli_78, fallback::spazio,
                               fallback::errore};
    rule = rules[data[0] & 3];
    const std::uint8_t fills[4] = {0, end_marker, 0xe2, 0x80};
    fill_byte = fills[(data[0] >> 2) & 3];
    fill = (data[0] >> 4) * 37;
    ++data;
    --size;
  }
  std::vector<std::uint8_t> file(data, data + size);
  file.insert(file.end(), fill, fill_byte);
  fuzz::lay_file(in, file.data(), file.size());

  // The data: the reader's resulting data, up to its first byte 26.
  std::vector<std::uint8_t> d = fuzz::resulting_data(file.data(), file.size());
  for (std::size_t i = 0; i < d.size(); ++i)
    if (d[i] == end_marker) d.resize(i);
  std::vector<symbol_at> syms = model(d);
  check_symbols(in, syms);

  table u;
  u.unicode = true;
  conversion c;
  build_conversion(u, u, rule, c);
  symbol_counts n;
  std::remove(out.c_str());
  pass_result r = convert_file(in, out, c, n, tables::split_rule{.threads = 0});
  {
    static const std::string parts_out = fuzz::scratch_file("parts.txt");
    std::remove(parts_out.c_str());
    symbol_counts m;
    const pass_result q = convert_file(in, parts_out, c, m, {1 + file.size() % 29, 2});
    if (q.status != r.status || q.where != r.where || q.bytes != r.bytes || q.data != r.data)
      fuzz::mismatch("the pass in parts ends otherwise");
    for (int s = 0; s < tables::symbols; ++s)
      if (m.seen[s] != n.seen[s]) fuzz::mismatch("the pass in parts counts otherwise");
    if (slurp(parts_out) != slurp(out)) fuzz::mismatch("the pass in parts writes otherwise");
  }
  const symbol_at* first_bad = nullptr;
  long long fell_back = 0;
  for (const symbol_at& x : syms) {
    if (x.symbol < symbol_other) continue;
    ++fell_back;
    if (first_bad == nullptr) first_bad = &x;
  }
  if (rule == fallback::errore && first_bad != nullptr) {
    if (r.status != pass_status::refused || r.where != first_bad->where)
      fuzz::mismatch("not refused at " + std::to_string(first_bad->where));
    if (slurp(out) != "<missing>") fuzz::mismatch("a refused file has an output");
    return 0;
  }
  if (r.status != pass_status::ok) fuzz::mismatch("the pass failed: " + platform::words(r.reason));
  std::string want = expected_output(syms, rule);
  std::string got = slurp(out);
  if (got != want || r.bytes != static_cast<long long>(want.size()))
    fuzz::mismatch("output of " + std::to_string(got.size()) + " bytes, want " +
                   std::to_string(want.size()));
  if (count_of(c, n, fate::no_cell) != fell_back)
    fuzz::mismatch("fallback count " + std::to_string(count_of(c, n, fate::no_cell)) + ", want " +
                   std::to_string(fell_back));

  // The output is clean Unicode braille: read again, it gives the model's
  // symbols with the fallback's bytes in the place of those without a
  // cell, up to where the reader ends it (bytes 0 at the end of a short last
  // record, which a fallback to zero writes, are dropped).
  std::vector<symbol_at> back;
  long long at = 1;
  for (const symbol_at& x : syms) {
    int s = x.symbol < symbol_other ? x.symbol : rule == fallback::spazio ? ' ' : 0;
    back.push_back({s, at});
    at += s >= symbol_cell ? 3 : 1;
  }
  std::vector<std::uint8_t> o(got.begin(), got.end());
  std::size_t kept = fuzz::resulting_data(o.data(), o.size()).size();
  while (!back.empty() && back.back().where > static_cast<long long>(kept)) back.pop_back();
  check_symbols(out, back);
  return 0;
}
