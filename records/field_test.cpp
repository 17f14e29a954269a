// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/field.h"

#include <gtest/gtest.h>

#include <string>

namespace records {

namespace {

// Checks fixed-length fields and the comparisons built on them, mostly from tables of inputs and
// expected results. The cases gather at the edges: empty text, text longer than the field,
// positions outside it, and bytes just below and above the blank, including those over 127 that a
// signed char would make negative.
TEST(FieldTest, SetCutsOrPadsWithBlanks) {
  struct {
    std::string in, want;
  } cases[] = {
      {"", "    "},     {"a", "a   "},     {"abc", "abc "},
      {"abcd", "abcd"}, {"abcde", "abcd"}, {" a", " a  "},  // leading blanks belong to the value
  };
  for (const auto& c : cases) {
    field<4> f;
    // Leaves old characters behind, so that a set that did not blank the rest would show: "a" must
    // give "a   ", not "azzz".
    f.set("zzzz");
    f.set(c.in);
    EXPECT_EQ(std::string(f.view()), c.want) << "set(\"" << c.in << "\")";
    EXPECT_EQ(std::string(field<4>(c.in).view()), c.want) << "field(\"" << c.in << "\")";
  }
}

TEST(FieldTest, SigAndTrimmedDropOnlyTrailingBlanks) {
  struct {
    std::string in;
    std::size_t sig;
  } cases[] = {{"", 0}, {"     ", 0}, {" a", 2}, {"a b", 3}, {"ab  ", 2}, {"abcdef", 6}};
  for (const auto& c : cases) {
    field<6> f(c.in);
    EXPECT_EQ(f.sig(), c.sig) << "\"" << c.in << "\"";
    EXPECT_EQ(std::string(f.trimmed()), c.in.substr(0, c.sig)) << "\"" << c.in << "\"";
  }
}

TEST(FieldTest, FillFieldNeverWritesPastItsLength) {
  // The field is the three bytes from buf + 1; the marks around it, one before and two after, must
  // survive each fill.
  char buf[6] = {'#', '#', '#', '#', '#', '#'};
  fill_field(buf + 1, 3, "abcdef");
  EXPECT_EQ(std::string(buf, 6), "#abc##");
  fill_field(buf + 1, 3, "x");
  EXPECT_EQ(std::string(buf, 6), "#x  ##");
  // With length 0 not even the first byte may change, though there is text to copy.
  fill_field(buf + 1, 0, "x");
  EXPECT_EQ(std::string(buf, 6), "#x  ##");
}

TEST(FieldTest, AtAndHeadStayInsideTheField) {
  field<3> f("abc");
  EXPECT_EQ(f.at(1), 'a');
  EXPECT_EQ(f.at(3), 'c');
  EXPECT_EQ(f.at(0), ' ');
  EXPECT_EQ(f.at(4), ' ');
  EXPECT_EQ(f.at(-7), ' ');
  EXPECT_EQ(std::string(f.head(2)), "ab");
  EXPECT_EQ(std::string(f.head(9)), "abc");
  // A negative count must be clamped while still signed; turned into a size it would be huge and
  // give the whole field.
  EXPECT_EQ(std::string(f.head(-1)), "");
}

// compare promises only the sign of its result, so the tests reduce it to -1, 0 or 1 before
// checking.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(FieldTest, CompareFillsTheShorterWithBlanksAndUsesUnsignedBytes) {
  struct {
    std::string a, b;
    int want;
  } cases[] = {
      {"", "", 0},           {"abc", "abc", 0},  {"abc", "abc   ", 0},
      {"", "   ", 0},        {"abc", "abd", -1}, {"abc", "ab", 1},  // 'c' against a blank
      {"ab", "ab\x01", 1},                     // a blank is above a control code
      {"ab", "ab\t", 1},     {"a", "a!", -1},  // '!' is above the blank
      {"a\xc8", "a ", 1},                      // a byte 200 is above the blank
      {"a\xc8", "a\x7f", 1},                   // and above 127
      {"\xff", "\x01", 1},   {"B", "a", -1},   // bytes, not letters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compare(c.a, c.b)), c.want) << "\"" << c.a << "\" vs \"" << c.b << "\"";
    // Swapping the texts must flip the sign, which also puts the shorter text on the other side.
    EXPECT_EQ(sign(compare(c.b, c.a)), -c.want) << "\"" << c.b << "\" vs \"" << c.a << "\"";
  }
}

TEST(FieldTest, AboveBlankTakesTheCodeAsAnUnsignedByte) {
  struct {
    char c;
    bool want;
  } cases[] = {{' ', false}, {'\t', false},  {'\0', false},  {'\x1f', false}, {'!', true},
               {'a', true},  {'\x7f', true}, {'\x80', true}, {'\xc8', true},  {'\xff', true}};
  for (const auto& c : cases)
    EXPECT_EQ(above_blank(c.c), c.want)
        << "code " << static_cast<int>(static_cast<unsigned char>(c.c));
}

// The pair is compared as a whole with two blanks, so the first character that is not a blank
// decides: " x" is above them, while two tabs (code 9) are below.
TEST(FieldTest, NonBlank2LooksAtTheFirstTwoCharacters) {
  struct {
    std::string s;
    bool want;
  } cases[] = {
      {"", false},  {" ", false}, {"  ", false}, {"   x", false},  // only two count
      {" x", true}, {"x", true},  {"x ", true},  {"\t\t", false}, {" \x01", false}, {" \xc8", true},
  };
  for (const auto& c : cases) EXPECT_EQ(nonblank2(c.s), c.want) << "\"" << c.s << "\"";
}

}  // namespace

}  // namespace records
