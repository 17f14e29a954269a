// SPDX-License-Identifier: LGPL-2.1-or-later
// The code-table loader over arbitrary file bytes. The input is the whole
// .cod file. A straightforward model of the loader, over the bytes the block
// reader hands out, gives the expected table or the irregular line; the
// loader must agree with it. tramuta verifica checks the same file: it must
// report the loader's irregular line and no other, stay within its exit
// statuses, begin each line with the table's name, and give each finding
// its line.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "records/units.h"
#include "tables/leggicod.h"
#include "tramuta/tramuta.h"

using records::close_unit;
using records::end_marker;
using tables::codes;
using tables::load_result;
using tables::load_status;
using tables::load_table;
using tables::max_code_line;

namespace {

constexpr char file_name[] = "fuzz.cod";

struct expected {
  bool irregular = false;
  std::int32_t line = 0;
  std::int64_t kod[257] = {};  // values of at most nine digits
};

// The loader read as plainly as possible: header skip, then one code line
// after the other, each at most max_code_line bytes, until the end marker.
expected model(const std::vector<std::uint8_t>& data) {
  std::size_t pos = 0;
  auto next = [&]() -> int { return pos < data.size() ? data[pos++] : end_marker; };
  expected e;
  for (int i = 0; i < max_code_line; ++i)
    if (next() == '\n') break;
  for (std::int32_t line = 2;; ++line) {
    std::int64_t n = 0, d = 0, v = 0;
    bool second = false, too_long = false;
    int last = 0;
    for (int i = 0; i < max_code_line; ++i) {
      last = next();
      if (last == '\n' || last == end_marker) break;
      if (last >= '0' && last <= '9') {
        v = v * 10 + (last - '0');
        if (v > 999999999) {
          too_long = true;
          v = 1000000000;  // more digits cannot overflow it, and it stays not 0
        }
        (second ? d : n) = v;
      } else if (v != 0) {
        v = 0;
        second = true;
      }
    }
    if (too_long) n = d = 0;  // a number of ten digits or more: the line is irregular
    if (last == end_marker) return e;
    if (!(n == 32 || (n != 0 && d != 0))) {
      e.irregular = true;
      e.line = line;
      return e;
    }
    if (n >= 33 && n <= 255) e.kod[n] = d;
  }
}

// Whether ten or more digits with leading zeros make a number of more than
// nine digits is open; where such a run occurs, only the loader's own bounds
// are checked.
bool has_padded_long_number(const std::vector<std::uint8_t>& data) {
  int run = 0;
  bool zero_first = false;
  for (std::uint8_t b : data) {
    if (b >= '0' && b <= '9') {
      if (run++ == 0) zero_first = b == '0';
      if (run > 9 && zero_first) return true;
    } else {
      run = 0;
    }
  }
  return false;
}

std::string show(const load_result& r) {
  switch (r.status) {
    case load_status::ok:
      return "ok";
    case load_status::irregular:
      return "irregular at line " + std::to_string(r.line);
    case load_status::cannot_open:
      return "cannot open";
  }
  return "?";
}

// Runs verifica on the table, with and without --severo, and holds its
// report to the loader's verdict r. Each line is "PATH: ..." or, for a
// finding, "PATH:LINE: errore|avviso|nota: ...".
void check_verifica(const std::string& path, const load_result& r) {
  const std::string info = path + ": ";
  const std::string at = path + ":";
  const std::string irregular = at + std::to_string(r.line) + ": errore: formato irregolare";
  for (bool severo : {false, true}) {
    std::istringstream in;
    std::ostringstream out, err;
    tramuta::verifica_opts o;
    o.tables = {path};
    o.severo = severo;
    tramuta::messages m("verifica", in, out, err);
    int rc = tramuta::verifica(o, m);
    const std::string report = out.str();
    auto fail = [&](const std::string& what) {
      fuzz::mismatch("verifica: " + what + "\n" + report);
    };
    if (!err.str().empty()) fail("writes to the error stream: " + err.str());
    if (rc != 0 && rc != 1) fail("exit status " + std::to_string(rc));
    bool any_error = false, any_warning = false, says_irregular = false, any_irregular = false;
    std::istringstream lines(report);
    std::string line, last;
    while (std::getline(lines, line)) {
      last = line;
      if (line.compare(0, info.size(), info) == 0) continue;
      if (line.compare(0, at.size(), at) != 0) fail("a line without the table's name");
      std::size_t digits = at.size();
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
      if (digits == at.size() || line.compare(digits, 2, ": ") != 0)
        fail("a finding without its line");
      std::string level = line.substr(digits + 2, line.find(':', digits + 2) - digits - 2);
      if (level != "errore" && level != "avviso" && level != "nota") fail("level " + level);
      any_error |= level == "errore";
      any_warning |= level == "avviso";
      says_irregular |= line.compare(0, irregular.size(), irregular) == 0;
      any_irregular |= line.find(": errore: formato irregolare", digits) == digits;
    }
    if (last.empty()) fail("no summary line");
    if (severo && any_warning) fail("a warning under --severo");
    if (rc != (any_error ? 1 : 0)) fail("the exit status and the errors disagree");
    if (r.status == load_status::irregular && !says_irregular)
      fail("misses the loader's irregular line " + std::to_string(r.line));
    if (r.status == load_status::ok && any_irregular)
      fail("an irregular line in a table that loads");
    if (r.status == load_status::ok && !severo && any_error) fail("an error in a table that loads");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::scratch_file(file_name);
  fuzz::lay_file(path, data, size);

  static codes kod;
  for (std::int32_t& k : kod) k = 0;
  load_result r = load_table(path, kod);
  (void)close_unit(1);

  if (r.status == load_status::cannot_open) fuzz::mismatch("the table laid cannot be opened");
  if (r.status == load_status::ok) {
    for (int i = 0; i <= 32; ++i)
      if (kod[i] != 0) fuzz::mismatch("entry " + std::to_string(i) + " is set");
    if (kod[256] != 0) fuzz::mismatch("entry 256 is set");
  }
  if (r.status == load_status::irregular && r.line < 2)
    fuzz::mismatch("irregular line " + std::to_string(r.line) + " is not a code line");
  check_verifica(path, r);

  std::vector<std::uint8_t> stream = fuzz::resulting_data(data, size);
  if (has_padded_long_number(stream)) return 0;
  expected e = model(stream);
  std::string want = e.irregular ? "irregular at line " + std::to_string(e.line) : "ok";
  if (show(r) != want) fuzz::mismatch("load gives " + show(r) + ", want " + want);
  if (r.status == load_status::ok)
    for (int i = 0; i <= 256; ++i)
      if (kod[i] != e.kod[i])
        fuzz::mismatch("entry " + std::to_string(i) + " is " + std::to_string(kod[i]) + ", want " +
                       std::to_string(e.kod[i]));
  return 0;
}
