// SPDX-License-Identifier: LGPL-2.1-or-later
// BRLTTY text tables (.ttb, with their .tti includes) read for the cell of
// each character: char, glyph, byte and alias, include, the variables and
// the conditional directives; dots in both notations (1245, or (12 45)).
#ifndef TRAMUTEX_TABLES_BRLTTY_H_
#define TRAMUTEX_TABLES_BRLTTY_H_

#include <array>
#include <cstdint>
#include <string>

#include "tables/public_table.h"

namespace tables::brltty {

struct options {
  // The local character set for the byte directive: bytes[b] is the code
  // point of byte b (-1: none). With have_bytes false, byte b is U+00bb.
  std::array<std::int32_t, 256> bytes{};
  bool have_bytes = false;
};

// Reads the table at path into t. A character defined more than once keeps
// its last cell; an alias gives its character the cell that its target has
// from a char, glyph or byte directive (an alias never overrides those); of
// two aliases of one character the later holds, as in BRLTTY. An operand (a
// variable's value too) holds at most public_table::max_operand characters.
// Problems go to s with their file and line and are counted in t.errors.
// Returns false when path itself cannot be opened.
// With top, the table itself is read from the streams it gives, not opened
// by its name (the files it includes are).
bool read(const std::string& path, const options& o, public_table::char_table& t,
          const public_table::sink& s, const records::platform::stream_opener& top = {});

}  // namespace tables::brltty

#endif  // TRAMUTEX_TABLES_BRLTTY_H_
