// SPDX-License-Identifier: LGPL-2.1-or-later
// Tables found by name where they are installed (table_names.h, tramuta
// tabelle), and the import and export of public tables refusing what would
// lose a table: an output that is the input, an empty --codifica, a code
// page whose bytes do not come back to themselves.
#include "tramuta/table_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "records/platform.h"
#include "records/test_util.h"
#include "tramuta/run_test_util.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;
namespace testutil = records::testutil;

namespace {

namespace fs = std::filesystem;

using tramuta_test::run;

std::string contents(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Sets an environment variable for the life of the object, then puts back
// what was there.
class env_var {
 public:
  env_var(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value.c_str());
  }
  ~env_var() { set(old_ ? old_->c_str() : nullptr); }
  env_var(const env_var&) = delete;
  env_var& operator=(const env_var&) = delete;

 private:
  void set(const char* v) {
#ifdef _WIN32
    _putenv_s(name_, v ? v : "");
#else
    if (v)
      setenv(name_, v, 1);
    else
      unsetenv(name_);
#endif
  }
  const char* name_;
  std::optional<std::string> old_;
};

std::string folders(const testutil::scratch_dir& dir, const std::vector<std::string>& names) {
  std::string r;
  for (const std::string& n : names) {
    if (!r.empty()) r += platform::folder_list_separator();
    r += dir.file(n);
  }
  return r;
}

void make_folders(const testutil::scratch_dir& dir, const std::vector<std::string>& names) {
  for (const std::string& n : names) fs::create_directories(dir.path() / n);
}

// A bare name: the current folder first, then the folders of the variable
// in order; a name with a folder is never looked for elsewhere.
TEST(TableNamesTest, BareNameIsLookedForInTheFoldersOfTheVariable) {
  testutil::scratch_dir dir;
  make_folders(dir, {"uno", "due"});
  dir.put("uno/b.cod", "1 'B uno'\r\n65 1\r\n66 12\r\n");
  dir.put("due/b.cod", "1 'B due'\r\n65 12\r\n66 1\r\n");
  dir.put("due/a.cod", "1 'A due'\r\n67 1\r\n68 12\r\n");
  dir.put("x.brf", "AB\n");
  env_var v("TRAMUTEX_TABELLE", folders(dir, {"nessuna", "uno", "due"}));
  std::string out, err;
  ASSERT_EQ(run({"converti", "-d", "b.cod", "-a", "a.cod", "-o", "-", "x.brf"}, out, err), 0)
      << err;
  EXPECT_EQ(out, "CD\n");
  dir.put("b.cod", "1 'B qui'\r\n65 12\r\n66 12\r\n");
  ASSERT_EQ(run({"converti", "-d", "b.cod", "-a", "a.cod", "-o", "-", "x.brf"}, out, err), 0)
      << err;
  EXPECT_EQ(out, "DD\n");
  EXPECT_EQ(run({"converti", "-d", "b.cod", "-a", "sub/a.cod", "-o", "-", "x.brf"}, out, err), 2);
  EXPECT_EQ(err, "tramuta converti: sub/a.cod: file non trovato\n");
  EXPECT_EQ(run({"mostra", "-t", "a.cod", "x.brf"}, out, err), 0) << err;
}

TEST(TableNamesTest, TabelleListsTitlesAndFoldersInOrder) {
  testutil::scratch_dir dir;
  make_folders(dir, {"uno", "due"});
  dir.put("qui.cod", "1 'Tabella qui'\r\n65 1\r\n");
  dir.put("uno/b.cod", "1 'B uno'\r\n65 1\r\n");
  dir.put("uno/senza.cod", "1\r\n65 1\r\n");
  dir.put("uno/nota.txt", "non una tabella");
  dir.put("due/B.COD", "1 'B due \xe8'\r\n65 1\r\n");
  env_var v("TRAMUTEX_TABELLE", folders(dir, {"uno", "due"}));
  std::string out, err;
  ASSERT_EQ(run({"tabelle"}, out, err), 0) << err;
  std::string uno = dir.file("uno"), due = dir.file("due");
  std::string want =
      "qui.cod: \"Tabella qui\" (.)\n"
      "b.cod: \"B uno\" (" +
      uno +
      ")\n"
      "senza.cod: (senza titolo) (" +
      uno +
      ")\n"
      "B.COD: \"B due \xc3\xa8\" (" +
      due + ", coperta)\n";
  // The installed folder may hold tables of its own: they come last.
  EXPECT_EQ(out.substr(0, want.size()), want);
  EXPECT_EQ(err, "");
}

TEST(TableNamesTest, TabelleWithoutTablesSaysWhereItLooked) {
  testutil::scratch_dir dir;
  env_var v("TRAMUTEX_TABELLE", folders(dir, {"vuota"}));
  std::string out, err;
  int rc = run({"tabelle"}, out, err);
  if (!out.empty()) GTEST_SKIP() << "the installed folder holds tables: " << out;
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(err.rfind("tramuta tabelle: nessuna tabella dei codici trovata in: ., " +
                          dir.file("vuota") + ", ",
                      0),
            0u)
      << err;
}

// liblouis tables by name in LOUIS_TABLEPATH (commas between its folders),
// then where liblouis is installed; BRLTTY's in BRLTTY_TABLES_DIRECTORY's
// Text folder.
TEST(TableNamesTest, ImportaFindsPublicTablesByName) {
  testutil::scratch_dir dir;
  make_folders(dir, {"louis", "brltty/Text"});
  dir.put("louis/mia.dis", "# liblouis: Mia\ndisplay a 1\n");
  dir.put("brltty/Text/mia.ttb", "# BRLTTY Text Table - Mia\nchar a 14\n");
  env_var l("LOUIS_TABLEPATH", dir.file("nessuna") + "," + dir.file("louis"));
  env_var b("BRLTTY_TABLES_DIRECTORY", dir.file("brltty"));
  std::string out, err;
  ASSERT_EQ(run({"importa", "-q", "mia.dis"}, out, err), 0) << err;
  EXPECT_EQ(contents("mia.cod"), "1 'Mia'\r\n97 1\r\n");
  ASSERT_EQ(run({"importa", "-q", "-o", "b.cod", "mia.ttb"}, out, err), 0) << err;
  EXPECT_EQ(contents("b.cod"), "1 'Mia'\r\n97 14\r\n");
  if (!fs::exists(std::string(TRAMUTEX_LOUIS_TABLES) + "/en-us-brf.dis")) return;
  ASSERT_EQ(run({"importa", "-q", "en-us-brf.dis"}, out, err), 0) << err;
  EXPECT_TRUE(fs::exists("en-us-brf.cod"));
}

// An output that names the input is refused, and the input is left as it
// was, as converti refuses it.
TEST(TableExchangeTest, OutputThatIsTheInputIsRefused) {
  testutil::scratch_dir dir;
  const std::string cod = "1 'Prova'\r\n97 1\r\n";
  const std::string dis = "display a 1\n";
  dir.put("p.cod", cod);
  dir.put("p.dis", dis);
  std::string out, err;
  EXPECT_EQ(run({"esporta", "-f", "dis", "-o", "./P.cod", "p.cod"}, out, err), 2);
  EXPECT_EQ(err, "tramuta esporta: p.cod: il file di uscita è il file stesso\n");
  EXPECT_EQ(run({"importa", "-o", "p.dis", "p.dis"}, out, err), 2);
  EXPECT_EQ(err, "tramuta importa: p.dis: il file di uscita è il file stesso\n");
  EXPECT_EQ(run({"importa", "-o", "p.cod", "p.dis", "p.cod"}, out, err), 2);
  EXPECT_EQ(contents("p.cod"), cod);
  EXPECT_EQ(contents("p.dis"), dis);
}

TEST(TableExchangeTest, EmptyCodePageIsRefused) {
  testutil::scratch_dir dir;
  dir.put("p.cod", "1 'Prova'\r\n97 1\r\n");
  dir.put("p.dis", "display a 1\n");
  std::string out, err;
  EXPECT_EQ(run({"esporta", "-f", "ttb", "--codifica", "", "p.cod"}, out, err), 2);
  EXPECT_EQ(err, "tramuta esporta: --codifica vuota: ci vuole il nome di una codifica a 8 bit\n");
  EXPECT_EQ(run({"importa", "--codifica", "", "p.dis"}, out, err), 2);
  EXPECT_EQ(err, "tramuta importa: --codifica vuota: ci vuole il nome di una codifica a 8 bit\n");
  EXPECT_FALSE(fs::exists("p.ttb"));
}

// ARMSCII-8 gives U+0028 to bytes 40 and 165; EBCDIC (IBM037) puts the space
// on byte 64. Such bytes are left out, each with its warning, and what is
// written reads back to the same map.
TEST(TableExchangeTest, BytesThatDoNotComeBackAreLeftOutWithAWarning) {
  testutil::scratch_dir dir;
  dir.put("a.cod", "1 'Prova'\r\n40 2356\r\n97 1\r\n165 12\r\n");
  std::string out, err;
  ASSERT_EQ(run({"esporta", "-q", "-f", "dis", "--codifica", "ARMSCII-8", "a.cod"}, out, err), 0);
  EXPECT_EQ(err, "");
  ASSERT_EQ(run({"esporta", "-f", "dis", "--codifica", "ARMSCII-8", "a.cod"}, out, err), 0);
  EXPECT_EQ(err,
            "tramuta esporta: a.cod: avviso: byte 165 (punti 12) lasciato fuori: nella codifica "
            "ARMSCII-8 il suo carattere U+0028 si scrive col byte 40\n"
            "tramuta esporta: a.cod -> a.dis: 2 byte\n");
  ASSERT_EQ(run({"importa", "-q", "--codifica", "ARMSCII-8", "-o", "back.cod", "a.dis"}, out, err),
            0)
      << err;
  EXPECT_EQ(contents("back.cod"), "1 'Prova'\r\n40 2356\r\n97 1\r\n");

  dir.put("e.cod", "1 'Prova'\r\n64 3\r\n129 1\r\n");
  ASSERT_EQ(run({"esporta", "-f", "ttb", "--codifica", "IBM037", "e.cod"}, out, err), 0);
  EXPECT_EQ(err,
            "tramuta esporta: e.cod: avviso: byte 64 (punti 3) lasciato fuori: nella codifica "
            "IBM037 è lo spazio, che la tabella scritta lascia senza punti\n"
            "tramuta esporta: e.cod -> e.ttb: 1 byte\n");
  ASSERT_EQ(run({"importa", "-q", "--codifica", "IBM037", "-o", "eb.cod", "e.ttb"}, out, err), 0)
      << err;
  EXPECT_EQ(contents("eb.cod"), "1 'Prova'\r\n129 1\r\n");
}

// A hyphenation dictionary: one line says what it is, and nothing is written.
TEST(TableExchangeTest, HyphenationDictionaryIsSaidOnce) {
  testutil::scratch_dir dir;
  dir.put("hyph_it_IT.dic", "ISO8859-1\n.a3p2\n.anti1\n.a1n\n.a2n1t\n");
  std::string out, err;
  EXPECT_EQ(run({"importa", "hyph_it_IT.dic"}, out, err), 1);
  EXPECT_EQ(err,
            "hyph_it_IT.dic: errore: è una tabella di sillabazione: non dà una cella a nessun "
            "carattere\n"
            "tramuta importa: hyph_it_IT.dic: 0 byte con una cella in ISO-8859-1\n"
            "tramuta importa: hyph_it_IT.dic: 1 errore: la tabella non viene scritta\n");
  EXPECT_FALSE(fs::exists("hyph_it_IT.cod"));
}

// A BRLTTY variable that doubles on each of 34 lines: an error at the line
// where it passes its bound (and at each line after), status 1, nothing
// written; without the bound the value grows until memory runs out.
TEST(TableExchangeTest, DoublingVariableIsAnErrorAtItsLine) {
  testutil::scratch_dir dir;
  std::string text = "assign x a\n";
  for (int i = 0; i < 34; ++i) text += "assign x \\{x}\\{x}\n";
  dir.put("v.ttb", text);
  std::string out, err;
  EXPECT_EQ(run({"importa", "-q", "v.ttb"}, out, err), 1);
  EXPECT_EQ(err.rfind("v.ttb:14: errore: operando troppo lungo: più di 4096 caratteri\n", 0), 0u)
      << err;
  EXPECT_NE(err.find("v.ttb:35: errore: "), std::string::npos);
  EXPECT_NE(err.find("tramuta importa: v.ttb: 22 errori: la tabella non viene scritta\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists("v.cod"));
}

// 32 files, each but the last including the next one twice: 2^31 reads
// without a bound. The import stops at the bound with one error, in both
// formats.
TEST(TableExchangeTest, IncludesOfTheNextFileTwiceStopAtTheBound) {
  for (const char* ext : {".dis", ".tti"}) {
    SCOPED_TRACE(ext);
    testutil::scratch_dir dir;
    for (int i = 0; i < 31; ++i) {
      std::string next = "t" + std::to_string(i + 1) + ext;
      dir.put("t" + std::to_string(i) + ext, "include " + next + "\ninclude " + next + "\n");
    }
    dir.put(std::string("t31") + ext, std::string(ext) == ".dis" ? "display a 1\n" : "char a 1\n");
    std::string top = std::string(ext) == ".dis" ? "t0.dis" : "t0.ttb";
    if (top != std::string("t0") + ext) fs::copy_file(std::string("t0") + ext, top);
    std::string out, err;
    EXPECT_EQ(run({"importa", "-q", top}, out, err), 1);
    EXPECT_NE(err.find(": errore: troppe inclusioni: una tabella legge al più 1024 file in tutto"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("1 errore: la tabella non viene scritta\n"), std::string::npos) << err;
  }
}

}  // namespace
