// SPDX-License-Identifier: LGPL-2.1-or-later
// The bounds that both public-table readers share: how long an operand (a
// BRLTTY variable's value too) may grow, how many files one table may read
// through its includes and how deep, and the byte-order mark of a BRLTTY
// table; the texts of the findings, a format with its values, and the
// Italian text they make.
#include "tables/public_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/test_util.h"
#include "tables/brltty.h"
#include "tables/louis.h"

namespace testutil = records::testutil;

namespace tables {

namespace {

struct read_outcome {
  public_table::char_table t;
  std::vector<public_table::finding> findings;
  bool opened = false;
};

read_outcome read_path(const std::string& path) {
  read_outcome r;
  auto sink = [&](const public_table::finding& f) { r.findings.push_back(f); };
  bool brltty = path.size() > 4 && (path.ends_with(".ttb") || path.ends_with(".tti"));
  r.opened = brltty ? brltty::read(path, {}, r.t, sink) : louis::read(path, {}, r.t, sink);
  return r;
}

std::string lines_of(const read_outcome& r) {
  std::string s;
  for (const auto& f : r.findings)
    s += public_table::base_name(f.file) + ":" + std::to_string(f.line) + ":" +
         public_table::severity_text(f.level) + " ";
  return s;
}

// A variable that doubles on each line stops at its bound, with an error on
// each line that would pass it, and the reading goes on.
TEST(PublicTableBoundsTest, BrlttyVariableThatDoublesStopsAtItsBound) {
  testutil::scratch_dir dir;
  std::string text = "assign x a\n";
  for (int i = 0; i < 14; ++i) text += "assign x \\{x}\\{x}\n";  // lines 2 to 15
  text += "char b 12\n";
  read_outcome r = read_path(dir.put("t.ttb", text));
  ASSERT_TRUE(r.opened);
  // Line k + 1 makes 2^k characters: 4,096 at line 13, 8,192 at line 14.
  ASSERT_EQ(r.findings.size(), 2u) << lines_of(r);
  EXPECT_EQ(r.findings[0].line, 14);
  EXPECT_EQ(r.findings[1].line, 15);
  EXPECT_NE(public_table::italian_text(r.findings[0].text).find("operando troppo lungo"),
            std::string::npos);
  EXPECT_EQ(r.t.errors, 2);
  EXPECT_EQ(r.t.chars.size(), 1u);  // char b: the line after is read
}

// An operand made of variables is bounded as a value is.
TEST(PublicTableBoundsTest, BrlttyOperandOfVariablesIsBounded) {
  testutil::scratch_dir dir;
  std::string text = "assign x a\n";
  for (int i = 0; i < 12; ++i) text += "assign x \\{x}\\{x}\n";  // 4,096 characters
  text += "include \\{x}\\{x}\n";
  read_outcome r = read_path(dir.put("t.ttb", text));
  ASSERT_EQ(r.findings.size(), 1u) << lines_of(r);
  EXPECT_EQ(r.findings[0].line, 14);
  EXPECT_NE(public_table::italian_text(r.findings[0].text).find("operando troppo lungo"),
            std::string::npos);
}

// Files that each include the next one twice: 2^12 reads without a bound.
// One table reads at most max_files files, and says so once.
TEST(PublicTableBoundsTest, IncludesOfTheSameFileTwiceAreBoundedInAll) {
  for (const char* ext : {".dis", ".tti"}) {
    SCOPED_TRACE(ext);
    testutil::scratch_dir dir;
    const int levels = 12;
    for (int i = 0; i < levels; ++i) {
      std::string next = "t" + std::to_string(i + 1) + ext;
      dir.put("t" + std::to_string(i) + ext, "include " + next + "\ninclude " + next + "\n");
    }
    dir.put("t" + std::to_string(levels) + ext,
            std::string(ext) == ".dis" ? "display a 1\n" : "char a 1\n");
    read_outcome r = read_path(dir.file(std::string("t0") + ext));
    ASSERT_TRUE(r.opened);
    ASSERT_EQ(r.findings.size(), 1u) << lines_of(r);
    EXPECT_NE(public_table::italian_text(r.findings[0].text).find("troppe inclusioni"),
              std::string::npos);
    EXPECT_NE(public_table::italian_text(r.findings[0].text)
                  .find(std::to_string(public_table::max_files)),
              std::string::npos);
    EXPECT_EQ(r.t.errors, 1);
    EXPECT_EQ(r.t.chars.size(), 1u);
  }
}

// A chain of includes: the first 32 tables are read, the 33rd is refused.
TEST(PublicTableBoundsTest, IncludesNestToThirtyTwoTables) {
  for (const char* ext : {".dis", ".tti"}) {
    SCOPED_TRACE(ext);
    testutil::scratch_dir dir;
    bool dis = std::string(ext) == ".dis";
    for (int i = 0; i < 33; ++i) {
      char c = static_cast<char>(i < 26 ? 'a' + i : 'A' + i - 26);
      std::string def = std::string(dis ? "display " : "char ") + c + " 1\n";
      dir.put("t" + std::to_string(i) + ext,
              def + (i < 32 ? "include t" + std::to_string(i + 1) + ext + "\n" : ""));
    }
    read_outcome r = read_path(dir.file(std::string("t0") + ext));
    ASSERT_EQ(r.findings.size(), 1u) << lines_of(r);
    EXPECT_EQ(public_table::base_name(r.findings[0].file), std::string("t31") + ext);
    EXPECT_NE(public_table::italian_text(r.findings[0].text).find("una dentro l'altra"),
              std::string::npos);
    EXPECT_EQ(r.t.chars.size(), 32u);
  }
}

// BRLTTY reads a text table that begins with the UTF-8 byte-order mark.
TEST(PublicTableBoundsTest, BrlttyTableMayBeginWithTheUtf8Mark) {
  testutil::scratch_dir dir;
  read_outcome r = read_path(dir.put("t.ttb",
                                     "\xef\xbb\xbf"
                                     "char a 1\nchar \xc3\xa9 12\n"));
  EXPECT_EQ(lines_of(r), "");
  ASSERT_EQ(r.t.chars.size(), 2u);
  EXPECT_EQ(r.t.chars.at(U'a').dots, 1);
  EXPECT_EQ(r.t.chars.at(U'\u00e9').dots, 3);
  // Only at the start: elsewhere the mark is a character like any other.
  read_outcome later = read_path(dir.put("u.ttb",
                                         "char a 1\n\xef\xbb\xbf"
                                         "char b 2\n"));
  EXPECT_EQ(lines_of(later), "u.ttb:2:errore ");
}

// A hyphenation dictionary is said to be one, once, instead of a line each.
TEST(PublicTableBoundsTest, HyphenationDictionaryIsOneFinding) {
  testutil::scratch_dir dir;
  read_outcome r = read_path(dir.put("hyph_it_IT.dic", "ISO8859-1\n.a3p2\n.anti1\n.a1n\n"));
  ASSERT_TRUE(r.opened);
  ASSERT_EQ(r.findings.size(), 1u) << lines_of(r);
  EXPECT_EQ(r.findings[0].line, 0);
  EXPECT_NE(public_table::italian_text(r.findings[0].text).find("sillabazione"), std::string::npos);
  EXPECT_EQ(r.t.errors, 1);
  EXPECT_TRUE(r.t.chars.empty());
}

// The values go where the format says, each once and as it is: a '%' in a
// value or one that names no value stays.
TEST(PublicTableTextTest, ItalianTextPutsEachValueInItsPlace) {
  const struct {
    public_table::message m;
    const char* italian;
  } cases[] = {
      {{"punto non valido: %1", {"9"}}, "punto non valido: 9"},
      {{"a %1 b %2", {"%2", "x"}}, "a %2 b x"},
      {{"%2%1", {"a", "b"}}, "ba"},
      {{"%1 e %3", {"x"}}, "x e %3"},
      {{"100% di %1, fino in fondo %", {"x"}}, "100% di x, fino in fondo %"},
      {{"senza valori", {}}, "senza valori"},
  };
  for (const auto& c : cases) EXPECT_EQ(public_table::italian_text(c.m), c.italian) << c.m.format;
}

// Each reader's findings carry the format the catalogue knows and their
// values; the Italian text is the one the readers have always given.
TEST(PublicTableTextTest, FindingsCarryTheirFormatAndValues) {
  const struct {
    const char* name;  // the table's file name, which chooses its reader
    const char* text;
    const char* format;
    std::vector<std::string> values;
    const char* italian;
  } cases[] = {
      {"t.dis", "display a 1x\n", "punto non valido: %1", {"x"}, "punto non valido: x"},
      {"t.dis", "frob a 1\n", "opcode sconosciuto: %1", {"frob"}, "opcode sconosciuto: frob"},
      {"t.dis", "%1x a 1\n", "opcode sconosciuto: %1", {"%1x"}, "opcode sconosciuto: %1x"},
      {"t.dis",
       "display ab 1\n",
       "%1 vuole un solo carattere",
       {"display"},
       "display vuole un solo carattere"},
      {"t.dis",
       "display \\x4 1\n",
       "\\%1 vuole %2 cifre esadecimali",
       {"x", "4"},
       "\\x vuole 4 cifre esadecimali"},
      {"t.dis",
       "include manca.uti\n",
       "tabella inclusa non trovata: %1",
       {"manca.uti"},
       "tabella inclusa non trovata: manca.uti"},
      {"t.dis",
       "display \\X0062 12\n",
       "\\X (maiuscola) è deprecato: si scrive \\x",
       {},
       "\\X (maiuscola) è deprecato: si scrive \\x"},
      {"t.ttb",
       "char \\o18 1\n",
       "\\%1 vuole %2 cifre ottali",
       {"o", "3"},
       "\\o vuole 3 cifre ottali"},
      {"t.ttb",
       "ifVar x\nelse\nelse\nendIf\n",
       "secondo else per la condizione della riga %1",
       {"1"},
       "secondo else per la condizione della riga 1"},
      {"t.ttb",
       "byte \\u0041 1\n",
       "\\%1 non vale nella direttiva byte",
       {"u"},
       "\\u non vale nella direttiva byte"},
      {"t.ttb", "char \\{v} 1\n", "variabile non definita: %1", {"v"}, "variabile non definita: v"},
      {"t.ttb", "chr a 1\n", "direttiva sconosciuta: %1", {"chr"}, "direttiva sconosciuta: chr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testutil::scratch_dir dir;
    read_outcome r = read_path(dir.put(c.name, c.text));
    ASSERT_EQ(r.findings.size(), 1u) << lines_of(r);
    EXPECT_STREQ(r.findings[0].text.format, c.format);
    EXPECT_EQ(r.findings[0].text.values, c.values);
    EXPECT_EQ(public_table::italian_text(r.findings[0].text), c.italian);
  }
}

}  // namespace

}  // namespace tables
