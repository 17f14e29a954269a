// SPDX-License-Identifier: LGPL-2.1-or-later
// mostra, analizza and indovina read standard input when given no file, and
// importa - and esporta - read their table from it; nothing spooled stays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tramuta/run_test_util.h"

namespace testutil = records::testutil;

namespace {

namespace fs = std::filesystem;

struct input_case {
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string out_begins;  // standard output begins with it
  // Empty requires standard error to be empty; a text ending in '*' marks a row whose standard
  // error is not compared.
  std::string err = {};
};

// The table a.cod gives byte 65 (A) dot 1 and byte 66 (B) dots 1 and 2, hence U+2801 and U+2803;
// the 3 bytes analizza counts include the line feed.
const input_case input_cases[] = {
    {{"mostra", "-t", "a.cod", "--senza-legenda"}, "AB\n", 0, "\u2801\u2803\n"},
    {{"analizza", "-d", "a.cod", "-a", "a.cod"}, "AB\n", 0, "file: - (3 byte)\n"},
    {{"indovina", "a.cod"}, "AB\n", 0, "a.cod: punteggio"},
    {{"esporta", "-f", "dis", "-"},
     "1 'prova'\n65 1\n66 12\n",
     0,
     "# liblouis: prova\n",
     "tramuta esporta: avviso: *"},
    {{"importa", "-q", "-"}, "display A 1\ndisplay B 12\n", 0, "1 'standard input'\r\n65 1\r\n"},
};

TEST(StandardInput, ReadWhenNoFileIsGivenAndNothingIsLeft) {
  for (const input_case& c : input_cases) {
    SCOPED_TRACE(c.args[0]);
    testutil::scratch_dir dir;
    fs::create_directory("tmp");
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer getenv returned; afterwards old is
    // only tested for null, to tell an unset variable from an empty one.
    std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
    testutil::lay("a.cod", "1 'alfa'\n65 1\n66 12\n");
    tramuta_test::outcome r = tramuta_test::run(c.args, c.input);
    if (old != nullptr)
      setenv("TMPDIR", saved.c_str(), 1);
    else
      unsetenv("TMPDIR");
    EXPECT_EQ(r.status, c.status) << r.err;
    // Output shorter than out_begins is compared whole, and so fails.
    EXPECT_EQ(r.out.substr(0, c.out_begins.size()), c.out_begins) << r.out;
    if (c.err.empty() || c.err.back() != '*') {
      EXPECT_EQ(r.err, c.err);
    }
    // TMPDIR pointed here during the run, so a spooled file left behind would show.
    EXPECT_TRUE(fs::is_empty("tmp"));
  }
}

}  // namespace
