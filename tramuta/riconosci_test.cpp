// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/riconosci.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "records/test_util.h"

namespace testutil = records::testutil;
using tables::codes;
using tables::load_status;
using tables::load_table;

namespace tramuta {
namespace {

namespace fs = std::filesystem;

// The .cod tables of a folder, loaded, by name.
std::vector<candidate> tables_of(const fs::path& folder) {
  std::vector<fs::path> names;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return {};
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".cod") names.push_back(e.path());
  std::sort(names.begin(), names.end());
  std::vector<candidate> v;
  for (const fs::path& p : names) {
    candidate c;
    c.name = p.filename().string();
    EXPECT_EQ(load_table(p.string(), c.kod).status, load_status::ok) << p;
    v.push_back(c);
  }
  return v;
}

std::vector<candidate> example_tables() {
  return tables_of(fs::path(TRAMUTEX_SOURCE_DIR) / "examples");
}

const candidate& named(const std::vector<candidate>& v, const std::string& name) {
  for (const candidate& c : v)
    if (c.name == name) return c;
  ADD_FAILURE() << "no table " << name;
  return v.front();
}

candidate unicode_candidate() {
  candidate c;
  c.name = "unicode";
  c.unicode = true;
  return c;
}

bool any_unicode(const std::vector<candidate>& tables) {
  return std::any_of(tables.begin(), tables.end(), [](const candidate& c) { return c.unicode; });
}

// Writes the print file and ranks the tables for it.
ranking rank_bytes(const std::string& bytes, const std::vector<candidate>& tables) {
  testutil::scratch_dir dir;
  std::string name = dir.put("file.bra", bytes);
  file_counts c;
  std::string reason;
  EXPECT_TRUE(read_counts(name, c, nullptr, reason, any_unicode(tables))) << reason;
  return rank_tables(c, tables);
}

std::string order(const ranking& r, const std::vector<candidate>& tables) {
  std::string s;
  for (const guess& g : r.rows) {
    s += (s.empty() ? "" : " ") + tables[g.table].name;
    if (g.same_as >= 0) s += "=" + tables[r.rows[static_cast<std::size_t>(g.same_as)].table].name;
  }
  return s;
}

// Every table of examples/ that gives the letters their usual cells decodes
// a file of letters alike; a table with other letter cells ranks below them.
TEST(RiconosciTest, OnlyLettersAgreeInEveryTableWithTheUsualLetters) {
  std::vector<candidate> tables = example_tables();
  candidate shifted;
  shifted.name = "spostata.cod";
  // Every letter on the cell of the next one.
  const candidate& brf = named(tables, "brf.cod");
  for (int b = 'a'; b <= 'z'; ++b) shifted.kod[b] = brf.kod[b == 'z' ? 'a' : b + 1];
  tables.push_back(shifted);
  std::string text;
  const char* words[] = {"nel",      "mezzo", "del",      "cammin",  "di",  "nostra",
                         "vita",     "mi",    "ritrovai", "per",     "una", "selva",
                         "oscura",   "che",   "la",       "diritta", "via", "era",
                         "smarrita", "ahi",   "quanto",   "a",       "dir", "qual"};
  for (int i = 0; text.size() < 3000; ++i) {
    text += words[(i * 7) % 24];
    text += (i % 9 == 8) ? "\r\n" : " ";
  }
  ranking r = rank_bytes(text, tables);
  ASSERT_EQ(r.rows.size(), 5u);
  EXPECT_EQ(tables[r.rows.back().table].name, "spostata.cod") << order(r, tables);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(r.rows[i].same_as, 0) << order(r, tables);
    EXPECT_DOUBLE_EQ(r.rows[i].agreement, 1.0) << order(r, tables);
  }
  EXPECT_EQ(r.rows.back().same_as, -1) << order(r, tables);
  EXPECT_TRUE(r.fits);
  EXPECT_TRUE(r.clear) << "margin " << r.margin;
}

// Italian computer braille gives digits and punctuation other cells than
// Braille ASCII: a file in it is not taken for Braille ASCII.
TEST(RiconosciTest, DigitsAndPunctuationOfItalianComputerBrailleWin) {
  std::vector<candidate> tables = example_tables();
  std::string text =
      "Il 21 marzo 1300, a 35 anni (met\xe0 della vita), Dante si perde: \"Nel mezzo del "
      "cammin di nostra vita / mi ritrovai per una selva oscura\". Nel 1321 muore a Ravenna; "
      "la Commedia ha 100 canti, 14.233 versi e 3 cantiche: Inferno, Purgatorio, Paradiso! "
      "Che cosa resta, 700 anni dopo? Le terzine (ABA, BCB, CDC...), i nomi, i luoghi.\r\n";
  std::string file;
  while (file.size() < 2500) file += text;
  testutil::scratch_dir dir;
  file_counts c;
  std::string reason;
  ASSERT_TRUE(read_counts(dir.put("f.bra", file), c, nullptr, reason));
  ranking r = rank_tables(c, tables);
  ASSERT_FALSE(r.rows.empty());
  const codes& italiano = named(tables, "italiano.cod").kod;
  const codes& brf = named(tables, "brf.cod").kod;
  EXPECT_LT(agreement(c, italiano, brf), same_cells) << "the file tells the two apart";
  EXPECT_GE(agreement(c, tables[r.rows[0].table].kod, italiano), same_cells) << order(r, tables);
  for (int a : r.alike)
    EXPECT_NE(tables[r.rows[static_cast<std::size_t>(a)].table].name, "brf.cod")
        << order(r, tables);
  for (const guess& g : r.rows) {
    if (tables[g.table].name == "brf.cod") {
      EXPECT_EQ(g.same_as, -1);
    }
  }
}

// Unicode braille text is taken for Unicode braille, and a print file in
// Braille ASCII is not.
TEST(RiconosciTest, UnicodeBrailleIsACandidateBesideTheTables) {
  std::vector<candidate> tables = example_tables();
  tables.push_back(unicode_candidate());
  const fs::path data(TRAMUTEX_SOURCE_DIR);
  ranking text = rank_bytes(testutil::slurp(data / "tests/data/dante-brf-unicode.txt"), tables);
  EXPECT_EQ(tables[text.rows[0].table].name, "unicode") << order(text, tables);
  EXPECT_TRUE(text.clear) << order(text, tables);
  EXPECT_EQ(text.rows[0].lost, 0);
  ranking brf = rank_bytes(testutil::slurp(data / "examples/dante.brf"), tables);
  EXPECT_EQ(tables[brf.rows[0].table].name, "brf.cod") << order(brf, tables);
  EXPECT_TRUE(brf.clear);
  EXPECT_EQ(tables[brf.rows.back().table].name, "unicode") << order(brf, tables);
  EXPECT_GT(brf.rows.back().lost, 0);
}

TEST(RiconosciTest, UnicodeAndATableAgreeOnlyOnLayoutBytes) {
  candidate brf = named(example_tables(), "brf.cod"), u = unicode_candidate();
  file_counts c;
  for (char ch : std::string("AB\r\n C")) c.add(static_cast<unsigned char>(ch));
  EXPECT_DOUBLE_EQ(agreement(c, brf, u), 3.0 / 6.0);
  EXPECT_DOUBLE_EQ(agreement(c, u, u), 1.0);
  EXPECT_DOUBLE_EQ(agreement(c, brf, brf), 1.0);
}

TEST(RiconosciTest, UnicodeTextIsCountedAsCharactersAndItsLayoutFromThem) {
  testutil::scratch_dir dir;
  // Two braille cells, a line end, a character that is not braille, a blank
  // braille cell and a line that passes the width of 3 only as characters.
  std::string name = dir.put("u.txt", "\u2801\u2803\nx\u2800\n\u2801\u2801\u2801\u2801\n");
  file_counts c;
  layout_tracker bytes({3, 25}), text({3, 25});
  std::string reason;
  ASSERT_TRUE(read_counts(name, c, &bytes, reason, true, &text));
  EXPECT_EQ(c.text.n, 11);
  EXPECT_EQ(c.text.other, 1);
  layout t = text.result(), b = bytes.result();
  EXPECT_EQ(t.longest, 4);
  EXPECT_EQ(t.over_width, 1);
  EXPECT_EQ(t.first_over_byte, 22) << "where the fourth character begins, in bytes";
  EXPECT_EQ(b.longest, 12);
}

// Two tables that differ only in the cells of x and q, for a file that uses
// both in the same places as often: nothing tells them apart, and the
// verdict is not clear, though they give 4 % of the bytes other cells.
TEST(RiconosciTest, TablesTheFileCannotTellApartAreNoClearVerdict) {
  std::vector<candidate> tables;
  tables.push_back(named(example_tables(), "brf.cod"));
  candidate swapped = tables[0];
  swapped.name = "scambiata.cod";
  std::swap(swapped.kod[int{'x'}], swapped.kod[int{'q'}]);
  tables.push_back(swapped);
  std::string text;
  const char* words[] = {"the",  "old", "man",  "and", "a",     "dog",
                         "went", "to",  "town", "in",  "spring"};
  for (int i = 0; text.size() < 3000; ++i) {
    text += words[i % 11];
    text += " ";
    if (i % 3 == 2) text += "zax zaq ";
    if (i % 10 == 9) text += "\n";
  }
  testutil::scratch_dir dir;
  file_counts c;
  std::string reason;
  ASSERT_TRUE(read_counts(dir.put("f.bra", text), c, nullptr, reason));
  ASSERT_LT(agreement(c, tables[0].kod, tables[1].kod), same_cells);
  ranking r = rank_tables(c, tables);
  EXPECT_TRUE(r.fits);
  EXPECT_FALSE(r.clear) << "margin " << r.margin;
  EXPECT_EQ(r.rival, 1);
  EXPECT_LT(r.margin, 1e-6);
}

// A table that differs from Braille ASCII only in the cell of v, for a
// text of 2 KB with three v, at a fifth, a half and four fifths of it:
// each reads far better in Braille ASCII, and three such bytes, with a lead
// of more than 40 bits on them, tell the two apart.
TEST(RiconosciTest, ThreeBytesReadOtherwiseAreEnoughWhenTheLeadIsClear) {
  std::vector<candidate> tables;
  tables.push_back(named(example_tables(), "brf.cod"));
  candidate other = tables[0];
  other.name = "altra-v.cod";
  other.kod[int{'v'}] = 78;
  tables.push_back(other);
  const char* words[] = {"the",  "old", "man",  "and", "a",     "dog",
                         "went", "to",  "town", "in",  "spring"};
  std::string text;
  for (int i = 0; text.size() < 2000; ++i) {
    text += words[i % 11];
    text += (i % 8 == 7) ? "\n" : " ";
  }
  for (std::size_t at : {1600u, 1000u, 400u}) text.insert(text.find(' ', at) + 1, "very ");
  ASSERT_EQ(std::count(text.begin(), text.end(), 'v'), 3);
  testutil::scratch_dir dir;
  file_counts c;
  std::string reason;
  ASSERT_TRUE(read_counts(dir.put("f.bra", text), c, nullptr, reason));
  ranking r = rank_tables(c, tables);
  ASSERT_EQ(r.rows[0].table, 0u);
  EXPECT_GT(r.margin, 40.0);
  EXPECT_TRUE(r.clear) << "margin " << r.margin;
}

// Dante in Braille ASCII with a double quote, whose cell (dot 5) is rare
// in braille text: brf.cod without a cell for it reads the rest alike and
// fits better, for the byte costs less without a cell than with its own.
// It did not write the file, and comes after brf.cod, which reads every
// byte nearly as well; a table that reads every byte but far worse (the
// letters moved) does not come before it.
TEST(RiconosciTest, ATableWithoutACellForAByteComesAfterOneThatReadsEveryByte) {
  const std::vector<candidate> examples = example_tables();
  const candidate& brf = named(examples, "brf.cod");
  candidate holed = brf;
  holed.name = "bucata.cod";
  holed.kod[int{'"'}] = 0;
  candidate moved = brf;
  moved.name = "spostata.cod";
  for (int b = 'A'; b <= 'Z'; ++b) moved.kod[b] = brf.kod[b == 'Z' ? 'A' : b + 1];
  std::string text = testutil::slurp(fs::path(TRAMUTEX_SOURCE_DIR) / "examples/dante.brf");
  text.insert(170, 1, '"');

  std::vector<candidate> tables = {holed, brf};
  ranking r = rank_bytes(text, tables);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(tables[r.rows[0].table].name, "brf.cod") << order(r, tables);
  EXPECT_EQ(r.rows[0].lost, 0);
  EXPECT_EQ(r.rows[1].lost, 1);
  EXPECT_GT(r.rows[1].fit, r.rows[0].fit) << "the table without the cell reads the rest better";

  tables = {holed, moved};
  r = rank_bytes(text, tables);
  EXPECT_EQ(tables[r.rows[0].table].name, "bucata.cod") << order(r, tables);
  EXPECT_FALSE(r.clear) << "a byte without a cell in the first table";
  EXPECT_GT(r.rows[1].bits, r.rows[0].bits + 1.0);
}

// Dante twice in Braille ASCII, a double quote in the first copy and no V
// there: a table like brf.cod without a cell for the quote, that reads V as
// X, reads the first half a few bits better and the second worse. That half
// holds a byte it has no cell for, so it was not written in it, and the cut
// near the middle is no reason to doubt brf.cod.
TEST(RiconosciTest, AHalfWithAByteAnotherTableHasNoCellForIsNotWrittenInIt) {
  const std::vector<candidate> examples = example_tables();
  const candidate& brf = named(examples, "brf.cod");
  candidate holed = brf;
  holed.name = "bucata.cod";
  holed.kod[int{'"'}] = 0;
  holed.kod[int{'V'}] = brf.kod[int{'X'}];
  std::string dante = testutil::slurp(fs::path(TRAMUTEX_SOURCE_DIR) / "examples/dante.brf");
  std::string first = dante;
  first.insert(170, 1, '"');
  std::replace(first.begin(), first.end(), 'V', 'B');
  std::vector<candidate> tables = {holed, brf};
  ranking r = rank_bytes(first + dante, tables);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(tables[r.rows[0].table].name, "brf.cod") << order(r, tables);
  EXPECT_TRUE(r.clear);
  EXPECT_FALSE(r.part_doubt);
  EXPECT_LT(r.first_part, 0);
  // Without the quote, nothing in the first half says it was not.
  std::string plain = dante;
  std::replace(plain.begin(), plain.end(), 'V', 'B');
  r = rank_bytes(plain + dante, tables);
  EXPECT_EQ(tables[r.rows[0].table].name, "brf.cod") << order(r, tables);
  EXPECT_TRUE(r.part_doubt);
  EXPECT_FALSE(r.clear);
}

TEST(RiconosciTest, BinaryFileFitsNoTable) {
  std::mt19937 gen(12);
  std::string bytes;
  for (int i = 0; i < 8192; ++i) bytes += static_cast<char>(gen() & 0xff);
  ranking r = rank_bytes(bytes, example_tables());
  EXPECT_FALSE(r.fits) << "score " << r.rows[0].score;
  EXPECT_FALSE(r.clear);
  for (const guess& g : r.rows) EXPECT_LT(g.score, 40);
}

TEST(RiconosciTest, EmptyFileFitsNoTableAndAllAgree) {
  std::vector<candidate> tables = example_tables();
  ranking r = rank_bytes("", tables);
  ASSERT_EQ(r.rows.size(), tables.size());
  EXPECT_FALSE(r.fits);
  EXPECT_FALSE(r.clear);
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    EXPECT_EQ(r.rows[i].table, i) << "the order of the candidates is kept";
    EXPECT_EQ(r.rows[i].score, 0);
    EXPECT_EQ(r.rows[i].same_as, i == 0 ? -1 : 0);
  }
}

TEST(RiconosciTest, CountsComeFromTheBlockReader) {
  // The block reader drops the trailing 0 and 26 of a short last record and
  // stops at a byte 26 inside the data.
  struct row {
    std::string bytes;
    long long n;
    int first;
  };
  const row rows[] = {
      {"AB\0\0", 2, 'A'},
      {std::string("AB\x1a"
                   "CD",
                   5),
       2, 'A'},
      {"", 0, -1},
      {std::string(512, 'x') + std::string(3, '\0'), 512, 'x'},
  };
  for (const row& r : rows) {
    testutil::scratch_dir dir;
    std::string name = dir.put("f.bra", r.bytes);
    file_counts c;
    layout_tracker pages({40, 25});
    std::string reason;
    ASSERT_TRUE(read_counts(name, c, &pages, reason));
    EXPECT_EQ(c.n, r.n) << r.bytes.size();
    EXPECT_EQ(c.first, r.first);
    long long pairs = 0;
    for (std::uint64_t p : c.pairs) pairs += static_cast<long long>(p);
    EXPECT_EQ(pairs, r.n > 0 ? r.n - 1 : 0);
  }
  file_counts c;
  std::string reason;
  EXPECT_FALSE(read_counts("nessun-file.bra", c, nullptr, reason));
  EXPECT_FALSE(reason.empty());
}

TEST(RiconosciTest, AgreementCountsBytesWithTheSameDotCode) {
  codes a = {}, b = {};
  a[int{'A'}] = 1;
  b[int{'A'}] = 1;
  a[int{'B'}] = 12;
  b[int{'B'}] = 14;
  // 'C' has no cell in either: the same loss in both.
  file_counts c;
  for (char ch : std::string("AAB C\n")) c.add(static_cast<unsigned char>(ch));
  EXPECT_DOUBLE_EQ(agreement(c, a, b), 5.0 / 6.0);
  b[int{'C'}] = 5;
  EXPECT_DOUBLE_EQ(agreement(c, a, b), 4.0 / 6.0);
}

}  // namespace
}  // namespace tramuta
