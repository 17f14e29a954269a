// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/cells.h"

namespace tables {

bool is_unicode_name(std::string_view name) { return name == unicode_name; }

// Digits may come in any order and repeat; a 0 or 9 among them gives -1, and so does d = 0, so the
// empty cell never results.
int cell_of_dots(std::int32_t d) {
  if (d <= 0) return -1;
  int cell = 0;
  for (; d > 0; d /= 10) {
    int dot = d % 10;
    if (dot < 1 || dot > 8) return -1;
    cell |= 1 << (dot - 1);
  }
  return cell;
}

int cell_of_ascending_dots(std::int32_t d) {
  if (d <= 0) return -1;
  int cell = 0;
  // Above every valid dot, so the first digit always passes.
  int last = 9;  // the digit read before, to the right
  for (; d > 0; d /= 10) {
    int dot = d % 10;
    // Read from the right, digits must strictly fall: 145 passes, 154 and 11 do not.
    if (dot < 1 || dot > 8 || dot >= last) return -1;
    cell |= 1 << (dot - 1);
    last = dot;
  }
  return cell;
}

std::int32_t dots_of_cell(int cell) {
  std::int32_t d = 0;
  for (int dot = 1; dot <= 8; ++dot)
    if ((cell & (1 << (dot - 1))) != 0) d = d * 10 + dot;
  // At most 12345678, which fits; an empty cell gives 0.
  return d;
}

std::int32_t dots_without_78(std::int32_t d) {
  std::int32_t r = 0, scale = 1;
  for (; d > 0; d /= 10) {
    int digit = d % 10;
    if (digit == 7 || digit == 8) continue;
    r += digit * scale;
    // Grows only for digits that are kept, so no gap remains: 1278 gives 12.
    scale *= 10;
  }
  return r;
}

void put_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes 0xc3 0xa9.
    s += static_cast<char>(0xc0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xe0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    s += static_cast<char>(0xf0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (c & 0x3f));
  }
}

}  // namespace tables
