// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/leggicod.h"

#include "records/blockfile.h"
#include "records/textfile.h"
#include "records/units.h"

namespace {

// A running value at or above this has nine digits: one more digit would
// leave the numbers a code line may hold.
constexpr std::int32_t nine_digits = 100000000;

}  // namespace

void leggicod(int u, std::int32_t& n, std::int32_t& d, std::int32_t& last) {
  n = 0;
  d = 0;
  std::int32_t v = 0;
  bool second = false;
  bool too_long = false;
  for (int i = 0; i < max_code_line; ++i) {
    std::int32_t b = karfile(u);
    last = b;
    if (b == line_feed || b == end_marker) break;
    if (b >= '0' && b <= '9') {
      if (v >= nine_digits) {
        too_long = true;
      } else {
        v = v * 10 + (b - '0');
      }
      (second ? d : n) = v;
    } else if (v != 0) {
      v = 0;
      second = true;
    }
  }
  if (too_long) {
    n = 0;
    d = 0;
  }
}

load_result load_table(std::string_view name, codes& kod) {
  for (std::int32_t& k : kod) k = 0;
  if (open_read(table_unit, name, kind::block) != io::ok)
    return {load_status::cannot_open, 0, unit_reason(table_unit)};
  filereset(table_unit);
  for (int i = 0; i < max_code_line; ++i)
    if (karfile(table_unit) == line_feed) break;
  load_result r;
  r.line = 2;
  for (;;) {
    std::int32_t n, d, last;
    leggicod(table_unit, n, d, last);
    if (last == end_marker) break;
    if (n != 32 && (n == 0 || d == 0)) {
      r.status = load_status::irregular;
      break;
    }
    ++r.line;
    if (n >= 33 && n <= 255) kod[n] = d;
  }
  (void)close_unit(table_unit);  // read only: closing cannot fail
  if (r.status == load_status::irregular) {
    for (std::int32_t& k : kod) k = 0;
  }
  return r;
}

void report_load(const load_result& r, const field<32>& name) {
  switch (r.status) {
    case load_status::ok:
      break;
    case load_status::irregular:
      write_line(unit_stdout, {" Errore: formato irregolare del file ", name.view()});
      line_out(unit_stdout).text(" alla riga ").integer(r.line).end();
      break;
    case load_status::cannot_open:
      write_line(unit_stdout, {" Errore: impossibile aprire il file ", name.view()});
      break;
  }
}
