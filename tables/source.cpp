// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/source.h"

#include "tables/cells.h"

namespace tables {

namespace {

constexpr char32_t byte_order_mark = 0xfeff;

}  // namespace

int source_reader::next_unicode() {
  for (;;) {
    int b = take();
    if (b < 0) return end_of_data;
    where_ = bytes_;
    if (b < 0x80) return b <= 32 ? b : symbol_other;
    // The well-formed sequences: the number of bytes that follow the first,
    // and the range of the second (the others are 80 to BF).
    int follow = 0, lo = 0x80, hi = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) {
      follow = 1;
    } else if (b == 0xe0) {
      follow = 2;
      lo = 0xa0;
    } else if (b == 0xed) {
      follow = 2;
      hi = 0x9f;
    } else if (b >= 0xe1 && b <= 0xef) {
      follow = 2;
    } else if (b == 0xf0) {
      follow = 3;
      lo = 0x90;
    } else if (b >= 0xf1 && b <= 0xf3) {
      follow = 3;
    } else if (b == 0xf4) {
      follow = 3;
      hi = 0x8f;
    } else {
      return symbol_invalid;
    }
    char32_t cp = static_cast<char32_t>(b & (0x3f >> follow));
    for (int k = 0; k < follow; ++k) {
      int c = take();
      if (c < 0) return symbol_invalid;
      if (c < lo || c > hi) {
        held_ = c;  // it may begin the next sequence
        return symbol_invalid;
      }
      lo = 0x80;
      hi = 0xbf;
      cp = cp << 6 | static_cast<char32_t>(c & 0x3f);
    }
    if (cp >= braille_first && cp <= braille_first + 0xff)
      return symbol_cell + static_cast<int>(cp - braille_first);
    if (cp == byte_order_mark && where_ == 1) continue;
    return symbol_other;
  }
}

}  // namespace tables
