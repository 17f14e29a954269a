// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta's lines as one encoding: a table's title in
// Latin-1 and a file name that is not UTF-8 shown in UTF-8, from the built
// program.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace fs = std::filesystem;

namespace {

using namespace tramuta_rows;

// "Caffè" in Latin-1 (the byte 0xE8), and what its line shows in UTF-8.
const std::string latin1_table = "1 'Caff\xE8'\n65 1\n";

const std::vector<e2e::row> shown_text_rows = {
    {
        .name = "verifica_shows_a_latin1_title_in_utf8",
        .files = {{"t.cod", latin1_table}},
        .out = "t.cod: intestazione: numero 1, titolo \"Caff\xC3\xA8\"\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: in regola\n",
        .args = {"verifica", "t.cod"},
    },
    {
        .name = "verifica_keeps_a_utf8_title",
        .files = {{"t.cod", "1 'Caff\xC3\xA8'\n65 1\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"Caff\xC3\xA8\"\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: in regola\n",
        .args = {"verifica", "t.cod"},
    },
    {
        // On POSIX a name is bytes: the Latin-1 byte of the name becomes
        // U+FFFD in the lines, and the files keep their names.
        .name = "converti_shows_a_name_that_is_not_utf8_with_the_replacement_character",
        .files = {a_cod, b_cod, {"caff\xE8.brf", "AB"}},
        .out = "caff\xEF\xBF\xBD.brf -> caff\xEF\xBF\xBD-cnv.txt: " + e2e::any_line,
        .err = "tramuta converti: manc\xEF\xBF\xBD.brf: file non trovato\n",
        .files_after = {e2e::exact("caff\xE8-cnv.txt", "!\"")},
        .status = 1,
        .posix_only = true,
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "caff\xE8.brf", "manc\xE0.brf"},
    },
    {
        // Every line of a report that names the file: the header, a
        // finding and the summary.
        .name = "verifica_shows_a_name_that_is_not_utf8_in_each_line",
        .files = {{"t\xE8.cod", "1 t\n65 1\n65 2\n"}},
        .out = "t\xEF\xBF\xBD.cod: intestazione: numero 1, titolo \"t\"\n"
               "t\xEF\xBF\xBD.cod:3: avviso: il byte 65 \xC3\xA8 gi\xC3\xA0 alla riga 2: vale "
               "l'ultima (punti 2 invece di 1)\n"
               "t\xEF\xBF\xBD.cod: 1 byte con il loro codice dei punti\n"
               "t\xEF\xBF\xBD.cod: 1 avviso\n",
        .posix_only = true,
        .args = {"verifica", "t\xE8.cod"},
    },
};

using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(ShownText, RowTest, testing::ValuesIn(shown_text_rows), e2e::row_name);

// tramuta tabelle lists the tables of the current folder among the installed
// ones: the line of a table with a Latin-1 title is UTF-8.
TEST(ShownText, TabelleShowsALatin1TitleInUtf8) {
  e2e::folder dir;
  ASSERT_FALSE(dir.path().empty());
  std::ofstream(dir.path() / "caffe.cod", std::ios::binary) << latin1_table;
  e2e::outcome o =
      e2e::run_command(dir.path().string(), std::nullopt, e2e::program_command({"tabelle"}), 20);
  ASSERT_TRUE(o.failure.empty()) << o.failure;
  EXPECT_EQ(o.status, 0);
  std::string want = e2e::host_lines("caffe.cod: \"Caff\xC3\xA8\" (.)\n", e2e::windows_host());
  EXPECT_NE(o.out.find(want), std::string::npos) << e2e::shown(o.out);
}

}  // namespace
