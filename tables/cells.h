// SPDX-License-Identifier: LGPL-2.1-or-later
// Braille cells as Unicode numbers them (bit k-1 for dot k, 0 for the empty
// cell to 255 for all eight dots), and the table name `unicode`: UTF-8 text
// whose braille characters U+2800 to U+28FF are the cells.
#ifndef TRAMUTEX_TABLES_CELLS_H_
#define TRAMUTEX_TABLES_CELLS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tables {

// The name that stands for Unicode braille in the place of a code table.
constexpr std::string_view unicode_name = "unicode";

// True when the name given for a table is `unicode`, exactly.
bool is_unicode_name(std::string_view name);

// The first braille character; cell c is U+2800 + c.
constexpr char32_t braille_first = 0x2800;

// The cell of a dot code read as its decimal digits, each a dot from 1 to 8
// (145 is dots 1, 4 and 5; 541 and 1145 name the same cell); -1 when the
// code is 0 or less, or has a digit 0 or 9.
int cell_of_dots(std::int32_t d);

// The cell of a dot code written as a code table writes it: digits 1 to 8
// in strictly ascending order (145); -1 for any other number (0, 541 and
// 1145 included).
int cell_of_ascending_dots(std::int32_t d);

// The dot code of a cell: its dots as ascending digits (145); 0 for the
// empty cell. Bits above dot 8 are not looked at.
std::int32_t dots_of_cell(int cell);

// The cell without its dots 7 and 8.
constexpr int without_78(int cell) { return cell & 0x3f; }

// A dot code without its digits 7 and 8, the others in the order they come
// (1278 gives 12; 78 gives 0).
std::int32_t dots_without_78(std::int32_t d);

// True when the cell has dot 7 or dot 8.
constexpr bool has_78(int cell) { return (cell & 0xc0) != 0; }

// Bytes of the UTF-8 form of cell c: always three, E2, A0 + c / 64,
// 80 + c % 64.
constexpr unsigned char braille_lead = 0xe2;
constexpr unsigned char braille_second(int cell) {
  return static_cast<unsigned char>(0xa0 | (cell >> 6));
}
constexpr unsigned char braille_third(int cell) {
  return static_cast<unsigned char>(0x80 | (cell & 0x3f));
}

// The three bytes of the UTF-8 form of every cell, in the order of the cells.
using cell_utf8 = std::array<unsigned char, 3>;
constexpr std::array<cell_utf8, 256> braille_utf8 = [] {
  std::array<cell_utf8, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = {braille_lead, braille_second(c), braille_third(c)};
  return t;
}();

// Appends the UTF-8 form of the code point c.
void put_utf8(std::string& s, char32_t c);

}  // namespace tables

#endif  // TRAMUTEX_TABLES_CELLS_H_
