// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/conversion.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "records/blockfile.h"
#include "records/blockpass.h"
#include "records/bytemap.h"
#include "records/platform.h"
#include "records/side_thread.h"
#include "records/units.h"
#include "tables/cells.h"

using records::byte_tally;
using records::end_marker;
using records::map_bytes;
using records::output_unit;
using records::run_sink;
using records::side_crew;
using records::side_thread;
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
  std::memcpy(c.out[s] + 1, braille_utf8[static_cast<std::size_t>(cell)].data(), 3);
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

// The bytes written for 256 symbols from first (the bytes of a print file,
// or the cells of a Unicode source), each as one word of four (three bytes
// and one more, stored whatever the number) and their number.
struct expansion {
  expansion(const conversion& c, int first) {
    for (int k = 0; k < 256; ++k) {
      const unsigned char* o = c.out[first + k];
      std::memcpy(&word[k], o + 1, 3);
      len[k] = o[0];
      refuses[k] = c.refuses[first + k];
      any_refuses = any_refuses || refuses[k];
      one_byte = one_byte && (o[0] == 1 || refuses[k]);
      byte[k] = o[1];
    }
  }
  // The first of n symbols that refuses the file, or n.
  std::size_t first_refusing(const unsigned char* p, std::size_t n) const {
    if (!any_refuses) return n;
    std::size_t i = 0;
    while (i < n && !refuses[p[i]]) ++i;
    return i;
  }
  // Writes the bytes of the n symbols at p to out, a sink with room(n) (at
  // most run_sink::most_room) and commit(n) as run_sink has them.
  template <typename Sink>
  void write(Sink& out, const unsigned char* p, std::size_t n) const {
    constexpr std::size_t chunk = (run_sink::most_room - 1) / 3;
    while (n > 0) {
      const std::size_t k = std::min(n, chunk);
      unsigned char* q = out.room(3 * k + 1);
      if (one_byte) {
        if (k < 64) {  // a short run (a word): not worth the vector map's call
          for (std::size_t i = 0; i < k; ++i) q[i] = byte[p[i]];
        } else {
          map_bytes(q, p, k, byte);
        }
        out.commit(k);
      } else {
        unsigned char* at = q;
        for (std::size_t i = 0; i < k; ++i) {
          std::memcpy(at, &word[p[i]], 4);
          at += len[p[i]];
        }
        out.commit(static_cast<std::size_t>(at - q));
      }
      p += k;
      n -= k;
    }
  }

  std::uint32_t word[256] = {};
  unsigned char len[256] = {};
  unsigned char byte[256] = {};
  bool refuses[256] = {};
  bool any_refuses = false;
  bool one_byte = true;  // every symbol becomes one byte (or refuses)
};

// How often the pass looks whether a write has failed, in source bytes.
constexpr long long write_check = 1 << 16;

// The cells of a run of braille characters decoded at a time.
constexpr std::size_t cell_room = std::size_t{1} << 14;

// The symbols of a Unicode source through c, as r hands them out up to the
// end of its data: the braille characters that follow one another in runs of
// cells (decoded into run, cell_room of them), each other symbol by itself;
// their bytes go to out and their counts are added to seen. False when a
// symbol refuses the file: it is counted, and where is its first byte. Stops
// soon after a write to out has failed.
template <typename Sink>
bool convert_symbols(const conversion& c, const expansion& cells, source_reader& r, Sink& out,
                     unsigned char* run, long long* seen, long long& where) {
  byte_tally tally;
  bool whole = true;
  for (long long check = 0;;) {
    // A run of braille characters (perhaps none), then one other symbol.
    if (const std::size_t k = r.next_cells(run, cell_room); k > 0) {
      const std::size_t i = cells.first_refusing(run, k);
      tally.add(run, i);
      if (i < k) {
        ++seen[symbol_cell + run[i]];
        where = r.bytes() - static_cast<long long>(3 * (k - i)) + 1;
        whole = false;
        break;
      }
      cells.write(out, run, k);
    }
    const int s = r.next();
    if (s == end_of_data) break;
    ++seen[s];
    if (c.refuses[s]) {
      where = r.where();
      whole = false;
      break;
    }
    std::memcpy(out.room(3), c.out[s] + 1, 3);
    out.commit(c.out[s][0]);
    if (r.bytes() >= check) {  // now and then: has a write failed?
      check = r.bytes() + write_check;
      if (out.failed()) break;
    }
  }
  tally.add_to(seen + symbol_cell);
  return whole;
}

// The bytes at the end of the first size bytes of p that may begin a
// character going on past them: from the last byte of C0 or above among the
// last three (the first bytes of the sequences of two to four bytes, and
// bytes that begin none). Such a byte always begins a symbol, whatever comes
// before it, and a sequence begun before the last three bytes ends within
// them: the data cut there is cut between two symbols.
std::size_t unfinished(const unsigned char* p, std::size_t size) {
  for (std::size_t k = 1; k <= 3 && k <= size; ++k)
    if (p[size - k] >= 0xc0) return k;
  return 0;
}

// The data of a Unicode source read in parts of the same size from the
// file, past the block reader, by its rules: part k is the bytes from
// k x size, its start and its end moved back to the first byte of a
// character that may go on past it; the first byte 26 among the bytes of a
// part, or the end of the data of the file, ends the data.
struct part_plan {
  std::FILE* file;
  long long size;
  long long end;  // block_state::data_end
  long long parts() const { return (end + size - 1) / size; }
};

// A part of a Unicode source, converted by itself: the bytes written for it,
// the counts of its symbols and the first of them that refuses the file.
struct part {
  explicit part(std::size_t most)
      : in(std::make_unique_for_overwrite<unsigned char[]>(most + 3)),
        // Three bytes a symbol at most, a byte a symbol at least, and the
        // word of four that the last one is stored as.
        out(std::make_unique_for_overwrite<unsigned char[]>(3 * (most + 3) + 4)),
        cells(std::make_unique_for_overwrite<unsigned char[]>(cell_room)) {}

  long long index = 0;
  std::unique_ptr<unsigned char[]> in;  // the part and the three bytes before it
  std::unique_ptr<unsigned char[]> out;
  std::unique_ptr<unsigned char[]> cells;
  // Set by convert_part:
  bool short_read = false;       // fewer bytes came than the file had: nothing else is set
  long long start = 0, end = 0;  // the part's bytes of the data
  bool last = false;             // the data ends with it
  std::size_t written = 0;       // the bytes in out
  symbol_counts n;
  bool refused = false;  // a symbol refuses the file: where is its first byte
  long long where = 0;
};

// Where a part's bytes are made: as run_sink, in the part's own buffer, large
// enough for every byte the part's symbols write.
struct part_sink {
  unsigned char* room(std::size_t) const { return at; }
  void commit(std::size_t k) { at += k; }
  static bool failed() { return false; }
  unsigned char* at;
};

// Reads part p.index of plan and converts it through c.
void convert_part(const conversion& c, const expansion& cells, const part_plan& plan, part& p) {
  const long long a = p.index * plan.size, b = std::min(a + plan.size, plan.end);
  const long long from = std::max(0LL, a - 3);
  const std::size_t want = static_cast<std::size_t>(b - from);
  p.short_read = records::platform::read_at(plan.file, from, p.in.get(), want) != want;
  if (p.short_read) return;
  const std::size_t before = static_cast<std::size_t>(a - from);
  const unsigned char* own = p.in.get() + before;
  p.start = a - static_cast<long long>(unfinished(p.in.get(), before));
  const void* stop = std::memchr(own, end_marker, static_cast<std::size_t>(b - a));
  p.last = stop != nullptr || b == plan.end;
  if (stop != nullptr)
    p.end = a + (static_cast<const unsigned char*>(stop) - own);
  else
    p.end = b - static_cast<long long>(p.last ? 0 : unfinished(p.in.get(), want));
  source_reader r(p.in.get() + (p.start - from), static_cast<std::size_t>(p.end - p.start), p.start,
                  true);
  part_sink out{p.out.get()};
  p.n = symbol_counts{};
  p.refused = !convert_symbols(c, cells, r, out, p.cells.get(), p.n.seen, p.where);
  p.written = static_cast<std::size_t>(out.at - p.out.get());
}

// The threads a pass of a Unicode source takes beside its own.
unsigned split_threads(const split_rule& how) {
  if (how.threads >= 0) return static_cast<unsigned>(how.threads);
  const unsigned cores = std::thread::hardware_concurrency();
  return std::min(split_rule::most_threads, cores > 1 ? cores - 1 : 0u);
}

// The first parts of the pass of a Unicode source, as many as go as planned:
// each read and converted by itself on one of the threads beside the pass,
// while the pass writes the parts before it, in their order. A symbol that
// refuses the file ends the pass there, as a byte 26 or the end of the data
// does, and a failed write soon after it; the parts after it are only waited
// for. Returns false when the pass is over, else the parts could not be
// read as planned (the file has changed meanwhile, or a read failed) and
// from is where the rest of the data begins: the parts before it are
// written and counted.
bool first_parts(const conversion& c, const expansion& cells, const part_plan& plan,
                 unsigned threads, run_sink& out, symbol_counts& n, long long& where, bool& whole,
                 long long& from) {
  // The parts in flight: one on each thread, and two ready beside them.
  std::vector<std::unique_ptr<part>> slots(threads + 2);
  side_crew crew(threads, [&](std::size_t k) { convert_part(c, cells, plan, *slots[k]); });
  const long long parts = plan.parts();
  long long next = 0, first = 0;  // the parts started, and those written
  bool over = false, rest = false;
  while (first < next || (!over && next < parts)) {
    if (!over && next < parts && next - first < static_cast<long long>(slots.size())) {
      std::unique_ptr<part>& slot = slots[static_cast<std::size_t>(next % slots.size())];
      if (!slot) slot = std::make_unique<part>(static_cast<std::size_t>(plan.size));
      slot->index = next;
      crew.start(static_cast<std::size_t>(next++ % slots.size()));
      continue;
    }
    const std::size_t k = static_cast<std::size_t>(first++ % slots.size());
    crew.wait(k);
    if (over) continue;
    const part& p = *slots[k];
    if (p.short_read) {
      over = rest = true;
      continue;
    }
    out.put(p.out.get(), p.written);
    for (int s = 0; s < symbols; ++s) n.seen[s] += p.n.seen[s];
    from = p.end;
    if (p.refused) {
      where = p.where;
      whole = false;
    }
    over = p.refused || p.last || out.failed();
  }
  return rest;
}

// The pass of a Unicode source: in parts beside the pass where the data is
// larger than one, then (all of it when it is not) through the block
// reader, in one thread; false when a symbol refuses the file.
bool pass_symbols(const conversion& c, symbol_counts& n, pass_result& result,
                  const split_rule& how) {
  run_sink out(output_unit);
  const expansion cells(c, symbol_cell);
  bool whole = true;
  long long from = 0;  // where the data goes on after the parts
  const unsigned threads = split_threads(how);
  const part_plan plan{records::unit_at(source_unit).f,
                       static_cast<long long>(std::max<std::size_t>(how.part_bytes, 1)),
                       threads > 0 ? records::blocks.data_end(source_unit) : -1};
  if (plan.end <= plan.size ||
      first_parts(c, cells, plan, threads, out, n, result.where, whole, from)) {
    if (from > 0) records::blocks.resume(source_unit, from);
    source_reader r(source_unit, true, from);
    const auto run = std::make_unique_for_overwrite<unsigned char[]>(cell_room);
    whole = convert_symbols(c, cells, r, out, run.get(), n.seen, result.where);
    from = r.bytes();
  }
  out.finish();
  result.bytes = out.committed();
  result.data = from;
  return whole;
}

// The pass of a print file whose bytes do not all become one byte, a run of
// bytes at a time. The bytes are counted beside it, on a thread of its own:
// counting was a fifth of the pass's own work, which is what a conversion to
// unicode waits for (the writing goes on beside it).
bool pass_bytes(const conversion& c, symbol_counts& n, pass_result& result) {
  source_reader r(source_unit, false);
  run_sink out(output_unit);
  const expansion bytes(c, 0);
  byte_tally tally;
  bool whole = true;
  {
    side_thread count([&tally](const unsigned char* q, std::size_t k) { tally.add(q, k); });
    const unsigned char* p = nullptr;
    for (std::size_t len; (len = r.next_run(p)) > 0;) {
      const std::size_t i = bytes.first_refusing(p, len);
      count.put(p, i < len ? i + 1 : len);
      if (i < len) {
        result.where = r.bytes() - static_cast<long long>(len - i) + 1;
        whole = false;
        break;
      }
      bytes.write(out, p, len);
      if (out.failed()) break;
    }
  }  // every byte counted
  tally.add_to(n.seen);
  if (!whole) return false;
  out.finish();
  result.bytes = out.committed();
  result.data = r.bytes();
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

namespace {

// The pass itself, once open_pass has connected the source and the output.
pass_result run_pass(const conversion& c, symbol_counts& n, pass_result r, const split_rule& how) {
  bool whole = true;
  unsigned char map[256];
  if (byte_for_byte(c, map))
    r.data = r.bytes = passfile(source_unit, output_unit, map, n.seen);
  else
    whole = c.from_unicode ? pass_symbols(c, n, r, how) : pass_bytes(c, n, r);
  (void)close_unit(source_unit);
  if (!whole) {
    discard_unit(output_unit);
    r.status = pass_status::refused;
    r.bytes = 0;
    r.data = -1;
    return r;
  }
  (void)close_output(r);
  return r;
}

}  // namespace

pass_result convert_file(std::string_view source, std::string_view output, const conversion& c,
                         symbol_counts& n, const split_rule& how) {
  n = symbol_counts{};
  pass_result r;
  if (!open_pass(source, output, r)) return r;
  return run_pass(c, n, r, how);
}

pass_result convert_file(std::FILE* source, std::string_view source_os, std::string_view output,
                         const conversion& c, symbol_counts& n, const split_rule& how) {
  n = symbol_counts{};
  pass_result r;
  if (!open_pass(source, source_os, output, r)) return r;
  return run_pass(c, n, r, how);
}

long long count_of(const conversion& c, const symbol_counts& n, fate f) {
  long long total = 0;
  for (int s = 0; s < symbols; ++s)
    if (c.what[s] == f) total += n.seen[s];
  return total;
}

}  // namespace tables
