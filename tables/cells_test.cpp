// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/cells.h"

#include <gtest/gtest.h>

#include <string>

namespace tables {

namespace {

// Bit k-1 stands for dot k, so 145 gives 1 + 8 + 16 = 0x19 and 17 gives 1 + 0x40 = 0x41. Order and
// repetition of digits do not matter here, while a single 0 or 9 anywhere spoils the whole code,
// as in 105.
TEST(CellOfDotsTest, Cases) {
  struct {
    std::int32_t dots;
    int cell;
  } cases[] = {
      {1, 0x01},        {8, 0x80},  {145, 0x19}, {541, 0x19},     {1145, 0x19},
      {12345678, 0xff}, {78, 0xc0}, {17, 0x41},  {0, -1},         {-5, -1},
      {19, -1},         {105, -1},  {9, -1},     {123456789, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_of_dots(c.dots), c.cell) << c.dots;
}

TEST(DotsOfCellTest, EveryCellReadsBackAsItsDotsInAscendingOrder) {
  EXPECT_EQ(dots_of_cell(0), 0);
  EXPECT_EQ(dots_of_cell(0x19), 145);
  EXPECT_EQ(dots_of_cell(0xff), 12345678);
  // Starts at 1 because the empty cell does not make the round trip: its code is 0, for which
  // cell_of_dots gives -1.
  for (int cell = 1; cell < 256; ++cell) EXPECT_EQ(cell_of_dots(dots_of_cell(cell)), cell) << cell;
}

TEST(AscendingDotsTest, OnlyStrictlyAscendingDigitsNameACell) {
  EXPECT_EQ(dots_of_cell(0), 0);
  EXPECT_EQ(dots_of_cell(0x01), 1);
  EXPECT_EQ(dots_of_cell(0x19), 145);
  EXPECT_EQ(dots_of_cell(0xff), 12345678);
  EXPECT_EQ(cell_of_ascending_dots(145), 0x19);
  EXPECT_EQ(cell_of_ascending_dots(12345678), 0xff);
  EXPECT_EQ(cell_of_ascending_dots(0), -1);
  EXPECT_EQ(cell_of_ascending_dots(19), -1);
  // 41 and 1123 differ from the codes above only in order or repetition; cell_of_dots would accept
  // both.
  EXPECT_EQ(cell_of_ascending_dots(41), -1);
  EXPECT_EQ(cell_of_ascending_dots(1123), -1);
}

TEST(CellUtf8Test, EveryCellIsItsBrailleCharacter) {
  for (int cell = 0; cell < 256; ++cell) {
    char32_t cp = braille_first + static_cast<char32_t>(cell);
    // The expected bytes come from the general three-byte form, 4 + 6 + 6 bits: U+2819 splits into
    // 2, 0x20 and 0x19, which makes E2 A0 99.
    EXPECT_EQ(braille_lead, 0xe0 | (cp >> 12)) << cell;
    EXPECT_EQ(braille_second(cell), 0x80 | ((cp >> 6) & 0x3f)) << cell;
    EXPECT_EQ(braille_third(cell), 0x80 | (cp & 0x3f)) << cell;
  }
}

TEST(PutUtf8Test, EachLengthOfTheForm) {
  struct {
    char32_t c;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {0x7f, "\x7f"},
      {0xe9, "\xc3\xa9"},
      {0x7ff, "\xdf\xbf"},
      {0x2819, "\xe2\xa0\x99"},
      {0xffff, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10ffff, "\xf4\x8f\xbf\xbf"},
  };
  for (const auto& c : cases) {
    // The string is not empty at the start, so a put_utf8 that replaced its contents instead of
    // appending would fail.
    std::string s = "x";
    put_utf8(s, c.c);
    EXPECT_EQ(s, "x" + c.bytes) << static_cast<unsigned>(c.c);
  }
}

TEST(DotsSevenAndEightTest, Cases) {
  EXPECT_TRUE(has_78(0x40));
  EXPECT_TRUE(has_78(0x80));
  EXPECT_FALSE(has_78(0x3f));
  EXPECT_EQ(without_78(0xff), 0x3f);
  EXPECT_EQ(without_78(0x41), 0x01);
  EXPECT_EQ(dots_without_78(1278), 12);
  // The dropped digits stand between the others here: 7183 keeps 1 and 3 in their order.
  EXPECT_EQ(dots_without_78(7183), 13);
  EXPECT_EQ(dots_without_78(78), 0);
  EXPECT_EQ(dots_without_78(145), 145);
}

TEST(UnicodeNameTest, OnlyTheExactNameIsUnicode) {
  EXPECT_TRUE(is_unicode_name("unicode"));
  const char* others[] = {"Unicode", "UNICODE", "unicode.cod", "./unicode", "unicode ", ""};
  for (const char* n : others) EXPECT_FALSE(is_unicode_name(n)) << n;
}

}  // namespace

}  // namespace tables
