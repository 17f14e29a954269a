// SPDX-License-Identifier: LGPL-2.1-or-later
// converti loses nothing without a word: data after a byte 26 and cells that
// fell back are told on the file's line, written as the fallback says, and
// make the status 1; a cell that the target gives the source byte itself is
// written as that byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/conversion.h"
#include "tramuta/run_test_util.h"

namespace testutil = records::testutil;
using tables::conversion;
using tables::fallback;
using tables::load_status;
using tables::load_table;
using tables::pick;
using tables::table;

namespace {

using testutil::lay;
using testutil::slurp;
using tramuta_test::run;

// In a.cod the bytes 65 and 97 share the cell 1; b.cod has no cell 14, and
// gives the cell 1 to 33 and to 65, the cell 12 to 34 only.
const char* const table_a = "1 'alfa'\r\n65 1\r\n66 12\r\n67 14\r\n97 1\r\n";
const char* const table_b = "2 beta\n33 1\n34 12\n65 1\n";

struct loss_case {
  const char* what;
  std::string source;
  std::vector<std::string> more = {};  // options after -d a.cod -a b.cod
  int status = 0;
  std::string line = {};    // the file's line on standard output
  std::string err = {};     // standard error
  std::string output = {};  // what is written
};

const loss_case loss_cases[] = {
    {.what = "every cell arrives",
     .source = "AB\n",
     .status = 0,
     .line = "x.bra -> x-cnv.txt: 3 byte\n",
     .output = "A\"\n"},
    {.what = "data after a byte 26 are told and make a loss",
     .source = "AB\x1a"
               "AB\n",
     .status = 1,
     .line = "x.bra -> x-cnv.txt: 2 byte, i dati finiscono al byte 26 alla posizione 3: "
             "4 byte restano fuori\n",
     .output = "A\""},
    {.what = "a byte 26 with only padding after it loses nothing",
     .source = std::string("AB\x1a\0\0\x1a", 6),
     .status = 0,
     .line = "x.bra -> x-cnv.txt: 2 byte\n",
     .output = "A\""},
    {.what = "a cell the target lacks is written as 0, told, and a loss",
     .source = "AC",
     .status = 1,
     .line = "x.bra -> x-cnv.txt: 2 byte, 1 reso 0 (1 con punti assenti in b.cod)\n",
     .err = "tramuta converti: x.bra: avviso: punti 14 del byte 67 di a.cod senza "
            "corrispondenza in b.cod: 1 byte diventa 0\n",
     .output = std::string("A\0", 2)},
    {.what = "spazio writes the blank and is a loss all the same",
     .source = "AC",
     .more = {"--se-manca", "spazio"},
     .status = 1,
     .line = "x.bra -> x-cnv.txt: 2 byte, 1 reso spazio (1 con punti assenti in b.cod)\n",
     .err = "tramuta converti: x.bra: avviso: punti 14 del byte 67 di a.cod senza "
            "corrispondenza in b.cod: 1 byte diventa spazio\n",
     .output = "A "},
    {.what = "a byte without a cell in the source is a loss",
     .source = "AZ",
     .status = 1,
     .line = "x.bra -> x-cnv.txt: 2 byte, 1 reso 0 (1 senza punti in a.cod)\n",
     .output = std::string("A\0", 2)},
    {.what = "the source byte itself where the target gives it the cell, else the last listed",
     .source = "aA",
     .status = 0,
     .line = "x.bra -> x-cnv.txt: 2 byte\n",
     .output = "AA"},
};

TEST(ConvertiLosses, EachLossIsToldWrittenAndMakesTheStatusOne) {
  for (const loss_case& c : loss_cases) {
    SCOPED_TRACE(c.what);
    testutil::scratch_dir dir;
    lay("a.cod", table_a);
    lay("b.cod", table_b);
    lay("x.bra", c.source);
    std::vector<std::string> args{"converti", "-d", "a.cod", "-a", "b.cod"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    args.push_back("x.bra");
    tramuta_test::outcome r = run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(slurp("x-cnv.txt"), c.output);
  }
}

TEST(ConvertiLosses, ALossOnStandardOutputIsAWarning) {
  testutil::scratch_dir dir;
  lay("a.cod", table_a);
  lay("b.cod", table_b);
  tramuta_test::outcome r = run({"converti", "-d", "a.cod", "-a", "b.cod", "-", "-o", "-"}, "AC");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("A\0", 2));
  EXPECT_NE(r.err.find("tramuta converti: -: avviso: 2 byte, 1 reso 0"), std::string::npos)
      << r.err;
}

TEST(ConvertiLosses, TheHelpTellsTheStatusOfALossAndTheRuleOfSharedCells) {
  tramuta_test::outcome r = run({"converti", "--help"});
  // The help is wrapped to the screen: read it as one line.
  for (char& c : r.out) c = c == '\n' ? ' ' : c;
  EXPECT_NE(r.out.find("come fa iconv -c; lo stato di uscita è allora 1"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("si scrive il byte stesso"), std::string::npos) << r.out;
}

// The engine keeps the interactive program's rule unless asked: the hyphen
// of BRF goes to the last byte of the Italian table with its cell.
TEST(ConvertiLosses, TheInteractiveRuleStaysTheEnginesDefault) {
  table brf, it;
  ASSERT_EQ(load_table(std::string(TRAMUTEX_SOURCE_DIR) + "/data/tables/braille-ascii.cod", brf.kod)
                .status,
            load_status::ok);
  ASSERT_EQ(
      load_table(std::string(TRAMUTEX_SOURCE_DIR) + "/data/tables/italiano.cod", it.kod).status,
      load_status::ok);
  conversion last, same;
  build_conversion(brf, it, fallback::zero, last);
  build_conversion(brf, it, fallback::zero, same, pick::same_byte);
  constexpr int hyphen = '-', letter_a = 'A';
  EXPECT_EQ(last.out[hyphen][1], 218);
  EXPECT_EQ(same.out[hyphen][1], hyphen);
  // A byte that the target gives another cell is still the table's choice.
  EXPECT_EQ(same.out[letter_a][1], last.out[letter_a][1]);
}

TEST(ConvertiLosses, AnalizzaTellsTheRuleOfSharedCells) {
  testutil::scratch_dir dir;
  lay("a.cod", table_a);
  lay("b.cod", table_b);
  lay("x.bra", "aA");
  tramuta_test::outcome r = run({"analizza", "-d", "a.cod", "-a", "b.cod", "x.bra"});
  EXPECT_NE(r.out.find("celle con più byte in b.cod: 1\n"
                       "  si scrive il byte stesso se ha quella cella, se no l'ultimo elencato\n"),
            std::string::npos)
      << r.out;
  r = run({"analizza", "-d", "b.cod", "-a", "a.cod", "x.bra"});
  EXPECT_NE(r.out.find("celle con più byte in a.cod: 1\n"), std::string::npos) << r.out;
  r = run({"analizza", "-d", "a.cod", "-a", "unicode", "x.bra"});
  EXPECT_EQ(r.out.find("celle con più byte"), std::string::npos) << r.out;
}

}  // namespace
