// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/leggicod.h"

#include "records/blockfile.h"
#include "records/textfile.h"
#include "records/units.h"

using records::end_marker;
using records::io;
using records::karfile;
using records::kind;
using records::line_feed;
using records::table_unit;

namespace tables {

namespace {

// A running value at or above this has nine digits: one more digit would
// leave the numbers a code line may hold.
constexpr std::int32_t nine_digits = 100000000;

// Reads the bytes of one line into buf (up to a line feed or the end of the
// data, at most max_code_line) and returns how many.
int read_line(int u, char (&buf)[max_code_line]) {
  int len = 0;
  while (len < max_code_line) {
    std::int32_t b = karfile(u);
    buf[len++] = static_cast<char>(b);
    if (b == line_feed || b == end_marker) break;
  }
  return len;
}

// The two numbers of a line's bytes, as leggicod reads them.
void numbers_of(std::string_view bytes, std::int32_t& n, std::int32_t& d) {
  n = 0;
  d = 0;
  std::int32_t v = 0;
  bool second = false;
  bool too_long = false;
  for (char c : bytes) {
    std::int32_t b = static_cast<unsigned char>(c);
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

}  // namespace

void leggicod(int u, std::int32_t& n, std::int32_t& d, std::int32_t& last) {
  char buf[max_code_line];
  int len = read_line(u, buf);
  last = static_cast<unsigned char>(buf[len - 1]);
  numbers_of(std::string_view(buf, static_cast<std::size_t>(len)), n, d);
}

namespace {

// Loads the table connected to table_unit, and releases the unit.
load_result load_connected(codes& kod, const line_observer& seen) {
  filereset(table_unit);
  char buf[max_code_line];
  {
    // The header line: up to a line feed or 80 bytes; a 26 does not end it.
    int len = 0;
    bool ended = false;  // by a 26: the bytes after it are not the observer's
    for (int i = 0; i < max_code_line; ++i) {
      std::int32_t b = karfile(table_unit);
      if (!ended) buf[len++] = static_cast<char>(b);
      if (b == line_feed) break;
      if (b == end_marker) ended = true;
    }
    if (seen) {
      code_line_read h;
      h.number = 1;
      h.bytes = std::string_view(buf, static_cast<std::size_t>(len));
      h.last = static_cast<unsigned char>(buf[len - 1]);
      numbers_of(h.bytes, h.n, h.d);
      seen(h);
    }
  }
  load_result r;
  r.line = 2;
  for (;;) {
    code_line_read l;
    l.number = r.line;
    int len = read_line(table_unit, buf);
    l.bytes = std::string_view(buf, static_cast<std::size_t>(len));
    l.last = static_cast<unsigned char>(buf[len - 1]);
    numbers_of(l.bytes, l.n, l.d);
    if (seen) seen(l);
    if (l.last == end_marker) break;
    if (l.n != 32 && (l.n == 0 || l.d == 0)) {
      r.status = load_status::irregular;
      break;
    }
    ++r.line;
    if (l.n >= 33 && l.n <= 255) kod[l.n] = l.d;
  }
  (void)close_unit(table_unit);  // read only: closing cannot fail
  if (r.status == load_status::irregular) {
    for (std::int32_t& k : kod) k = 0;
  }
  return r;
}

}  // namespace

load_result load_table(std::string_view name, codes& kod, const line_observer& seen) {
  for (std::int32_t& k : kod) k = 0;
  if (open_read(table_unit, name, kind::block) != io::ok)
    return {load_status::cannot_open, 0, unit_reason(table_unit)};
  return load_connected(kod, seen);
}

load_result load_table(std::FILE* f, std::string_view os, codes& kod, const line_observer& seen) {
  for (std::int32_t& k : kod) k = 0;
  if (open_read(table_unit, f, os, kind::block) != io::ok)
    return {load_status::cannot_open, 0, unit_reason(table_unit)};
  return load_connected(kod, seen);
}

}  // namespace tables
