// SPDX-License-Identifier: LGPL-2.1-or-later
// analizza in process: what a conversion keeps and loses, where the data
// ends, and how the file lays out on paper.
#include <string>
#include <vector>

#include "tramuta/test_util.h"

namespace testutil = records::testutil;

namespace {

using namespace tramuta_test;
using testutil::slurp;

// Pins down, case by case, the report, the messages and the exit status of analizza on small
// files. Each table of cases lists the files to lay, the arguments and the text expected back, and
// run_cases takes one table per test. The strings and the function ahead of the tables hold parts
// of the report, so a change of wording there must also reach the cases that spell the lines out.
// The last test makes its files in a loop and so calls lay and run itself. Status 0 means no loss,
// 1 a loss, a refusal or, under --severo, a layout too large, and 2 an input that cannot be read.
class AnalizzaTest : public fixture {};

// Fits only the cases that convert from a.cod to b.cod. Being a std::string, it lets the literals
// on either side be joined with +, which two bare literals do not allow.
const std::string head = "tabelle: a.cod -> b.cod\n";
// Holds only when every byte keeps its cell, the data run to the end of the file and no trailing
// byte is dropped. A case that breaks any one of the three writes these lines out itself.
const std::string clean =
    "resi 0, senza punti in a.cod: 0\n"
    "resi 0, punti assenti in b.cod: 0\n"
    "fine dei dati: alla fine del file\n"
    "byte finali 0 e 26 scartati: 0\n";
// The layout lines of a file of one page whose lines all fit the paper.
std::string paper(int lines, int longest) {
  // The same number is printed as the total of lines and as the most in one page, which is true
  // only of a single page. So paper(2, 8) says 2 lines, at most 2 in a page, the longest of 8
  // cells. The text also takes for granted limits of 25 lines and 40 cells and no empty line: a
  // case with --righe, --larghezza or a form feed cannot use it.
  return "pagine: 1 (divise dai salti pagina)\nrighe: " + std::to_string(lines) + ", al più " +
         std::to_string(lines) +
         " in una pagina; pagine con più di 25 righe: 0\ncelle per riga: al più " +
         std::to_string(longest) +
         "; righe più lunghe di 40: 0\nrighe vuote: 0\nprima riga più lunga di 40: nessuna\n";
}
// Layout of the 512-byte file without a line end: 511 letters and a final byte 0, which still
// counts as a cell. The margin is passed at byte 41, the first after the 40 that fit.
const std::string one_line_over =
    "pagine: 1 (divise dai salti pagina)\n"
    "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
    "celle per riga: al più 512; righe più lunghe di 40: 1\n"
    "righe vuote: 0\n"
    "prima riga più lunga di 40: pagina 1, riga 1, oltre il margine dal byte 41\n";
// Layout of "A\x0c\nB\x0cx". Page 1 holds A, page 2 an empty line and B, page 3 holds x: 1 + 2 + 1
// = 4 lines, at most 2 in a page, one of them empty. A form feed thus ends a line of the layout as
// well as a page, and takes no cell.
const std::string three_pages =
    "pagine: 3 (divise dai salti pagina)\n"
    "righe: 4, al più 2 in una pagina; pagine con più di 25 righe: 0\n"
    "celle per riga: al più 1; righe più lunghe di 40: 0\n"
    "righe vuote: 1\n"
    "prima riga più lunga di 40: nessuna\n";

const cli_case loss_cases[] = {
    {
        .what = "nothing lost, and the way back gives the same bytes",
        .given = {table_a, table_b, {"f.bra", "aB\r\n"}},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .out = "file: f.bra (4 byte)\n" + head +
               "invariati (da 0 a 32): 2\n"
               "convertiti: 2\n" +
               clean + "reversibile: sì\n" + paper(1, 2) + "esito: nessuna perdita\n",
        .status = 0,
    },
    {
        .what = "two source bytes share a cell: reversible for the cells",
        .given = {table_a, table_b, {"f.bra", "aAA"}},
        .args = {"analizza", "-d", "a.cod", "-a", "b.cod", "f.bra"},
        .out = "file: f.bra (3 byte)\n" + head +
               "invariati (da 0 a 32): 0\n"
               "convertiti: 3\n" +
               clean + "reversibile per le celle: il byte 65 torna come 97 (2 volte)\n" +
               paper(1, 3) + "esito: nessuna perdita\n",
        .status = 0,
    },
    {
        .what = "bytes without a cell, and cells the target lacks, with their lines and columns",
        .given = {table_a, table_b, {"f.bra", "CxC\nCCCCCC x"}},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .out =
            "file: f.bra (12 byte)\n" + head +
            "invariati (da 0 a 32): 2\n"
            "convertiti: 0\n"
            "resi 0, senza punti in a.cod: 2\n"
            "  byte 120: 2 volte, alle posizioni 2 (riga 1, colonna 2, pagina 1), 12 (riga 2, "
            "colonna 8, pagina 1)\n"
            "resi 0, punti assenti in b.cod: 8\n"
            "  byte 67 (punti 14): 8 volte, alle posizioni 1 (riga 1, colonna 1, pagina 1), 3 "
            "(riga 1, colonna 3, pagina 1), 5 (riga 2, colonna 1, pagina 1), 6 (riga 2, colonna 2, "
            "pagina 1), 7 (riga 2, colonna 3, pagina 1), ...\n"
            "fine dei dati: alla fine del file\n"
            "byte finali 0 e 26 scartati: 0\n"
            "reversibile: no: alla posizione 1 (riga 1, colonna 1, pagina 1) il byte 67 torna "
            "come 0\n" +
            paper(2, 8) + "esito: conversione con perdite (10 byte)\n",
        .status = 1,
    },
    {
        .what = "--se-manca errore with two bytes to refuse: the file is refused at the first",
        .given = {table_a, table_b, {"f.bra", "AC\nC"}},
        .args = {"analizza", "-d", "a.cod", "-a", "b.cod", "--se-manca", "errore", "f.bra"},
        .out = "file: f.bra (4 byte)\n" + head +
               "invariati (da 0 a 32): 1\n"
               "convertiti: 1\n"
               "da rifiutare, senza punti in a.cod: 0\n"
               "da rifiutare, punti assenti in b.cod: 2\n"
               "  byte 67 (punti 14): 2 volte, alle posizioni 2 (riga 1, colonna 2, pagina 1), 4 "
               "(riga 2, colonna 1, pagina 1)\n"
               "ripiego errore: il file è rifiutato, alla posizione 2 (riga 1, colonna 2, pagina "
               "1)\n"
               "*",
        .status = 1,
    },
};

// The bytes that pass, change or are lost, and the way back.
TEST_F(AnalizzaTest, ReportsWhatPassesAndWhatIsLost) { run_cases(loss_cases); }

// The literal "aB\x1a" "BB" is split because B is a hexadecimal digit and would be read as part of
// the escape. Byte 26 at position 3 of 5 leaves out itself and the two B, so 3 bytes, and the
// layout sees only 2 cells. In the second case the bytes 0, 26, 0 close the file: they count as 3
// discarded bytes, and that 26 is not reported as the end of the data. The explicit length 5 is
// needed since a plain literal would stop at the first 0. With 511 + 1 = 512 bytes the record is
// whole, and its final 0 stays.
const cli_case data_end_cases[] = {
    {
        .what = "a byte 26 inside the file ends the data",
        .given = {table_a,
                  table_b,
                  {"f.bra",
                   "aB\x1a"
                   "BB"}},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .out = "file: f.bra (5 byte)\n" + head +
               "invariati (da 0 a 32): 0\n"
               "convertiti: 2\n"
               "resi 0, senza punti in a.cod: 0\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: un byte 26 alla posizione 3 (riga 1, colonna 3, pagina 1): 3 byte "
               "restano fuori\n"
               "byte finali 0 e 26 scartati: 0\n"
               "reversibile: no: tornano 2 byte su 5 byte\n" +
               paper(1, 2) + "esito: conversione con perdite (3 byte)\n",
        .status = 1,
    },
    {
        .what = "trailing bytes 0 and 26 of a short last record",
        .given = {table_a, table_b, {"f.bra", std::string("aB\0\x1a\0", 5)}},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .out = "file: f.bra (5 byte)\n" + head +
               "invariati (da 0 a 32): 0\n"
               "convertiti: 2\n"
               "resi 0, senza punti in a.cod: 0\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: alla fine del file\n"
               "byte finali 0 e 26 scartati: 3\n"
               "reversibile: no: tornano 2 byte su 5 byte\n" +
               paper(1, 2) + "esito: conversione con perdite (3 byte)\n",
        .status = 1,
    },
    {
        .what = "a final byte 0 of a whole record is kept",
        .given = {table_a, table_b, {"f.bra", std::string(511, 'a') + std::string(1, '\0')}},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .out = "file: f.bra (512 byte)\n" + head +
               "invariati (da 0 a 32): 1\n"
               "convertiti: 511\n" +
               clean + "reversibile: sì\n" + one_line_over + "esito: nessuna perdita\n",
        .status = 0,
    },
};

// The byte 26 and the final bytes 0 and 26 of the last record.
TEST_F(AnalizzaTest, TellsWhereTheDataEnds) { run_cases(data_end_cases); }

const cli_case paper_cases[] = {
    {
        .what = "form feeds count the pages",
        .given = {table_a, table_b, {"f.bra", "A\x0c\nB\x0cx"}},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .out = "file: f.bra (6 byte)\n" + head +
               "invariati (da 0 a 32): 3\n"
               "convertiti: 2\n"
               "resi 0, senza punti in a.cod: 1\n"
               "  byte 120: 1 volta, alla posizione 6 (riga 2, colonna 3, pagina 3)\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: alla fine del file\n"
               "byte finali 0 e 26 scartati: 0\n"
               "reversibile: no: tornano 5 byte su 6 byte\n" +
               three_pages + "esito: conversione con perdite (1 byte)\n",
        .status = 1,
    },
    {
        .what = "a line over the width of the paper is reported",
        .given = {table_a, table_b, {"f.bra", "aB\r\n"}},
        .args = {"analizza", "--larghezza", "1", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .out = "file: f.bra (4 byte)\n" + head + "invariati (da 0 a 32): 2\nconvertiti: 2\n" +
               clean +
               "reversibile: sì\n"
               "pagine: 1 (divise dai salti pagina)\n"
               "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
               "celle per riga: al più 2; righe più lunghe di 1: 1\n"
               "righe vuote: 0\n"
               "prima riga più lunga di 1: pagina 1, riga 1, oltre il margine dal byte 2\n"
               "esito: nessuna perdita\n",
        .status = 0,
    },
    {
        .what = "under --severo a layout that does not fit makes the status 1",
        .given = {table_a, table_b, {"f.bra", "aB\r\n"}},
        .args = {"analizza", "--severo", "--larghezza", "1", "--da", "a.cod", "--a", "b.cod",
                 "f.bra"},
        .out = "file: f.bra (4 byte)\n" + head + "invariati (da 0 a 32): 2\nconvertiti: 2\n" +
               clean +
               "reversibile: sì\n"
               "pagine: 1 (divise dai salti pagina)\n"
               "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
               "celle per riga: al più 2; righe più lunghe di 1: 1\n"
               "righe vuote: 0\n"
               "prima riga più lunga di 1: pagina 1, riga 1, oltre il margine dal byte 2\n"
               "esito: nessuna perdita\n",
        .err = "tramuta analizza: f.bra: avviso: il file non sta sulla carta: 1 righe più lunghe "
               "di 1, 0 "
               "pagine con più di 25 righe\n",
        .status = 1,
    },
    {
        .what = "under --severo --silenzioso the status alone says it",
        .given = {table_a, table_b, {"f.bra", "a\nb\n"}},
        .args = {"analizza", "-q", "--severo", "--righe", "1", "--da", "a.cod", "--a", "b.cod",
                 "f.bra"},
        .status = 1,
    },
    {
        .what = "--severo with a layout that fits changes nothing",
        .given = {table_a, table_b, {"f.bra", "aB\r\n"}},
        .args = {"analizza", "--severo", "--righe", "1", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .out = "file: f.bra (4 byte)\n" + head + "invariati (da 0 a 32): 2\nconvertiti: 2\n" +
               clean +
               "reversibile: sì\n"
               "pagine: 1 (divise dai salti pagina)\n"
               "righe: 1, al più 1 in una pagina; pagine con più di 1 righe: 0\n"
               "celle per riga: al più 2; righe più lunghe di 40: 0\n"
               "righe vuote: 0\n"
               "prima riga più lunga di 40: nessuna\n"
               "esito: nessuna perdita\n",
        .status = 0,
    },
};

// Pages, lines and the width of the paper, and --severo on them.
TEST_F(AnalizzaTest, ReportsTheLayoutOnPaper) { run_cases(paper_cases); }

const cli_case input_cases[] = {
    {
        .what = "several files, one report each; a missing one gives status 2",
        .given = {table_a, table_b, {"f.bra", "a"}, {"g.bra", "x"}},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra", "manca.bra", "g.bra"},
        .out = "file: f.bra (1 byte)\n" + head + "invariati (da 0 a 32): 0\nconvertiti: 1\n" +
               clean + "reversibile: sì\n" + paper(1, 1) +
               "esito: nessuna perdita\n"
               "\n"
               "file: g.bra (1 byte)\n" +
               head +
               "invariati (da 0 a 32): 0\n"
               "convertiti: 0\n"
               "resi 0, senza punti in a.cod: 1\n"
               "  byte 120: 1 volta, alla posizione 1 (riga 1, colonna 1, pagina 1)\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: alla fine del file\n"
               "byte finali 0 e 26 scartati: 0\n"
               "reversibile: no: tornano 0 byte su 1 byte\n" +
               paper(1, 1) + "esito: conversione con perdite (1 byte)\n",
        .err = "tramuta analizza: manca.bra: file non trovato\n",
        .status = 2,
    },
    {
        .what = "several files under --silenzioso: the status alone",
        .given = {table_a, table_b, {"f.bra", "a"}, {"g.bra", "x"}},
        .args = {"analizza", "-q", "--da", "a.cod", "--a", "b.cod", "f.bra", "g.bra"},
        .status = 1,
    },
    {
        .what = "a file from standard input",
        .given = {table_a, table_b},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "-"},
        .out = "file: - (2 byte)\n" + head + "invariati (da 0 a 32): 0\nconvertiti: 2\n" + clean +
               "reversibile: sì\n" + paper(1, 2) + "esito: nessuna perdita\n",
        .status = 0,
        .input = "aB",
    },
    {
        .what = "a missing file",
        .given = {table_a, table_b},
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
        .err = "tramuta analizza: f.bra: file non trovato\n",
        .status = 2,
    },
    {
        .what = "a table that does not load",
        .given = {table_a, {"c.cod", "1 c\n\n"}, {"f.bra", "a"}},
        .args = {"analizza", "--da", "c.cod", "--a", "a.cod", "f.bra"},
        .err = "tramuta analizza: c.cod: formato irregolare alla riga 2\n",
        .status = 2,
    },
};

// Several files, standard input, and what cannot be read.
TEST_F(AnalizzaTest, InputsAndStatuses) { run_cases(input_cases); }

// Each file's round trip goes through a temporary folder of its own, watched
// for an interrupt and released after: more files than the watch list holds
// at once are all verified.
TEST_F(AnalizzaTest, EveryRoundTripOfManyFilesIsVerified) {
  // The tables are laid once and serve all the files made below.
  lay({table_a, table_b});
  std::vector<std::string> args{"analizza", "-d", "a.cod", "-a", "b.cod"};
  // The number must stay above what the watch list holds at once; with fewer files the test would
  // pass without trying the release of the folders.
  for (int k = 0; k < 66; ++k) {
    args.push_back("f" + std::to_string(k) + ".bra");
    // The name is pushed first, so args.back() is the file to write and the two cannot differ. The
    // bytes BD convert and come back unchanged, which the count below relies on.
    lay({{args.back(), "BD"}});
  }
  std::string out, err;
  // Status 0 says only that nothing was lost; that each round trip was made is shown by the count
  // that follows.
  EXPECT_EQ(run(args, out, err), 0) << err;
  std::size_t verified = 0;
  // The line feeds at both ends make the search match the whole line, not a part of another.
  // Stepping at by one after a match keeps find from returning the same place for ever.
  for (std::size_t at = 0; (at = out.find("\nreversibile: sì\n", at)) != std::string::npos; ++at)
    ++verified;
  EXPECT_EQ(verified, 66u) << out;
}

}  // namespace
