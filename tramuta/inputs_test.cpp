// SPDX-License-Identifier: LGPL-2.1-or-later
// The files named on the command line that cannot be opened: what each
// subcommand says of a file that may not be read, and of one in a folder
// that may not be searched. The reason comes from the opening itself.
#include "tramuta/inputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tables/pef_cases.h"
#include "tramuta/test_util.h"

namespace {

using namespace tramuta_test;

// Runs whole subcommands on small files laid in the current folder and compares exit status,
// standard output and standard error with what a table of cases expects. The first table takes
// permissions away, to see how each subcommand words a refused opening. The second uses the hook
// input_file::after_opening to rename another file over the input once it is open, and expects the
// result of the file first opened. Both tests lay their files anew for each case and empty the
// current folder, so nothing else may be kept there.
class InputsTest : public fixture {};

struct refused_case {
  const char* what = "";
  std::vector<std::string> args = {};
  std::string out = {};
  std::string err = {};
  int status = 0;
};

// All cases run on the same files: chiuso.* exist with mode 0, and so does the folder nascosta.
// Looking up chiuso.bra still finds a file, hence "impossibile leggere il file"; looking up
// nascosta/x.bra is itself refused, hence "file non trovato" though the file exists. The statuses
// differ by subcommand: converti gives 1 when one source of several fails, but 2 when its table
// cannot be read.
const refused_case refused_cases[] = {
    {
        .what = "converti: the one file that may not be read fails alone",
        .args = ab({"chiuso.bra", "nascosta/x.bra", "p.bra"}),
        .out = "p.bra -> p-cnv.txt: 1 byte\n",
        .err = "tramuta converti: chiuso.bra: impossibile leggere il file (permesso negato)\n"
               "tramuta converti: nascosta/x.bra: file non trovato\n",
        .status = 1,
    },
    {
        .what = "converti: a table that may not be read",
        .args = {"converti", "-d", "chiuso.cod", "-a", "b.cod", "p.bra"},
        .err = "tramuta converti: chiuso.cod: impossibile leggere il file\n",
        .status = 2,
    },
    {
        .what = "verifica",
        .args = {"verifica", "chiuso.cod"},
        .err = "tramuta verifica: chiuso.cod: impossibile leggere il file\n",
        .status = 2,
    },
    {
        .what = "verifica: a table in a folder that may not be searched",
        .args = {"verifica", "nascosta/x.cod"},
        .err = "tramuta verifica: nascosta/x.cod: file non trovato\n",
        .status = 2,
    },
    {
        .what = "analizza",
        .args = {"analizza", "-d", "a.cod", "-a", "b.cod", "chiuso.bra", "nascosta/x.bra"},
        .err = "tramuta analizza: chiuso.bra: impossibile leggere il file\n"
               "tramuta analizza: nascosta/x.bra: file non trovato\n",
        .status = 2,
    },
    {
        .what = "indovina, with a table of the folder that may not be read",
        .args = {"indovina", "chiuso.bra"},
        .err = "tramuta indovina: chiuso.cod: avviso: impossibile leggere il file: la tabella "
               "resta fuori\n"
               "tramuta indovina: chiuso.bra: impossibile leggere il file\n",
        .status = 2,
    },
    {
        .what = "mostra: a file that may not be read, between two that are shown",
        .args = {"mostra", "-t", "unicode", "--senza-legenda", "p.bra", "chiuso.bra", "q.bra"},
        .out = "==> p.bra <==\n\u25a1\n\n==> q.bra <==\n\u25a1\n",
        .err = "tramuta mostra: chiuso.bra: impossibile leggere il file\n",
        .status = 2,
    },
    {
        .what = "mostra --affianca",
        .args = {"mostra", "-t", "a.cod", "--affianca", "chiuso.bra"},
        .err = "tramuta mostra: chiuso.bra: impossibile leggere il file\n",
        .status = 2,
    },
    {
        .what = "importa: a table that may not be read",
        .args = {"importa", "chiuso.ctb", "-o", "-"},
        .err = "chiuso.ctb: errore: impossibile leggere la tabella: permesso negato\n"
               "tramuta importa: chiuso.ctb: impossibile leggere la tabella\n",
        .status = 2,
    },
    {
        .what = "importa: a table that includes one that may not be read",
        .args = {"importa", "apre.ctb", "-o", "-"},
        .err = "chiuso.ctb: errore: impossibile leggere la tabella: permesso negato\n"
               "tramuta importa: apre.ctb: 0 byte con una cella in ISO-8859-1\n"
               "tramuta importa: apre.ctb: 1 errore: la tabella non viene scritta\n",
        .status = 1,
    },
    {
        .what = "mostra: a file in a folder that may not be searched",
        .args = {"mostra", "-t", "a.cod", "nascosta/x.bra"},
        .err = "tramuta mostra: nascosta/x.bra: file non trovato\n",
        .status = 2,
    },
};

// Permissions bind only a user who is not root (scripts/test-unprivileged.sh
// runs the tests as one).
TEST_F(InputsTest, AFileThatMayNotBeReadIsToldByItsOpening) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  for (const refused_case& c : refused_cases) {
    SCOPED_TRACE(c.what);
    // The whole set is needed for each case, because the loop empties the folder at its end.
    // indovina also depends on it: its warning comes from chiuso.cod lying beside the file it was
    // asked about.
    lay({table_a,
         table_b,
         {"chiuso.bra", "A"},
         {"chiuso.cod", table_a.bytes},
         {"p.bra", "B"},
         {"q.bra", "B"},
         {"chiuso.ctb", "sign a 1\n"},
         {"apre.ctb", "include chiuso.ctb\n"}});
    lay({{"nascosta/", ""}, {"nascosta/x.bra", "A"}, {"nascosta/x.cod", table_a.bytes}});
    // Permissions go last: nothing could be laid in nascosta once its mode is 0. ASSERT ends the
    // test here, since with a readable file the expected messages would mean nothing.
    ASSERT_EQ(chmod("chiuso.bra", 0), 0);
    ASSERT_EQ(chmod("chiuso.cod", 0), 0);
    ASSERT_EQ(chmod("chiuso.ctb", 0), 0);
    ASSERT_EQ(chmod("nascosta", 0), 0);
    std::string out, err;
    const int status = run(c.args, out, err);
    // Given back before the checks and the clearing, as remove_all must list the folder to empty
    // it. The chiuso files need no such step: deleting a file asks for rights on its folder, not
    // on the file.
    ASSERT_EQ(chmod("nascosta", 0700), 0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    // A source that could not be opened must leave no output behind, not even an empty one.
    EXPECT_FALSE(fs::exists("chiuso-cnv.txt"));
    for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
  }
}

// A file that another is renamed over between its opening and its reading:
// what each subcommand reads is the file it opened. Each case is run three
// times: on the file, on the one that takes its place (which must come out
// otherwise, or the case would show nothing), and with the one renamed over
// the file once it is opened, which must come out as the first run.
struct replaced_case {
  const char* what = "";
  std::vector<std::string> args = {};
  // Spelled exactly as in args, since replace_once compares strings: "./p.bra" would not match
  // "p.bra".
  std::string name = {};      // the file replaced
  std::string bytes = {};     // its bytes
  std::string replaced = {};  // the bytes of the file renamed over it
  std::vector<file> beside = {};
};

// A PEF document of one page with the row given.
std::string pef_of(const std::string& row) {
  // The row goes into the XML as it is, so it must not hold characters such as & or <.
  return tables::pef_cases::doc(
      tables::pef_cases::vol("<section><page><row>" + row + "</row></page></section>"));
}

// Dot 1 belongs to a in the first table and to c in the second, so importing the wrong one shows.
// Both must be defined before replaced_cases, whose initialisers use them: objects of one file are
// initialised in order of definition.
const std::string small_table = "sign a 1\nsign b 12\n";
const std::string other_table = "sign a 14\nsign c 1\n";

// The two contents of each case must give different results. For mostra --affianca, which reads
// its file twice, the widest row is 3 in "ABC\nA" and 4 in "A\nABCD", so a second reading of the
// wrong file would show too. In "\x1a\x41" the A is written as an escape because a hexadecimal
// escape takes every hex digit after it: "\x1aA" would be one character.
const replaced_case replaced_cases[] = {
    {
        .what = "mostra",
        .args = {"mostra", "-t", "a.cod", "p.bra"},
        .name = "p.bra",
        .bytes = "AB\nC",
        .replaced = "DD\tA",
        .beside = {table_a},
    },
    {
        .what = "mostra --affianca",
        .args = {"mostra", "-t", "a.cod", "--affianca", "--senza-legenda", "p.bra"},
        .name = "p.bra",
        .bytes = "ABC\nA",
        .replaced = "A\nABCD",
        .beside = {table_a},
    },
    {
        .what = "verifica",
        .args = {"verifica", "t.cod"},
        .name = "t.cod",
        .bytes = "1 'alfa'\r\n65 1\r\n",
        .replaced = "2 beta\n33 1\nxx\n",
    },
    {
        .what = "analizza",
        .args = {"analizza", "-d", "a.cod", "-a", "b.cod", "p.bra"},
        .name = "p.bra",
        .bytes = "ABC\n",
        .replaced = "AD\x1a\x41" + std::string(130, 'B'),
        .beside = {table_a, table_b},
    },
    {
        .what = "indovina",
        .args = {"indovina", "p.bra"},
        .name = "p.bra",
        .bytes = "ABCD ABCD\n",
        .replaced = "\u2801\u2803 \u2809\n",
        .beside = {table_a, table_b},
    },
    {
        .what = "esporta",
        .args = {"esporta", "-f", "dis", "t.cod", "-o", "-"},
        .name = "t.cod",
        .bytes = "1 'alfa'\r\n65 1\r\n66 12\r\n",
        .replaced = "2 beta\n33 145\n",
    },
    {
        .what = "importa, liblouis",
        .args = {"importa", "t.ctb", "-o", "-"},
        .name = "t.ctb",
        .bytes = "# liblouis: alfa\n" + small_table,
        .replaced = "# liblouis: beta\n" + other_table,
    },
    {
        .what = "importa, BRLTTY",
        .args = {"importa", "t.ttb", "-o", "-"},
        .name = "t.ttb",
        .bytes = "# Text Table - alfa\nchar a (1)\n",
        .replaced = "# Text Table - beta\nchar b (12)\n",
    },
    {
        .what = "verifica, PEF",
        .args = {"verifica", "t.pef"},
        .name = "t.pef",
        .bytes = pef_of("\u2801\u2803"),
        .replaced = pef_of("\u2801\u2803\u2801\u2803\u2801"),
    },
    {
        .what = "mostra, PEF",
        .args = {"mostra", "-t", "pef", "t.pef"},
        .name = "t.pef",
        .bytes = pef_of("\u2801\u2803"),
        .replaced = pef_of("\u2809"),
    },
    {
        .what = "converti",
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "p.bra", "-o", "-"},
        .name = "p.bra",
        .bytes = "ABC\n",
        .replaced = "AD\x1a\x41",
        .beside = {table_a, table_b},
    },
    {
        .what = "converti, PEF",
        .args = {"converti", "-d", "pef", "-a", "b.cod", "t.pef", "-o", "-"},
        .name = "t.pef",
        .bytes = pef_of("\u2801\u2803"),
        .replaced = pef_of("\u2809\u2819"),
        .beside = {table_b},
    },
    {
        .what = "converti, PEF by volume",
        .args = {"converti", "-d", "pef", "-a", "b.cod", "--volumi", "t.pef"},
        .name = "t.pef",
        .bytes = pef_of("\u2801\u2803"),
        .replaced = pef_of("\u2809\u2819\u2801"),
        .beside = {table_b},
    },
    {
        .what = "impagina, PEF",
        .args = {"impagina", "-d", "pef", "-a", "b.cod", "--larghezza", "1", "--righe", "9",
                 "t.pef", "-o", "-"},
        .name = "t.pef",
        .bytes = pef_of("\u2801\u2803"),
        .replaced = pef_of("\u2809\u2819\u2801"),
        .beside = {table_b},
    },
    {
        .what = "analizza, PEF",
        .args = {"analizza", "-d", "pef", "-a", "b.cod", "t.pef"},
        .name = "t.pef",
        .bytes = pef_of("\u2801\u2803"),
        .replaced = pef_of("\u2809\u2819"),
        .beside = {table_b},
    },
};

std::string replaced_name;  // the file that its opening replaces, once

// The hook is a plain function pointer and carries no state, so the name comes through
// replaced_name. The rename changes only what the name leads to; a stream already open goes on
// reading the old file.
void replace_once(const std::string& name) {
  if (name != replaced_name) return;
  // Cleared so that a second opening of the same name does nothing: altro is gone by then, and
  // fs::rename would throw.
  replaced_name.clear();
  fs::rename("altro", name);
}

TEST_F(InputsTest, AFileReplacedAfterItsOpeningIsReadAsOpened) {
  for (const replaced_case& c : replaced_cases) {
    SCOPED_TRACE(c.what);
    // One run from an empty folder, so that outputs and renamed files of the run before cannot
    // change it.
    auto once = [&](const std::string& bytes, bool replace, std::string& out, std::string& err) {
      for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
      lay(c.beside);
      // altro is laid even when nothing will be replaced, so that the runs start from folders with
      // the same names in them.
      lay({{c.name, bytes}, {"altro", c.replaced}});
      replaced_name = replace ? c.name : "";
      tramuta::input_file::after_opening = replace_once;
      const int status = run(c.args, out, err);
      // The hook is static, shared by every input_file of the process, and would otherwise stay
      // set for later tests.
      tramuta::input_file::after_opening = nullptr;
      return status;
    };
    std::string out, err, other_out, other_err, late_out, late_err;
    const int status = once(c.bytes, false, out, err);
    const int other_status = once(c.replaced, false, other_out, other_err);
    // One difference among the three is enough to tell the two contents apart.
    EXPECT_TRUE(status != other_status || out != other_out || err != other_err);
    const int late_status = once(c.bytes, true, late_out, late_err);
    // An empty name proves that the hook met the file. Without this check a misspelled name would
    // leave the third run equal to the first, and the case would pass without testing anything.
    EXPECT_TRUE(replaced_name.empty()) << "never opened";
    // The name now leads to the other bytes, so the equal results below must come from the stream
    // opened earlier.
    EXPECT_EQ(records::testutil::slurp(c.name), c.replaced);
    EXPECT_EQ(late_status, status);
    EXPECT_EQ(late_out, out);
    EXPECT_EQ(late_err, err);
  }
}

}  // namespace
