// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/impagina.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tramuta {
namespace {

// Feeds small byte strings to layout_tracker and checks what it counts. lay_out gives the bytes to
// the tracker and takes its result; summary turns the counts into one line of text, so a failed
// comparison shows them all together. The table of cases covers line ends, form feeds, widths and
// page lengths, and two further tests cover a result taken before the input ends and the report of
// write_layout. In the expected text, "prima 0/0/0" stands for no line over the width; otherwise
// page, line and byte count from 1.
std::string summary(const layout& r) {
  return "pagine " + std::to_string(r.pages) + " righe " + std::to_string(r.lines) + " max " +
         std::to_string(r.most_lines) + " lunga " + std::to_string(r.longest) + " vuote " +
         std::to_string(r.blank) + " oltre " + std::to_string(r.over_width) + " piene " +
         std::to_string(r.pages_over) + " prima " + std::to_string(r.first_over_page) + "/" +
         std::to_string(r.first_over_line) + "/" + std::to_string(r.first_over_byte);
}

layout lay_out(const std::string& bytes, paper f) {
  // There is no closing call after the last byte: result() has to count a line that no line end
  // has closed, as in the "abc" case.
  layout_tracker p(f);
  // Where char is signed, a byte from 0x80 up would be negative without the cast.
  for (char c : bytes) p.add(static_cast<unsigned char>(c));
  return p.result();
}

TEST(ImpaginaTest, Cases) {
  struct row {
    const char* what;
    std::string bytes;
    paper f;
    const char* want;
  };
  const row rows[] = {
      {"empty file",
       "",
       {40, 25},
       "pagine 0 righe 0 max 0 lunga 0 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"one line without an end",
       "abc",
       {40, 25},
       "pagine 1 righe 1 max 1 lunga 3 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"CR LF is one line end, not a cell",
       "ab\r\ncd\r\n",
       {2, 25},
       "pagine 1 righe 2 max 2 lunga 2 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"a CR alone goes back to the start of the same line",
       "abc\rd\n",
       {3, 25},
       "pagine 1 righe 1 max 1 lunga 3 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"after a CR alone the line is as long as it reaches",
       "ab\rcdef\n",
       {3, 25},
       "pagine 1 righe 1 max 1 lunga 4 vuote 0 oltre 1 piene 0 prima 1/1/7"},
      {"a CR at the very end adds nothing",
       "ab\r",
       {2, 25},
       "pagine 1 righe 1 max 1 lunga 2 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"a CR alone after a form feed makes a page",
       "a\f\r",
       {2, 25},
       "pagine 2 righe 1 max 1 lunga 1 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"blank lines: empty or only blanks",
       "a\n\n   \nb\n",
       {40, 25},
       "pagine 1 righe 4 max 4 lunga 3 vuote 2 oltre 0 piene 0 prima 0/0/0"},
      {"a final form feed makes no empty page",
       "a\nb\n\f",
       {40, 25},
       "pagine 1 righe 2 max 2 lunga 1 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"two form feeds in a row leave an empty page",
       "a\n\f\fb\n\f",
       {40, 25},
       "pagine 3 righe 2 max 1 lunga 1 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"a form feed ends a line without a line feed",
       "ab\fcd",
       {40, 25},
       "pagine 2 righe 2 max 1 lunga 2 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"a CR before a form feed: the line still ends there",
       "ab\r\fcd\n",
       {40, 25},
       "pagine 2 righe 2 max 1 lunga 2 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"a line exactly as wide as the paper fits",
       "abcd\n",
       {4, 25},
       "pagine 1 righe 1 max 1 lunga 4 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"first line over the width: page, line, byte",
       "ab\f1234\nxy\n12345\n123456\n",
       {4, 25},
       "pagine 2 righe 5 max 4 lunga 6 vuote 0 oltre 2 piene 0 prima 2/3/16"},
      {"pages with more lines than the paper",
       "a\nb\nc\n\fa\nb\n\fa\nb\nc\nd\n",
       {40, 2},
       "pagine 3 righe 9 max 4 lunga 1 vuote 0 oltre 0 piene 2 prima 0/0/0"},
      {"exactly as many lines as the paper fits",
       "a\nb\n\f",
       {40, 2},
       "pagine 1 righe 2 max 2 lunga 1 vuote 0 oltre 0 piene 0 prima 0/0/0"},
      {"blanks and tabs take cells",
       " \t x\n",
       {3, 25},
       "pagine 1 righe 1 max 1 lunga 4 vuote 0 oltre 1 piene 0 prima 1/1/4"},
  };
  // EXPECT lets the remaining rows run after a failure, and r.what tells which row it was.
  for (const row& r : rows) EXPECT_EQ(summary(lay_out(r.bytes, r.f)), r.want) << r.what;
}

// Taking a result must leave the tracker as it was. The open line "abcd" is already counted once,
// as a line and as over the width of 3; the line feed then closes that same line, and 'e' opens
// the second, so the total is 2 and not 3.
TEST(ImpaginaTest, ResultCanBeTakenMidwayAndTheFollowGoesOn) {
  layout_tracker p({3, 25});
  for (char c : std::string("abcd")) p.add(static_cast<unsigned char>(c));
  EXPECT_EQ(summary(p.result()),
            "pagine 1 righe 1 max 1 lunga 4 vuote 0 oltre 1 piene 0 prima 1/1/4");
  p.add('\n');
  p.add('e');
  EXPECT_EQ(summary(p.result()),
            "pagine 1 righe 2 max 2 lunga 4 vuote 0 oltre 1 piene 0 prima 1/1/4");
}

TEST(ImpaginaTest, ReportLines) {
  // Page 2 holds 1234, a blank line and 12345: three lines on a paper of one. The fifth cell of
  // 12345 is byte 14, after nine bytes up to the blank line's end and four cells that fit.
  layout r = lay_out("ab\f1234\n\n12345\n", {4, 1});
  std::ostringstream out;
  // The paper is passed again because the report prints its limits, 4 cells and 1 line; it should
  // be the one the layout was counted with.
  write_layout(r, {4, 1}, "x.cod: ", out);
  EXPECT_EQ(out.str(),
            "x.cod: pagine: 2 (divise dai salti pagina)\n"
            "x.cod: righe: 4, al più 3 in una pagina; pagine con più di 1 righe: 1\n"
            "x.cod: celle per riga: al più 5; righe più lunghe di 4: 1\n"
            "x.cod: righe vuote: 1\n"
            "x.cod: prima riga più lunga di 4: pagina 2, riga 3, oltre il margine dal byte 14\n");
  // With no line over the width the last report line still appears, with "nessuna" in place of a
  // position.
  std::ostringstream none;
  write_layout(lay_out("ab\n", {4, 1}), {4, 1}, "", none);
  EXPECT_NE(none.str().find("prima riga più lunga di 4: nessuna\n"), std::string::npos);
}

}  // namespace
}  // namespace tramuta
