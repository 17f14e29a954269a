// SPDX-License-Identifier: LGPL-2.1-or-later
// A code table as a liblouis display table (.dis) or a BRLTTY text table
// (.ttb): each byte's cell given to the character that the byte stands for
// in an 8-bit code page.
#ifndef TRAMUTEX_TABLES_ESPORTA_H_
#define TRAMUTEX_TABLES_ESPORTA_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/leggicod.h"

namespace esporta {

enum class format { dis, ttb };

// A byte that could not be written, and why.
struct left_out {
  int byte;
  std::int32_t dots;
  bool bad_dots;  // its dot code is not dots 1 to 8 in ascending order
                  // (otherwise: the code page has no character for it)
};

struct result {
  std::string text;
  int written = 0;
  std::vector<left_out> left;
};

// The table kod (bytes 33..255) as text in the format f, with title and the
// name of its source in its opening comment; chars is the code page, byte to
// code point (-1: none). A cell given to several bytes goes to each of their
// characters (a BRLTTY table defines the first with char, the rest with
// glyph). Lines end with LF.
result text(const codes& kod, std::string_view title, std::string_view source, format f,
            const std::array<std::int32_t, 256>& chars);

}  // namespace esporta

#endif  // TRAMUTEX_TABLES_ESPORTA_H_
