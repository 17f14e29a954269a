// SPDX-License-Identifier: LGPL-2.1-or-later
// The PEF reader: arbitrary bytes read as a PEF document.
//
// Checked: a document that breaks a rule says where (line and column from
// 1) and why, and its conversion leaves no output; a document that holds
// hands out only cells, CR LF and form feeds, as many as its summary
// counts; written again as PEF and read back, it gives the same symbols
// (the duplex blank pages then being pages of their own). Converted in
// parts of a few bytes on two threads, and on one thread from its start,
// it gives the same bytes, counts, status and error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tables/cells.h"
#include "tables/conversion.h"
#include "tables/pef.h"

namespace platform = records::platform;
using tables::conversion;
using tables::fallback;
using tables::pass_status;
using tables::pef_error;
using tables::pef_options;
using tables::pef_result;
using tables::pef_split;
using tables::pef_status;
using tables::pef_summary;
using tables::pef_symbols;
using tables::symbol_cell;
using tables::symbol_counts;
using tables::symbol_other;
using tables::table;

namespace {

class keep : public pef_symbols {
 public:
  bool put(const int* s, std::size_t n) override {
    got.insert(got.end(), s, s + n);
    return true;
  }
  std::vector<int> got;
};

bool exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// The file's bytes, or "absent" when there is none.
std::string content(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "absent";
  std::string s;
  char b[4096];
  for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
  std::fclose(f);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = fuzz::scratch_file("in.pef");
  static const std::string out = fuzz::scratch_file("out.txt");
  static const std::string again = fuzz::scratch_file("again.pef");
  fuzz::lay_file(in, data, size);

  keep k;
  pef_summary s;
  pef_error e;
  platform::failure reason;
  pef_status st = read_pef(in, k, s, e, reason);

  table u;
  u.unicode = true;
  conversion c;
  build_conversion(u, u, fallback::zero, c);
  symbol_counts n;
  std::remove(out.c_str());
  pef_result r = read_pef_file(in, out, c, n);

  // The other ways to read it: the same.
  const std::string got = content(out);
  for (pef_split how : {pef_split{16, 2}, pef_split{1 << 20, 1}}) {
    symbol_counts n2;
    std::remove(out.c_str());
    pef_result r2 = read_pef_file(in, out, c, n2, false, how);
    if (r2.pass.status != r.pass.status || r2.pass.bytes != r.pass.bytes ||
        r2.error.line != r.error.line || r2.error.column != r.error.column ||
        r2.error.text != r.error.text || content(out) != got)
      fuzz::mismatch("read in parts of " + std::to_string(how.part_bytes) + " on " +
                     std::to_string(how.threads) + " threads, another outcome");
    for (int x = 0; x < tables::symbols; ++x)
      if (n2.seen[x] != n.seen[x]) fuzz::mismatch("another count of symbol " + std::to_string(x));
  }

  if (st != pef_status::ok) {
    if (st != pef_status::broken) fuzz::mismatch("neither read nor broken");
    if (e.line < 1 || e.column < 1 || tables::italian_text(e.text).empty())
      fuzz::mismatch("a break told nowhere");
    if (r.pass.status != pass_status::refused || exists(out))
      fuzz::mismatch("a broken document was converted");
    return 0;
  }
  long long cells = 0, rows = 0, pages = 0;
  for (std::size_t i = 0; i < k.got.size(); ++i) {
    int x = k.got[i];
    if (x >= symbol_cell && x < symbol_other) {
      ++cells;
    } else if (x == 13) {
      if (i + 1 >= k.got.size() || k.got[i + 1] != 10) fuzz::mismatch("a CR without its LF");
      ++rows;
      ++i;
    } else if (x == 12) {
      ++pages;
    } else {
      fuzz::mismatch("symbol " + std::to_string(x) + " out of a PEF");
    }
  }
  if (cells != s.cells || rows != s.rows || pages != s.pages)
    fuzz::mismatch("the summary does not count the symbols");
  if (r.pass.status != pass_status::ok) fuzz::mismatch("a document that holds not converted");

  // Written again and read back: the same symbols.
  pef_options o;
  o.date = "2000-01-01";
  symbol_counts n2;
  pef_result w = write_pef_file(out, again, c, o, n2);
  if (w.pass.status != pass_status::ok)
    fuzz::mismatch("not written again: " + tables::italian_text(w.error.text));
  keep k2;
  if (read_pef(again, k2, s, e, reason) != pef_status::ok)
    fuzz::mismatch("what was written does not read: " + tables::italian_text(e.text));
  if (k2.got != k.got) fuzz::mismatch("written again, other symbols");
  return 0;
}
