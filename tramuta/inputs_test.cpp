// SPDX-License-Identifier: LGPL-2.1-or-later
// The files named on the command line that cannot be opened: what each
// subcommand says of a file that may not be read, and of one in a folder
// that may not be searched. The reason comes from the opening itself.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tramuta/test_util.h"

namespace {

using namespace tramuta_test;

class InputsTest : public fixture {};

struct refused_case {
  const char* what = "";
  std::vector<std::string> args = {};
  std::string out = {};
  std::string err = {};
  int status = 0;
};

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
    lay({table_a, table_b, {"chiuso.bra", "A"}, {"chiuso.cod", table_a.bytes}, {"p.bra", "B"}});
    lay({{"nascosta/", ""}, {"nascosta/x.bra", "A"}, {"nascosta/x.cod", table_a.bytes}});
    ASSERT_EQ(chmod("chiuso.bra", 0), 0);
    ASSERT_EQ(chmod("chiuso.cod", 0), 0);
    ASSERT_EQ(chmod("nascosta", 0), 0);
    std::string out, err;
    const int status = run(c.args, out, err);
    ASSERT_EQ(chmod("nascosta", 0700), 0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    EXPECT_FALSE(fs::exists("chiuso-cnv.txt"));
    for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
  }
}

}  // namespace
