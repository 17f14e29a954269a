// SPDX-License-Identifier: LGPL-2.1-or-later
// mostra in process: the cells of each byte, the characters beside them, and
// the files it reads.
#include <string>

#include "tramuta/test_util.h"

namespace testutil = records::testutil;

namespace {

using namespace tramuta_test;
using testutil::slurp;

// Runs the mostra command inside the test process and checks what it prints and the status it ends
// with. Rows of cli_case hold the files, the arguments and the expected result, and one test hands
// each array to run_cases. The code tables t and dots are shared between rows. The last test
// builds its own input, since it bounds the size of the output.
class MostraTest : public fixture {};

// After the heading, each line pairs a byte with its dots: A is dot 1 (U+2801), B dots 1 and 2
// (U+2803). C has the digit 9, which is no dot, so it draws U+25C7; Z has no line and draws
// U+25A1.
const file t{"t.cod", "1 t\n65 1\n66 12\n67 9\n"};
const file dots{"d.cod",
                "1 d\n65 1\n66 2\n67 3\n68 4\n69 5\n70 6\n71 7\n72 8\n73 12345678\n74 87\n"};
// Has to be a std::string, since the cases join it to literals with +, and has to stand above
// them, since objects at namespace scope are built in their order in the file.
const std::string legend =
    "\nlegenda:\n"
    "  \u2800 cella vuota (spazio); \u2801 ... \u28ff punti da 1 a 8 (U+2800 più un bit per "
    "punto)\n";

// The literal is split after \x0c because the A that follows would be read as one more hex digit.
// The text with a byte 0 gives its length, 8, or it would end at that byte. There the tab after
// one cell leaves 7 blanks, up to column 8.
const cli_case cell_cases[] = {
    {
        .what = "lines, a page break, marks and their legend",
        .given = {t,
                  {"f.bra",
                   "AB A\r\nC\x0c"
                   "AZ\n"}},
        .args = {"mostra", "--tabella", "t.cod", "f.bra"},
        .out = "\u2801\u2803\u2800\u2801\n"
               "\u25c7\n"
               "\u2500\u2500 fine della pagina 1 \u2500\u2500\n"
               "\u2801\u25a1\n" +
               legend +
               "  \u25a1 byte senza cella in t.cod: 90 (1 volta)\n"
               "  \u25c7 codice dei punti con cifre fuori da 1 a 8: 67 (1 volta)\n",
        .status = 0,
    },
    {
        .what = "one bit per dot, dots 1 to 8",
        .given = {dots, {"f.bra", "ABCDEFGHIJ"}},
        .args = {"mostra", "--tabella", "d.cod", "f.bra"},
        .out = "\u2801\u2802\u2804\u2808\u2810\u2820\u2840\u2880\u28ff\u28c0\n" + legend +
               "  \u25a1 byte senza cella in d.cod: nessuno\n",
        .status = 0,
    },
    {
        .what = "layout bytes as layout: a tab, a lone CR, a byte 0",
        .given = {t, {"f.bra", std::string("A\tB\rA\0B\n", 8)}},
        .args = {"mostra", "-t", "t.cod", "f.bra"},
        .out =
            "\u2801       \u2803\n"
            "\u2801 \u2803\n" +
            legend +
            "  \u25a1 byte senza cella in t.cod: nessuno\n"
            "  impaginazione: un CR da solo va a capo, una tabulazione porta alla colonna multipla "
            "di 8, un byte 0 è uno spazio\n",
        .status = 0,
    },
};

// The cells, the layout bytes, the marks and the legend.
TEST_F(MostraTest, DrawsEachByteAsItsCell) { run_cases(cell_cases); }

// The characters start two blanks after the widest row: AB A takes 4 cells, so the single cell of
// C is followed by 3 + 2 blanks. Byte 232 has no cell but does have a character, while byte 1 has
// neither.
const cli_case beside_cases[] = {
    {
        .what = "side by side with the bytes as characters",
        .given = {t,
                  {"f.bra",
                   "AB A\r\nC\x0c"
                   "A\xe8\x01\n"}},
        .args = {"mostra", "--tabella", "t.cod", "--affianca", "f.bra"},
        .out = "\u2801\u2803\u2800\u2801  AB A\n"
               "\u25c7     C\n"
               "\u2500\u2500 fine della pagina 1 \u2500\u2500\n"
               "\u2801\u25a1\u25a1   A\u00e8\u00b7\n" +
               legend +
               "  \u25a1 byte senza cella in t.cod: 1 (1 volta), 232 (1 volta)\n"
               "  \u25c7 codice dei punti con cifre fuori da 1 a 8: 67 (1 volta)\n"
               "  \u00b7 byte senza carattere da mostrare\n",
        .status = 0,
    },
    {
        .what = "a long line beside its characters goes on in rows of 80",
        .given = {t, {"f.bra", std::string(81, 'A') + "\nB\n"}},
        .args = {"mostra", "-t", "t.cod", "--affianca", "--senza-legenda", "f.bra"},
        .out =
            [] {
              std::string row;
              // Appended in a loop because the cell is three bytes of UTF-8, and std::string(n, c)
              // repeats a single char.
              for (int i = 0; i < 80; ++i) row += "\u2801";
              return row + "  " + std::string(80, 'A') + "\n" + "\u2801" + std::string(79, ' ') +
                     "  A\n" + "\u2803" + std::string(79, ' ') + "  B\n";
            }(),
        .status = 0,
    },
};

// The bytes as characters beside their cells.
TEST_F(MostraTest, ShowsTheCharactersBeside) { run_cases(beside_cases); }

// The heading with the name appears only when there are several files. g.bra and the standard
// input lack a final newline, yet their last row gets one.
const cli_case input_cases[] = {
    {
        .what = "several files, each with its name, without the legend",
        .given = {t, {"f.bra", "AB\n"}, {"g.bra", "BA"}},
        .args = {"mostra", "-t", "t.cod", "--senza-legenda", "f.bra", "g.bra"},
        .out = "==> f.bra <==\n"
               "\u2801\u2803\n"
               "\n"
               "==> g.bra <==\n"
               "\u2803\u2801\n",
        .status = 0,
    },
    {
        .what = "standard input",
        .given = {t},
        .args = {"mostra", "-t", "t.cod", "--senza-legenda", "-"},
        .out = "\u2803\u2801\n",
        .status = 0,
        .input = "BA",
    },
    {
        .what = "a special file is not read",
        .given = {t},
        .args = {"mostra", "-t", "t.cod", "/dev/zero"},
        .err = "tramuta mostra: /dev/zero: non è un file regolare\n",
        .status = 2,
    },
    {
        .what = "a missing file",
        .given = {t},
        .args = {"mostra", "--tabella", "t.cod", "f.bra"},
        .err = "tramuta mostra: f.bra: file non trovato\n",
        .status = 2,
    },
};

// Several files, standard input, and what cannot be read.
TEST_F(MostraTest, InputsAndStatuses) { run_cases(input_cases); }

TEST_F(MostraTest, MostraBesideTheCharactersGrowsLinearlyWithTheInput) {
  // One long line and many short ones: padding every row to the long line
  // would write about 20,000 x 20,000 bytes.
  std::string body = std::string(20000, 'A') + "\n";
  for (int i = 0; i < 20000; ++i) body += "B\n";
  lay({{"t.cod", "1 t\n65 1\n66 12\n"}, {"f.bra", body}});
  std::string out, err;
  ASSERT_EQ(run({"mostra", "-t", "t.cod", "--affianca", "f.bra"}, out, err), 0) << err;
  // The body has 60,001 bytes, so the limit is about 6 million. Rows of 80 cells need about 1.8
  // million: 250 rows of 323 bytes for the long line and 20,000 of 86 for the short ones.
  EXPECT_LT(out.size(), 100 * body.size());
  // Each short line is still padded to the widest row.
  const std::string short_row = "\u2803" + std::string(79, ' ') + "  B\n";
  EXPECT_NE(out.find(short_row), std::string::npos);
}

}  // namespace
