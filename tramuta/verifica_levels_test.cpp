// SPDX-License-Identifier: LGPL-2.1-or-later
// What verifica writes at each level: errors and warnings by default, only
// errors with -q, notes too with -v; and a title without quotes, which the
// reader cuts at its first blank, is a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tramuta/run_test_util.h"

namespace testutil = records::testutil;

namespace {

// Line 1: a title without quotes; bytes 65 and 97 share a cell (a note);
// byte 66 is listed twice (a warning).
const char* const table = "6 Braille dell'universita\n65 1\n97 1\n66 2\n66 12\n";

const std::string title_warning =
    "t.cod:1: avviso: titolo senza virgolette: l'elenco ne mostra solo \"Braille\" (per tutto "
    "il titolo: \"Braille dell'universita\")";
const std::string twice_warning = "t.cod:5: avviso: il byte 66 è già alla riga 4";
const std::string note = "t.cod:3: nota: i byte 65 (riga 2), 97 (riga 3) hanno gli stessi punti";

struct level_case {
  std::vector<std::string> args;
  bool warnings, notes;
};

const level_case level_cases[] = {
    {{"verifica", "t.cod"}, true, false},
    {{"verifica", "-q", "t.cod"}, false, false},
    {{"verifica", "-v", "t.cod"}, true, true},
};

TEST(VerificaLevels, NotesOnlyWithDettagliErrorsAlways) {
  for (const level_case& c : level_cases) {
    SCOPED_TRACE(c.args[1]);
    testutil::scratch_dir dir;
    testutil::lay("t.cod", table);
    tramuta_test::outcome r = tramuta_test::run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find(title_warning) != std::string::npos, c.warnings) << r.out;
    EXPECT_EQ(r.out.find(twice_warning) != std::string::npos, c.warnings) << r.out;
    EXPECT_EQ(r.out.find(note) != std::string::npos, c.notes) << r.out;
  }
}

TEST(VerificaLevels, SilenziosoKeepsTheErrors) {
  testutil::scratch_dir dir;
  testutil::lay("t.cod", std::string(table) + "x\n");
  tramuta_test::outcome r = tramuta_test::run({"verifica", "-q", "t.cod"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "t.cod:6: errore: formato irregolare: nessun numero\n");
}

TEST(VerificaLevels, AQuotedOrOneWordTitleIsNoWarning) {
  for (const char* header : {"6 'Braille dell''universita'\n", "6 \"Braille di Roma\"\n",
                             "6 Braille\n", "6\n'Braille di Roma'\n"}) {
    SCOPED_TRACE(header);
    testutil::scratch_dir dir;
    testutil::lay("t.cod", std::string(header) + "65 1\n");
    tramuta_test::outcome r = tramuta_test::run({"verifica", "t.cod"});
    EXPECT_EQ(r.out.find("senza virgolette"), std::string::npos) << r.out;
  }
}

}  // namespace
