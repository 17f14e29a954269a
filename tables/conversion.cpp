// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/conversion.h"

#include <cassert>
#include <cstring>

#include "records/blockfile.h"
#include "records/blockpass.h"
#include "records/units.h"
#include "tables/cells.h"

using records::end_marker;
using records::output_unit;
using records::source_unit;

namespace tables {

namespace {

constexpr int blank = 32;
constexpr int no_byte = -1;

void write_byte(conversion& c, int s, int b) {
  c.out[s][0] = 1;
  c.out[s][1] = static_cast<unsigned char>(b);
}

void write_cell(conversion& c, int s, int cell) {
  c.out[s][0] = 3;
  c.out[s][1] = braille_lead;
  c.out[s][2] = braille_second(cell);
  c.out[s][3] = braille_third(cell);
}

// The highest byte code from 33 to 255 whose dot code satisfies f, or
// no_byte: the rule of build_kod.
template <typename F>
int highest(const codes& kod, F&& f) {
  int found = no_byte;
  for (int j = 33; j <= 255; ++j)
    if (kod[j] != 0 && f(kod[j])) found = j;
  return found;
}

// The byte of each cell in a code table (the empty cell is the blank), or
// no_byte.
void bytes_of_cells(const codes& kod, int (&byte)[256]) {
  for (int& b : byte) b = no_byte;
  for (int j = 33; j <= 255; ++j) {
    int cell = cell_of_dots(kod[j]);
    if (cell >= 0) byte[cell] = j;  // ascending: the highest wins
  }
  byte[0] = blank;
}

// Settles the symbol's fate where the target cannot write it.
void fall_back(conversion& c, int s, fate f) {
  c.what[s] = f;
  switch (c.rule) {
    case fallback::zero:
    case fallback::togli_78:
      write_byte(c, s, 0);
      break;
    case fallback::spazio:
      write_byte(c, s, blank);
      break;
    case fallback::errore:
      c.out[s][0] = 0;
      c.refuses[s] = true;
      break;
  }
}

// Two code tables: build_kod's map, and the dot codes for togli_78.
void between_tables(const codes& kod1, const codes& kod2, conversion& c, pick choice) {
  codes kod;
  build_kod(kod1, kod2, kod, [](std::int32_t) {});
  for (int b = 33; b <= 255; ++b) {
    if (kod1[b] == 0) {
      fall_back(c, b, fate::no_cell);
    } else if (kod[b] != 0) {
      c.what[b] = fate::converted;
      write_byte(c, b, choice == pick::same_byte && kod2[b] == kod1[b] ? b : kod[b]);
    } else {
      std::int32_t d = dots_without_78(kod1[b]);
      int j = no_byte;
      if (c.rule == fallback::togli_78 && d != kod1[b] && d != 0)
        j = highest(kod2, [d](std::int32_t x) { return x == d; });
      if (j != no_byte) {
        c.what[b] = fate::rescued;
        write_byte(c, b, j);
      } else {
        fall_back(c, b, fate::no_target);
      }
    }
  }
}

// The cell of a source symbol, -1 when it has none (and whether the source
// names a cell that cannot be written as one: a dot code with a digit 0 or
// 9).
struct source_cell {
  int cell = -1;
  bool unwritable = false;
};

source_cell cell_of_symbol(const table& from, int s) {
  source_cell r;
  if (from.unicode) {
    if (s >= symbol_cell && s < symbol_cell + 256) r.cell = s - symbol_cell;
  } else if (s >= 33 && s <= 255 && from.kod[s] != 0) {
    r.cell = cell_of_dots(from.kod[s]);
    r.unwritable = r.cell < 0;
  }
  return r;
}

// Unicode braille on one side or both: through the cells.
void through_cells(const table& from, const table& to, conversion& c) {
  int byte[256];
  if (!to.unicode) bytes_of_cells(to.kod, byte);
  int first = from.unicode ? symbol_cell : 33;
  int last = from.unicode ? symbols - 1 : 255;
  for (int s = first; s <= last; ++s) {
    source_cell sc = cell_of_symbol(from, s);
    if (sc.cell < 0) {
      fall_back(c, s, sc.unwritable ? fate::no_target : fate::no_cell);
    } else if (to.unicode) {
      c.what[s] = fate::converted;
      write_cell(c, s, sc.cell);
    } else if (byte[sc.cell] != no_byte) {
      c.what[s] = fate::converted;
      write_byte(c, s, byte[sc.cell]);
    } else if (c.rule == fallback::togli_78 && has_78(sc.cell) && without_78(sc.cell) != 0 &&
               byte[without_78(sc.cell)] != no_byte) {
      c.what[s] = fate::rescued;
      write_byte(c, s, byte[without_78(sc.cell)]);
    } else {
      fall_back(c, s, fate::no_target);
    }
  }
}

}  // namespace

void build_conversion(const table& from, const table& to, fallback rule, conversion& c,
                      pick choice) {
  c = conversion{};
  c.from_unicode = from.unicode;
  c.to_unicode = to.unicode;
  c.rule = rule;
  for (int b = 0; b <= 32; ++b) {
    c.what[b] = fate::passes;
    write_byte(c, b, b);
  }
  if (!from.unicode && !to.unicode) {
    between_tables(from.kod, to.kod, c, choice);
  } else {
    through_cells(from, to, c);
  }
#ifndef NDEBUG
  for (int s = 0; s < symbols; ++s)
    for (int k = 1; k <= c.out[s][0]; ++k) assert(s == end_marker || c.out[s][k] != end_marker);
#endif
}

namespace {

// How often the pass looks whether a write has failed, in source bytes.
constexpr long long write_check = 1 << 16;

// Where the pass writes: a buffer of the bytes of the symbols, handed to the
// block writer in runs.
class pass_out {
 public:
  explicit pass_out(const conversion& c) : c_(c) {}
  // Appends the bytes of symbol s.
  // The three bytes after the count are copied whatever the count, so that
  // the copy has one size; the buffer keeps room for them.
  void put(int s) {
    const unsigned char* o = c_.out[s];
    std::memcpy(buf_ + used_, o + 1, 3);
    used_ += o[0];
    if (used_ > sizeof buf_ - 3) flush();
  }
  void flush() {
    scrifile_run(output_unit, buf_, used_);
    written_ += static_cast<long long>(used_);
    used_ = 0;
  }
  long long written() const { return written_ + static_cast<long long>(used_); }

 private:
  const conversion& c_;
  unsigned char buf_[1 << 14];
  std::size_t used_ = 0;
  long long written_ = 0;
};

// True, now and then, once a write to the output has failed.
bool write_failed(long long read, long long& check) {
  if (read < check) return false;
  check = read + write_check;
  return unit_at(output_unit).failed;
}

// The pass of a Unicode source, a symbol at a time; false when a symbol
// refuses the file.
bool pass_symbols(const conversion& c, symbol_counts& n, long long& written, long long& where) {
  source_reader r(source_unit, true);
  pass_out out(c);
  long long check = write_check;
  for (int s; (s = r.next()) != end_of_data;) {
    ++n.seen[s];
    if (c.refuses[s]) {
      where = r.where();
      return false;
    }
    out.put(s);
    if (write_failed(r.bytes(), check)) break;
  }
  out.flush();
  written = out.written();
  return true;
}

// The pass of a print file, a run of bytes at a time.
bool pass_bytes(const conversion& c, symbol_counts& n, long long& written, long long& where) {
  source_reader r(source_unit, false);
  pass_out out(c);
  long long check = write_check;
  const unsigned char* p = nullptr;
  for (std::size_t len; (len = r.next_run(p)) > 0;) {
    long long start = r.bytes() - static_cast<long long>(len);
    for (std::size_t i = 0; i < len; ++i) {
      int b = p[i];
      ++n.seen[b];
      if (c.refuses[b]) {
        where = start + static_cast<long long>(i) + 1;
        return false;
      }
      out.put(b);
    }
    if (write_failed(r.bytes(), check)) break;
  }
  out.flush();
  written = out.written();
  return true;
}

// True when every byte of a print file becomes one byte and none refuses
// the file: then map holds the byte each one becomes, and the block pass
// moves the file in runs.
bool byte_for_byte(const conversion& c, unsigned char* map) {
  if (c.from_unicode) return false;
  for (int s = 0; s < 256; ++s) {
    if (s == end_marker) {
      map[s] = 0;  // never looked up: the pass ends at a byte 26
      continue;
    }
    if (c.refuses[s] || c.out[s][0] != 1 || c.out[s][1] == end_marker) return false;
    map[s] = c.out[s][1];
  }
  return true;
}

}  // namespace

pass_result convert_file(std::string_view source, std::string_view output, const conversion& c,
                         symbol_counts& n) {
  n = symbol_counts{};
  pass_result r;
  if (!open_pass(source, output, r)) return r;
  bool whole = true;
  unsigned char map[256];
  if (byte_for_byte(c, map))
    r.bytes = passfile(source_unit, output_unit, map, n.seen);
  else
    whole =
        c.from_unicode ? pass_symbols(c, n, r.bytes, r.where) : pass_bytes(c, n, r.bytes, r.where);
  (void)close_unit(source_unit);
  if (!whole) {
    discard_unit(output_unit);
    r.status = pass_status::refused;
    r.bytes = 0;
    return r;
  }
  (void)close_output(r);
  return r;
}

long long count_of(const conversion& c, const symbol_counts& n, fate f) {
  long long total = 0;
  for (int s = 0; s < symbols; ++s)
    if (c.what[s] == f) total += n.seen[s];
  return total;
}

}  // namespace tables
