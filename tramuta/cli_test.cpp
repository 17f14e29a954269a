// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta's command line in process: the version, the usage errors, the
// help of every subcommand, and streams that cannot be written.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tramuta/test_util.h"

namespace testutil = records::testutil;

namespace {

using namespace tramuta_test;
using testutil::slurp;

// Adds nothing to fixture; it gives the tests below their suite name, and googletest builds a new
// object of it for every test.
class CliTest : public fixture {};

// The version and the licence.
const std::string version_text =
    "tramuta 1.0\n"
    "Licenza LGPL-2.1-or-later: GNU Lesser General Public License, versione 2.1\n"
    "o successiva, <https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html>.\n"
    "È software libero: lo si può cambiare e ridistribuire. Non c'è alcuna\n"
    "garanzia, nei limiti permessi dalla legge.\n";

// The rows share version_text, so a spelling that printed anything else would fail. No row sets
// .err. The designators must keep the order in which cli_case declares its members, and a member
// left out takes its default.
const cli_case version_cases[] = {
    {
        .what = "version",
        .args = {"--version"},
        .out = version_text,
        .status = 0,
    },
    {
        .what = "version, short",
        .args = {"-V"},
        .out = version_text,
        .status = 0,
    },
    {
        .what = "version, in Italian",
        .args = {"--versione"},
        .out = version_text,
        .status = 0,
    },
};

// The version, under each of its names.
TEST_F(CliTest, TellsTheVersion) { run_cases(version_cases); }

// The prefix and the help hint show how far the parsing got: "tramuta:" with "tramuta --help"
// while no subcommand is recognized, "tramuta mostra:" with "tramuta mostra --help" after that. A
// short option is told under its long name, so "-d" without a value is reported as --da. The * in
// the row for "tre" is a pattern for text that is not checked here. Rows leave .out unset, since
// usage errors belong on standard error.
const cli_case usage_cases[] = {
    {
        .what = "no subcommand",
        .args = {},
        .err = "tramuta: manca il sottocomando (converti, impagina, verifica, analizza, mostra, "
               "indovina, "
               "importa, esporta o tabelle)\n"
               "per l'aiuto: tramuta --help\n",
        .status = 2,
    },
    {
        .what = "an unknown subcommand",
        .args = {"cambia"},
        .err = "tramuta: sottocomando sconosciuto: cambia\nper l'aiuto: tramuta --help\n",
        .status = 2,
    },
    {
        .what = "an option without its value",
        .args = {"mostra", "--tabella"},
        .err = "tramuta mostra: --tabella: manca il valore\nper l'aiuto: tramuta mostra --help\n",
        .status = 2,
    },
    {
        .what = "an option that is not there",
        .args = {"verifica", "--lento", "t.cod"},
        .err = "tramuta verifica: opzione sconosciuta: --lento\nper l'aiuto: tramuta verifica "
               "--help\n",
        .status = 2,
    },
    {
        .what = "an option of no subcommand",
        .args = {"-x"},
        .err = "tramuta: opzione sconosciuta: -x\nper l'aiuto: tramuta --help\n",
        .status = 2,
    },
    {
        .what = "arguments that no option takes",
        .args = {"aiuto", "converti", "verifica"},
        .err =
            "tramuta aiuto: argomenti non previsti: verifica\nper l'aiuto: tramuta aiuto --help\n",
        .status = 2,
    },
    {
        .what = "a short option without its value",
        .args = {"converti", "-d"},
        .err = "tramuta converti: --da: manca il valore\nper l'aiuto: tramuta converti --help\n",
        .status = 2,
    },
    {
        .what = "an option given twice",
        .args = {"converti", "--da", "a.cod", "--da", "b.cod", "-a", "c.cod", "x"},
        .err = "tramuta converti: --da: opzione data più di una volta\n"
               "per l'aiuto: tramuta converti --help\n",
        .status = 2,
    },
    {
        .what = "a value that is not a number",
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "-j", "tre", "x"},
        .err = "tramuta converti: valore non valido: *\nper l'aiuto: tramuta converti --help\n",
        .status = 2,
    },
    {
        .what = "--silenzioso and --dettagli together",
        .args = {"verifica", "-q", "-v", "t.cod"},
        .err = "tramuta verifica: --silenzioso e --dettagli non vanno insieme\n"
               "per l'aiuto: tramuta verifica --help\n",
        .status = 2,
    },
};

// A command line that names no run, or not a whole one.
TEST_F(CliTest, UsageErrorsEndWithStatusTwo) { run_cases(usage_cases); }

// Only the description and the usage line are fixed; the closing * takes the rest of the help, so
// options can be added without touching these rows. A wrong name after aiuto is the exception: it
// is an error on standard error with status 2, and it lists the subcommands where other usage
// errors point to --help.
const cli_case help_cases[] = {
    {
        .what = "help of converti",
        .args = {"converti", "--help"},
        .out = "converte file da una tabella dei codici a un'altra\n"
               "Uso: tramuta converti [OPZIONI] [FILE...]\n*",
        .status = 0,
    },
    {
        .what = "help of verifica",
        .args = {"verifica", "-h"},
        .out = "controlla tabelle dei codici senza convertire\n"
               "Uso: tramuta verifica [OPZIONI] [TABELLA.cod...]\n*",
        .status = 0,
    },
    {
        .what = "help of analizza",
        .args = {"analizza", "--help"},
        .out = "dice quali byte una conversione cambia o perde\n"
               "Uso: tramuta analizza [OPZIONI] [FILE...]\n*",
        .status = 0,
    },
    {
        .what = "help of mostra",
        .args = {"mostra", "--help"},
        .out = "mostra le celle dei file in Braille Unicode\nUso: tramuta mostra [OPZIONI] "
               "[FILE...]\n*",
        .status = 0,
    },
    {
        .what = "aiuto alone is the help of tramuta",
        .args = {"aiuto"},
        .out = "tramuta: converte, verifica e mostra file Braille e tabelle dei codici\n"
               "Uso: tramuta [OPZIONI] SOTTOCOMANDO\n*",
        .status = 0,
    },
    {
        .what = "help, in English, of a subcommand",
        .args = {"help", "verifica"},
        .out = "controlla tabelle dei codici senza convertire\n"
               "Uso: tramuta verifica [OPZIONI] [TABELLA.cod...]\n*",
        .status = 0,
    },
    {
        .what = "aiuto of a subcommand that does not exist",
        .args = {"aiuto", "cambia"},
        .err = "tramuta aiuto: sottocomando sconosciuto: cambia\n"
               "i sottocomandi: converti, impagina, verifica, analizza, mostra, indovina, importa, "
               "esporta o "
               "tabelle\n",
        .status = 2,
    },
};

// The help of tramuta and of each subcommand, under each of its names.
TEST_F(CliTest, HelpOfEachSubcommand) { run_cases(help_cases); }

// A stream that takes nothing, as a full disk or a closed pipe.
class refusing_buf : public std::streambuf {
 protected:
  // The buffer never sets up a put area, so each single character written ends here, and the eof
  // returned marks the stream as failed. sync() is not overridden and succeeds, so a flush alone
  // on a stream still good reveals nothing: a write has to be tried first.
  int_type overflow(int_type) override { return traits_type::eof(); }
  // Taking 0 characters of a longer request is a short write, which puts the ostream in a failed
  // state; later insertions then do nothing.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Calls tramuta::run directly because it needs streams of its own. In each row one of the two
// output streams refuses everything and the other is kept in memory. Output that is lost must end
// with status 1, even when the work itself went well.
TEST_F(CliTest, AStreamThatCannotBeWrittenEndsWithStatusOne) {
  // The C in x.bra is the byte that the conversion cannot match, and it causes the warning that
  // two of the rows rely on. Without it, the row with the broken standard error would have nothing
  // to write there and so nothing to fail.
  lay({table_a, table_b, {"x.bra", "AC"}, {"t.cod", "1 t\n65 1\n"}});
  struct row {
    const char* what;
    std::vector<std::string> args;
    bool out_fails;
    int status;
    // Compared only when out_fails is true. The "" of the row with the broken standard error is
    // therefore not checked, and "*" accepts whatever was written.
    std::string err;  // what reaches the standard error that works
  };
  const row rows[] = {
      {"converti, standard output", ab({"x.bra"}), true, 1,
       unmatched_c("x.bra", "1 byte diventa 0") +
           "tramuta converti: impossibile scrivere lo standard output\n"},
      {"converti to standard output", ab({"x.bra", "-o", "-"}), true, 1, "*"},
      {"verifica, standard output",
       {"verifica", "t.cod"},
       true,
       1,
       "tramuta verifica: impossibile scrivere lo standard output\n"},
      {"converti, standard error with a warning", ab({"x.bra"}), false, 1, ""},
      {"help", {"--help"}, true, 1, "*"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The pointers borrow from the strings in r.args, which outlive the call because r refers to
    // an element of rows. The program name goes first, as in a real argv.
    std::vector<const char*> argv{"tramuta"};
    for (const std::string& a : r.args) argv.push_back(a.c_str());
    std::istringstream in;
    refusing_buf refuse;
    std::ostream broken(&refuse);
    std::ostringstream good;
    std::ostream& out = r.out_fails ? broken : good;
    // The roles are the reverse of those of out, so good holds the diagnostics when standard
    // output is broken, and the results when standard error is.
    std::ostream& err = r.out_fails ? static_cast<std::ostream&>(good) : broken;
    EXPECT_EQ(tramuta::run(static_cast<int>(argv.size()), argv.data(), in, out, err, false),
              r.status);
    if (r.out_fails) {
      EXPECT_TRUE(lines_match(r.err, good.str())) << good.str();
    }
  }
}

// The subcommands that the help of tramuta lists, aiuto left out.
std::vector<std::string> listed_subcommands(const std::string& help) {
  std::vector<std::string> v;
  std::size_t at = help.find("\nSottocomandi:\n");
  // Without the heading the list is empty, and the caller's check for the four known names then
  // fails and prints the help.
  if (at == std::string::npos) return v;
  // 15 is the length of the marker: two newlines and the 13 characters of "Sottocomandi:". A
  // change of the heading has to change this number too.
  std::istringstream lines(help.substr(at + 15));
  // The list ends at the first empty line or at the end of the text.
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::string name;
    std::istringstream(line) >> name;
    // A line that begins "aiuto, help" gives the word "aiuto,". The comma must go before the
    // comparison below, or aiuto would stay in the list. The test for an empty name protects
    // back().
    if (!name.empty() && name.back() == ',') name.pop_back();
    if (name != "aiuto") v.push_back(name);
  }
  return v;
}

// The subcommands come from the main help itself, so one that is added there is checked here
// without a change to this test.
TEST_F(CliTest, EveryHelpEndsWithExamplesAndExitStatuses) {
  std::string main_help, unused;
  ASSERT_EQ(run({"--help"}, main_help, unused), 0);
  std::vector<std::string> subs = listed_subcommands(main_help);
  // Keeps the loop below from passing on an empty or badly parsed list.
  for (const char* mine : {"converti", "verifica", "analizza", "mostra"})
    EXPECT_NE(std::find(subs.begin(), subs.end(), mine), subs.end()) << main_help;
  // The empty name stands for tramuta without a subcommand; the loop then passes --help alone.
  subs.insert(subs.begin(), "");
  for (const std::string& name : subs) {
    const char* sub = name.c_str();
    SCOPED_TRACE(sub);
    std::string out, err;
    std::vector<std::string> args;
    if (*sub != '\0') args.push_back(sub);
    args.push_back("--help");
    ASSERT_EQ(run(args, out, err), 0);
    std::size_t examples = out.find("\nEsempi:\n  tramuta ");
    // The last match is taken, so an earlier mention cannot stand in for the closing paragraph.
    // The check further down wants the first empty line after it to be the last two characters: in
    // a help of 500 characters, at position 498.
    std::size_t statuses = out.rfind("\nStato di uscita: 0 ");
    ASSERT_NE(examples, std::string::npos) << out;
    ASSERT_NE(statuses, std::string::npos) << out;
    EXPECT_LT(examples, statuses) << out;
    // Nothing but the exit statuses after them: one paragraph to the end.
    EXPECT_EQ(out.find("\n\n", statuses + 1), out.size() - 2) << out;
    // For the main help the search for the examples has already found "tramuta ".
    if (*sub != 0) {
      EXPECT_NE(out.find(std::string("tramuta ") + sub), std::string::npos);
    }
  }
}

}  // namespace
