// SPDX-License-Identifier: LGPL-2.1-or-later
// The names of converti's outputs: NOME-cnv.txt unless --stessa-estensione
// keeps the source's extension or --nome gives a pattern.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tramuta/run_test_util.h"

namespace testutil = records::testutil;

namespace {

// Runs converti once for each row of a table and checks the status, both output texts and, on
// success, the file written. Each run has its own scratch directory, so no row meets the outputs
// of another. The name of the file to look for is taken from the expected message, which therefore
// has to keep its form "SOURCE -> OUTPUT: ...".
struct name_case {
  std::vector<std::string> options;
  std::string source;
  int status;
  std::string out;
  std::string err = {};
};

// {est} carries its own dot, so {nome}.it{est} turns x.brf into x.it.brf. A pattern that cannot
// serve ends with status 2, a clash with the source file with status 1.
const name_case name_cases[] = {
    {{}, "x.brf", 0, "x.brf -> x-cnv.txt: 1 byte\n"},
    {{"--stessa-estensione"}, "x.brf", 0, "x.brf -> x-cnv.brf: 1 byte\n"},
    {{"--stessa-estensione"}, "senza", 0, "senza -> senza-cnv: 1 byte\n"},
    {{"--nome", "{nome}.it{est}"}, "x.brf", 0, "x.brf -> x.it.brf: 1 byte\n"},
    {{"--nome", "{nome}.bra", "--cartella", "fatti"}, "x.brf", 0, "x.brf -> fatti/x.bra: 1 byte\n"},
    {{"--nome", "{nome}{est}"},
     "x.brf",
     1,
     "",
     "tramuta converti: x.brf: il file di uscita è il file stesso\n"},
    {{"--nome", "tutti.txt"},
     "x.brf",
     2,
     "",
     "tramuta converti: --nome tutti.txt: il nome deve avere {nome}, se no tutti i file avrebbero "
     "lo "
     "stesso\n"},
    {{"--nome", "../{nome}"},
     "x.brf",
     2,
     "",
     "tramuta converti: --nome ../{nome}: il nome non può avere cartelle (per quelle c'è "
     "--cartella)\n"},
};

TEST(OutputNames, KeptExtensionOrPattern) {
  for (const name_case& c : name_cases) {
    SCOPED_TRACE(c.options.empty() ? "" : c.options[0] + " " + c.source);
    testutil::scratch_dir dir;
    std::filesystem::create_directory("fatti");
    testutil::lay("a.cod", "1 a\n65 1\n");
    testutil::lay(c.source, "A");
    // The same table on both sides leaves the byte A as it is, so the content can be checked as
    // "A" whatever the name.
    std::vector<std::string> args{"converti", "-d", "a.cod", "-a", "a.cod"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.source);
    tramuta_test::outcome r = tramuta_test::run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      // Skips the 4 characters of " -> " and stops at the colon: "x.brf -> x-cnv.txt: 1 byte"
      // gives x-cnv.txt.
      std::string written = c.out.substr(c.out.find(" -> ") + 4);
      written = written.substr(0, written.find(':'));
      EXPECT_EQ(testutil::slurp(written), "A");
    }
  }
}

}  // namespace
