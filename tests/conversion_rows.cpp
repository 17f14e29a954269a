// SPDX-License-Identifier: LGPL-2.1-or-later
// Loading the two code tables and converting the print file.
#include <vector>

#include "tests/e2e.h"
#include "tests/rows.h"

namespace {

using namespace rows;
using e2e::absent;
using e2e::exact;

// The target table: cells 1, 12, 14, 1245 and 34 on the letters a to e.
const std::string t_cod = "2 Destinazione\r\n97 1\r\n98 12\r\n99 14\r\n100 1245\r\n101 34\r\n";

// Converts lettera.bra from s.cod (table 1) to t.cod (table 2); messages are
// the lines written between loading and " Creato il file ".
e2e::row conversion(std::string name, std::string s_cod, std::string source, std::string output,
                    std::string messages = "", std::string t = t_cod,
                    std::string t_title = "Destinazione") {
  return {
      .name = std::move(name),
      .files = {{"s.cod", s_cod}, {"t.cod", t}, {"lettera.bra", source}},
      .input = "lettera.bra\n1\n2\n\n",
      .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
             entry(1, "s.cod", "Sorgente") + entry(2, "t.cod", t_title) + ask_source + ask_target +
             pair_line("s.cod", "t.cod") + blank_line + messages + created("lettera-cnv.txt") +
             blank_line + closing,
      .files_after = {exact("lettera-cnv.txt", output), exact("lettera.bra", source),
                      exact("tramutex.t12", " 1 2\r\n")},
  };
}

// A code table with a malformed line: the report, then at once the closing
// prompt; nothing converted, exit status 0.
e2e::row malformed(std::string name, std::string s_cod, std::string t, std::string table,
                   int line) {
  return {
      .name = std::move(name),
      .files = {{"s.cod", s_cod}, {"t.cod", t}, {"lettera.bra", in_a}},
      .input = "lettera.bra\n1\n2\n\n",
      .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
             entry(1, "s.cod", "Sorgente") + entry(2, "t.cod", "Destinazione") + ask_source +
             ask_target + pair_line("s.cod", "t.cod") + irregular(table, line) + closing,
      .files_after = {absent("lettera-cnv.txt"), exact("tramutex.t12", " 1 2\r\n")},
  };
}

const std::string s_abc = "1 Sorgente\r\n65 1\r\n66 12\r\n67 14\r\n";

std::string repeat(std::string_view unit, std::size_t n) {
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}

std::vector<e2e::row> conversion_rows() {
  std::vector<e2e::row> rows = {
      // The sample print file between two real tables.
      {.name = "SampleDanteFromBrfToItaliano",
       .files = {{"brf.cod", e2e::source_file("examples/brf.cod")},
                 {"francese.cod", e2e::source_file("examples/francese.cod")},
                 {"italiano.cod", e2e::source_file("examples/italiano.cod")},
                 {"tedesco.cod", e2e::source_file("examples/tedesco.cod")},
                 {"dante.brf", e2e::source_file("examples/dante.brf")}},
       .input = "dante.brf\n1\n3\n\n",
       .out = banner + ask_name() + converted("dante-cnv.txt") + heading +
              entry(1, "brf.cod", "Braille ASCII nordamericano") +
              entry(2, "francese.cod", "Braille informatico francese") +
              entry(3, "italiano.cod", "Braille informatico italiano") +
              entry(4, "tedesco.cod", "Braille informatico tedesco") + ask_source + ask_target +
              pair_line("brf.cod", "italiano.cod") + finish("dante-cnv.txt"),
       .files_after = {exact("dante-cnv.txt",
                             e2e::source_file("tests/data/dante-brf-a-italiano.txt")),
                       exact("tramutex.t12", " 1 3\r\n")}},

      // Codes 1 to 32 pass unchanged; a byte without a cell in the source
      // table (C, G) becomes 0 silently; a cell missing from the target table is
      // reported once per source byte code, in byte order, and gives 0.
      conversion("ControlBytesAndUnmatchedCells",
                 "1 Sorgente\r\n65 1\r\n66 12\r\n68 145\r\n69 145\r\n70 2\r\n",
                 "A\tB C\r\n\x0c\x01 DEFG", "a\tb \0\r\n\x0c\x01 \0\0\0\0"s,
                 "  Non trovata la corrispondenza del codice dei punti Braille  145\n"
                 "  Non trovata la corrispondenza del codice dei punti Braille  145\n"
                 "  Non trovata la corrispondenza del codice dei punti Braille  2\n"),
      // Of the target bytes that share a cell, the highest wins.
      conversion("HighestTargetByteWins", s_abc, "ABC", "\xc8\x62\x63", "",
                 "2 Destinazione\r\n40 1\r\n200 1\r\n97 1\r\n98 12\r\n99 14\r\n"),
      conversion("LastLineForByteCodeWins", "1 Sorgente\r\n65 1245\r\n65 12\r\n", "A", "b"),
      conversion("ZeroRunsSignsAndThirdNumbers",
                 "1 Sorgente\r\n0 65 1\r\n-66 -12\r\n67 14 34\r\n68, 0012 x\r\n", "ABCD", "abeb"),
      conversion("FinalLineWithoutLineFeedDropped", "1 Sorgente\r\n65 1\r\n66 12", "AB", "a\0"s),
      conversion("EndMarkerEndsTable",
                 "1 Sorgente\r\n65 1\r\n\x1a"
                 "66 12\r\n",
                 "AB", "a\0"s),
      conversion("EndMarkerInHeaderDoesNotEndIt", "1 Sorgente \x1a\r\n65 1\r\n", "A", "a"),
      conversion("LineFeedLineEnds", "1 Sorgente\n65 1\n66 12\n", "AB", "ab"),
      conversion("AcceptedLinesThatStoreNothing", "1 Sorgente\r\n10 5\r\n300 5\r\n32 0\r\n65 1\r\n",
                 "A\n ", "a\n "),
      // A line is read at most 80 bytes at a time; the rest is a line too.
      conversion("LongCodeLineIsCut", "1 Sorgente\r\n65 1" + std::string(76, ' ') + "66 12\r\n",
                 "AB", "ab"),
      conversion("LongHeaderLineIsCut", "1 Sorgente" + std::string(70, ' ') + "66 12\r\n65 1\r\n",
                 "AB", "ab"),
      conversion("SameCellTwiceInOneTable", "1 Sorgente\r\n65 1\r\n66 1\r\n67 12\r\n", "ABC", "BBC",
                 "", "1 Sorgente\r\n65 1\r\n66 1\r\n67 12\r\n", "Sorgente"),

      // What the block reader hands out is what gets converted.
      conversion("EmptySource", s_abc, "", ""),
      conversion("EndMarkerInSource", s_abc,
                 "AB\x1a"
                 "C",
                 "ab"),
      conversion("ZeroInsideSourceKept", s_abc, "AB\0C"s, "ab\0c"s),
      conversion("TrailingZerosOfShortRecordDropped", s_abc, "ABC\0\0\x1a\0"s, "abc"),
      conversion("FullRecordEndingInZeroKept", s_abc, repeat("A", 511) + "\0"s,
                 repeat("a", 511) + "\0"s),
      conversion("ZeroAfterFullRecordDropped", s_abc, repeat("B", 512) + "\0"s, repeat("b", 512)),
      // An existing longer output is replaced whole.
      [] {
        e2e::row r = conversion("ShorterOutputOverLonger", s_abc, "CAB", "cab");
        r.files.push_back({"lettera-cnv.txt", repeat("x", 1000)});
        return r;
      }(),
  };
  for (std::size_t n : {1, 511, 512, 513, 1024, 1025, 5000})
    rows.push_back(conversion("SourceOf" + std::to_string(n) + "Bytes", s_abc, repeat("ABC\r\n", n),
                              repeat("abc\r\n", n)));

  std::vector<e2e::row> bad = {
      malformed("TargetLineWithOneNumber", s_abc, "2 Destinazione\r\n97 1\r\n98\r\n99 14\r\n",
                "t.cod", 3),
      malformed("SourceEmptyLastLine", "1 Sorgente\r\n65 1\r\n\r\n", t_cod, "s.cod", 3),
      malformed("SourceDotCodeZero", "1 Sorgente\r\n65 0\r\n", t_cod, "s.cod", 2),
      malformed("SourceLineWithoutDigits", "1 Sorgente\r\n65 1\r\nabc\r\n", t_cod, "s.cod", 3),
      malformed("SourceTenDigitNumber", "1 Sorgente\r\n65 1234567890\r\n", t_cod, "s.cod", 2),
      malformed("NumberingGoesOnOverAcceptedLines", "1 Sorgente\r\n10 5\r\n300 5\r\n32 0\r\n65\r\n",
                t_cod, "s.cod", 5),
      malformed("RestOfCutLineWithoutDigits",
                "1 Sorgente\r\n65 12" + std::string(75, ' ') + "x\r\n", t_cod, "s.cod", 3),
      // The target's own line numbers, after a good source table.
      malformed("TargetEmptyLineCountedInTarget", "1 Sorgente\r\n65 1\r\n66 12\r\n67 14\r\n",
                "2 Destinazione\n\n97 1\n", "t.cod", 2),
  };
  rows.insert(rows.end(), bad.begin(), bad.end());
  return rows;
}

}  // namespace

using e2e::PacedRowTest;
using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Conversion, RowTest, testing::ValuesIn(conversion_rows()), e2e::row_name);
INSTANTIATE_TEST_SUITE_P(Conversion, PacedRowTest,
                         testing::ValuesIn(e2e::with_replies(conversion_rows())), e2e::row_name);
