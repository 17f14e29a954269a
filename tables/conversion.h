// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversion between any two tables, code tables or Unicode braille,
// with a chosen fallback for what the target cannot hold: the map from the
// source's symbols to the bytes written, and the pass that applies it.
#ifndef TRAMUTEX_TABLES_CONVERSION_H_
#define TRAMUTEX_TABLES_CONVERSION_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "tables/convert.h"
#include "tables/leggicod.h"
#include "tables/source.h"

namespace tables {

// One side of a conversion: a loaded code table, or Unicode braille.
struct table {
  bool unicode = false;
  codes kod = {};  // the table's dot codes; all 0 for Unicode braille
};

// What becomes of a symbol whose cell the target cannot write.
enum class fallback {
  zero,      // the byte 0
  togli_78,  // an 8-dot cell is looked up again without its dots 7 and 8,
             // then the byte 0
  spazio,    // the target's blank, the byte 32
  errore,    // the file is refused
};

// How a symbol fares in a conversion.
enum class fate : std::uint8_t {
  passes,     // the bytes 0 to 32, written unchanged
  converted,  // its cell, as the target writes it
  rescued,    // togli_78: the target has its cell without the dots 7 and 8
  no_cell,    // no cell in the source: a byte without a dot code, a
              // character that is not braille, bytes that are not UTF-8
  no_target,  // the target cannot write its cell
};

// True for the fates that the fallback handles.
constexpr bool fell(fate f) { return f >= fate::rescued; }

struct conversion {
  bool from_unicode = false;
  bool to_unicode = false;
  fallback rule = fallback::zero;
  fate what[symbols] = {};
  // The bytes written for each symbol: their number (0 to 3), then the
  // bytes. Symbols that refuse the file write nothing.
  unsigned char out[symbols][4] = {};
  bool refuses[symbols] = {};  // errore: the symbol refuses the file
};

// Builds the conversion from one table to another:
// - the bytes 0 to 32 pass unchanged, in a Unicode source as in a print
//   file (so a Unicode target writes the blank 32 as the blank 32);
// - between two code tables, the bytes 33 to 255 convert as build_kod
//   converts them, through equal dot codes;
// - with Unicode braille on either side, a dot code stands for the cell of
//   its digits (cell_of_dots); a Unicode target writes each cell as its
//   character, a code table target as its highest byte with that cell, and
//   the empty cell (U+2800) as the blank 32;
// - everything else falls back by the rule: to the byte 0, to the byte 32,
//   to the cell without its dots 7 and 8 (among code tables: the dot code
//   without its digits 7 and 8) when the target has it and it is not empty,
//   or it refuses the file.
// Writes a byte 26 for no symbol but the byte 26, which the source never
// hands out: it ends the data.
//
// Between two code tables, when several bytes of the target share the
// source byte's dot code, pick chooses which one is written: the highest
// (build_kod's rule, that of the interactive program), or the source byte
// itself when the target gives it that dot code, else the highest.
enum class pick { highest, same_byte };
void build_conversion(const table& from, const table& to, fallback rule, conversion& c,
                      pick choice = pick::highest);

// How many times each symbol was met by a pass.
struct symbol_counts {
  long long seen[symbols] = {};
};

// How the pass of a Unicode source shares its work. A source larger than
// part_bytes is read from its file in parts of that size (each part's start
// and end moved back to the first byte of a character that goes on past
// them), past the block reader but by its rules (its end of the data, and
// the first byte 26 ends it too), each part read and converted by itself on
// one of up to threads threads beside the pass, which writes the parts in
// their order as they are done; a part that the file does not give whole
// (the file has changed, a read failed) and the rest after it go through
// the block reader, as a smaller source does. threads -1: one fewer than
// the processor has, up to most_threads; 0: no parts. The bytes written,
// the counts and the position of a symbol that refuses the file are the
// same whatever the rule. The memory taken grows with the part size and the
// threads: threads + 2 parts in flight, each with room for three bytes
// written for each byte read.
struct split_rule {
  static constexpr unsigned most_threads = 6;
  std::size_t part_bytes = std::size_t{1} << 18;
  int threads = -1;
};

// Converts the source file into the output file through c, reading the
// source through the block reader on unit 1 as symbols and writing through
// the block writer on unit 2; counts the symbols into n (set to zero
// first). The output appears whole, in the place of any former file of that
// name, or not at all. A symbol that refuses the file ends the pass with
// pass_status::refused, where its first byte's position, and no output. The
// pass stops soon after a write fails. bytes is the number of bytes written.
// A Unicode source is read and converted in parts as how says.
pass_result convert_file(std::string_view source, std::string_view output, const conversion& c,
                         symbol_counts& n, const split_rule& how = {});

// The same for a source already opened by records::platform::open_read (source_os its
// host's name), which the pass owns from now on and closes.
pass_result convert_file(std::FILE* source, std::string_view source_os, std::string_view output,
                         const conversion& c, symbol_counts& n, const split_rule& how = {});

// The sum of the counts of the symbols whose fate is f.
long long count_of(const conversion& c, const symbol_counts& n, fate f);

}  // namespace tables

#endif  // TRAMUTEX_TABLES_CONVERSION_H_
