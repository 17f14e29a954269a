// SPDX-License-Identifier: LGPL-2.1-or-later
// The conventions of tramuta's command line: values refused in Italian with
// the option and what it takes, help that fits 80 columns without CLI11's
// type names, one meaning per letter, -V and --aiuto everywhere, and an
// unknown option told before a missing one.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tramuta/options.h"
#include "tramuta/run_test_util.h"

namespace testutil = records::testutil;

namespace {

using tramuta_test::run;

// One command line that must be refused. args leaves out the program name.
struct usage_case {
  std::vector<std::string> args;
  std::string err;  // the first line of standard error
};

// The numbers sit at the edges: 0 and 201 are just outside 1 to 200, and 9223372036854775808 is
// one more than a signed 64-bit integer holds, so an overflow must give the same message as any
// other bad value. The "-1" after --lavori must be read as its value and not as an option. "-j x"
// is reported as --lavori, the long name.
const usage_case value_errors[] = {
    {{"analizza", "-d", "a.cod", "-a", "a.cod", "--larghezza", "0", "x"},
     "tramuta analizza: valore non valido: --larghezza 0: vale un numero intero da 1 a 200"},
    {{"analizza", "-d", "a.cod", "-a", "a.cod", "--larghezza", "201", "x"},
     "tramuta analizza: valore non valido: --larghezza 201: vale un numero intero da 1 a 200"},
    {{"indovina", "--righe", "abc", "x"},
     "tramuta indovina: valore non valido: --righe abc: vale un numero intero da 1 a 1000"},
    {{"indovina", "--righe", "99999999999999999999999", "x"},
     "tramuta indovina: valore non valido: --righe 99999999999999999999999: vale un numero "
     "intero da 1 a 1000"},
    {{"indovina", "--righe", "9223372036854775808", "x"},
     "tramuta indovina: valore non valido: --righe 9223372036854775808: vale un numero intero "
     "da 1 a 1000"},
    {{"converti", "-d", "a.cod", "-a", "a.cod", "-j", "x", "x"},
     "tramuta converti: valore non valido: --lavori x: vale un numero intero da 0 a 256"},
    {{"converti", "-d", "a.cod", "-a", "a.cod", "--lavori", "-1", "x"},
     "tramuta converti: valore non valido: --lavori -1: vale un numero intero da 0 a 256"},
    {{"converti", "-d", "a.cod", "-a", "a.cod", "--se-manca", "boh", "x"},
     "tramuta converti: valore non valido: --se-manca boh: vale zero, togli-78, spazio o errore"},
    // An unknown option is told even when a needed one is missing.
    {{"converti", "-d", "a.cod", "--boh", "x"}, "tramuta converti: opzione sconosciuta: --boh"},
    {{"esporta", "--boh"}, "tramuta esporta: opzione sconosciuta: --boh"},
    {{"converti", "-a", "a.cod", "x"}, "tramuta converti: manca l'opzione --da"},
    {{"esporta", "-f", "dis"}, "tramuta esporta: manca l'argomento TABELLA.cod"},
};

TEST(Conventions, EveryValueErrorNamesTheOptionAndWhatItTakes) {
  for (const usage_case& c : value_errors) {
    SCOPED_TRACE(c.args[0] + " " + c.err);
    tramuta_test::outcome r = run(c.args);
    EXPECT_EQ(r.status, 2);
    // Compares the first line only; without a newline, find gives npos and substr keeps the whole
    // text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    EXPECT_EQ(r.out, "");
  }
}

// The accepting side of the limits: 200 and 1000 are the largest values allowed, while 201 is
// refused above. The only line of x.bra has one character, hence the count of 0 lines longer than
// 200.
TEST(Conventions, TheLargestPaperIsTaken) {
  testutil::scratch_dir dir;
  testutil::lay("a.cod", "1 a\n65 1\n");
  testutil::lay("x.bra", "A\n");
  tramuta_test::outcome r = run(
      {"analizza", "-d", "a.cod", "-a", "a.cod", "--larghezza", "200", "--righe", "1000", "x.bra"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("righe più lunghe di 200: 0"), std::string::npos) << r.out;
}

// The empty string stands for tramuta itself. The list is written by hand, so a new subcommand
// escapes the tests below until it is added here.
const char* const subcommands[] = {"",         "converti", "verifica", "analizza", "mostra",
                                   "indovina", "importa",  "esporta",  "tabelle"};

// An empty sub passes --help alone, since an empty argument would not mean the same as none. A
// wrong status is recorded without stopping, and the text is returned anyway.
std::string help_of(const std::string& sub) {
  std::vector<std::string> args;
  if (!sub.empty()) args.push_back(sub);
  args.push_back("--help");
  tramuta_test::outcome r = run(args);
  EXPECT_EQ(r.status, 0);
  return r.out;
}

TEST(Conventions, EveryHelpLineFitsEightyColumnsWithoutTypeNames) {
  for (const char* sub : subcommands) {
    SCOPED_TRACE(sub);
    std::istringstream in(help_of(sub));
    for (std::string line; std::getline(in, line);) {
      // The size in bytes would not do here: in UTF-8 "è" is one column but two bytes.
      EXPECT_LE(tramuta::columns(line), 80u) << line;
      EXPECT_EQ(line.find(":POSITIVE"), std::string::npos) << line;
      EXPECT_EQ(line.find("=zero"), std::string::npos) << line;
      EXPECT_EQ(line.find("UINT"), std::string::npos) << line;
      EXPECT_EQ(line.find("TEXT"), std::string::npos) << line;
    }
  }
}

TEST(Conventions, OneMeaningPerLetterAcrossSubcommands) {
  std::map<char, std::string> meaning;  // letter -> long name
  // Matches the start of an option line such as "  -d,--da" and captures "d" and "--da". Options
  // without a letter do not match and are skipped below.
  const std::regex option(R"(^ +-([A-Za-z]),(--[a-z-]+))");
  for (const char* sub : subcommands) {
    std::istringstream in(help_of(sub));
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, option)) continue;
      char letter = m[1].str()[0];
      // emplace leaves an existing entry alone, so the first help that uses a letter fixes its
      // long name and later ones are compared with that. For a new letter the comparison holds
      // trivially.
      auto [it, fresh] = meaning.emplace(letter, m[2].str());
      EXPECT_EQ(it->second, m[2].str()) << "-" << letter << " in " << sub;
    }
  }
  // The letters of the common options are there.
  for (char c : {'h', 'V', 'q', 'v', 'd', 'a', 'o', 't', 's'}) EXPECT_EQ(meaning.count(c), 1u) << c;
}

TEST(Conventions, VersionAndAiutoAfterEverySubcommand) {
  for (const char* sub : subcommands) {
    // The bare command is checked after the loop, without an empty argument in front.
    if (*sub == '\0') continue;
    SCOPED_TRACE(sub);
    tramuta_test::outcome v = run({sub, "-V"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, tramuta_test::run({"--version"}).out);
    // With 0 as the position, rfind tries only the start of the text, so this asks whether the
    // output begins with the version line.
    EXPECT_EQ(v.out.rfind(std::string("tramuta ") + tramuta::version + "\n", 0), 0u) << v.out;
    tramuta_test::outcome h = run({sub, "--aiuto"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help_of(sub));
  }
  tramuta_test::outcome h = run({"--aiuto"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, help_of(""));
}

TEST(Conventions, FitWidthKeepsShortTextAndWrapsLongLines) {
  EXPECT_EQ(tramuta::fit_width("breve\n"), "breve\n");
  std::string wide = "  -x,--ics N    " + std::string(30, 'a') + " " + std::string(30, 'b') + " " +
                     std::string(30, 'c') + "\n";
  // The text before the a's is 16 columns wide, so the first line reaches 46; a space and the 30
  // b's would make 77, over the limit of 60. Continuation lines are indented by 16 to stay under
  // the description.
  EXPECT_EQ(tramuta::fit_width(wide, 60), "  -x,--ics N    " + std::string(30, 'a') + "\n" +
                                              std::string(16, ' ') + std::string(30, 'b') + "\n" +
                                              std::string(16, ' ') + std::string(30, 'c') + "\n");
  // A command line breaks with a backslash, so that it still works when pasted into a shell. Up to
  // "-a" it takes 32 columns, 34 with the space and the backslash; "italiano.cod" would bring it
  // to 45, over 40.
  EXPECT_EQ(tramuta::fit_width("  tramuta converti -d brf.cod -a italiano.cod x.brf\n", 40),
            "  tramuta converti -d brf.cod -a \\\n    italiano.cod x.brf\n");
}

}  // namespace
