// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta importa and verifica together: verifica finds nothing but notes in
// a table made by the import (cells shared by several bytes, as real tables
// have them), even under --severo.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "tramuta/run_test_util.h"
#include "tramuta/tramuta.h"

namespace testutil = records::testutil;

namespace {

using tramuta_test::run;

// The lines of verifica's report that are findings other than notes.
std::string wrong_lines(const std::string& report) {
  // The words are searched with their colons, as a finding prints them, so a title or path that
  // merely contains "errore" or "avviso" is not picked up.
  std::istringstream in(report);
  std::string r;
  for (std::string line; std::getline(in, line);)
    if (line.find(": errore: ") != std::string::npos ||
        line.find(": avviso: ") != std::string::npos)
      r += line + "\n";
  return r;
}

TEST(TramutaImportaTest, ImportedTablesPassVerifica) {
  testutil::scratch_dir dir;
  const std::string brltty = TRAMUTEX_BRLTTY_TABLES;
  const std::string louis = TRAMUTEX_LOUIS_TABLES;
  const std::vector<std::vector<std::string>> imports = {
      {brltty + "/it.ttb"},
      {brltty + "/fr.ttb"},
      {brltty + "/de.ttb"},
      {brltty + "/brf.ttb"},
      {brltty + "/pl.ttb", "--codifica", "ISO-8859-2"},
      {brltty + "/ru.ttb", "--codifica", "cp1252", "--titolo",
       "un titolo molto lungo, di più di 32 caratteri"},
      {louis + "/en-us-brf.dis"},
      {louis + "/de-de-comp8.ctb", "--codifica", "cp850"},
      {louis + "/da-dk-octobraille.dis", "--codifica", "cp1252"},
  };
  // Taken by value because the loop adds the command and the output to its own copy.
  for (std::vector<std::string> args : imports) {
    // Must come before the insert below: until then front() is the table's path, afterwards it
    // would be "importa".
    SCOPED_TRACE(args.front());
    args.insert(args.begin(), "importa");
    args.insert(args.end(), {"-o", "t.cod"});
    std::string out, err;
    // ASSERT, not EXPECT: the imports share the name t.cod, so after a failed one verifica could
    // be judging the table of the import before.
    ASSERT_EQ(run(args, out, err), 0) << err;
    EXPECT_EQ(out, "");
    ASSERT_EQ(run({"verifica", "--severo", "t.cod"}, out, err), 0) << out << err;
    EXPECT_EQ(wrong_lines(out), "");
    EXPECT_EQ(err, "");
    // The number is the 1 that importa puts at the head of the tables it writes.
    EXPECT_NE(out.find("t.cod: intestazione: numero 1"), std::string::npos) << out;
    EXPECT_NE(out.find("t.cod: in regola"), std::string::npos) << out;
  }
}

TEST(TramutaImportaTest, ShippedTablesPassVerifica) {
  std::vector<std::string> args = {"verifica", "--severo"};
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(TRAMUTEX_SOURCE_DIR) + "/data/tables"))
    if (e.path().extension() == ".cod") args.push_back(e.path().string());
  // Two of the arguments are the command and its option, so 17 means at least 15 tables; a wrong
  // or empty folder fails here instead of passing with nothing checked.
  ASSERT_GE(args.size(), 17u);
  std::string out, err;
  EXPECT_EQ(run(args, out, err), 0) << out << err;
  EXPECT_EQ(wrong_lines(out), "");
}

}  // namespace
