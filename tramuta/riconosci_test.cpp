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

// The bytes of Unicode braille text (UTF-8) in a table: each cell becomes
// the highest byte with its dots (the lowest when lowest is set), the blank
// cell 32; line ends and form feeds pass. False when a cell has no byte.
bool write_in(const std::string& utf8, const codes& kod, bool lowest, std::string& out) {
  int byte_of[256];
  std::fill(std::begin(byte_of), std::end(byte_of), 0);
  for (int b = 255; b >= 33; --b) {
    int mask = 0;
    bool ok = kod[b] > 0;
    for (std::int32_t d = kod[b]; ok && d > 0; d /= 10) {
      int digit = d % 10;
      ok = digit >= 1 && digit <= 8;
      mask |= ok ? 1 << (digit - 1) : 0;
    }
    if (ok && (byte_of[mask] == 0 || lowest)) byte_of[mask] = b;
  }
  byte_of[0] = 32;
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // U+2800 to U+28FF: E2 A0..A3 80..BF.
    if (c != 0xE2 || i + 2 >= utf8.size()) return false;
    int cell = ((static_cast<unsigned char>(utf8[i + 1]) & 0x03) << 6) |
               (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
    if (byte_of[cell] == 0) return false;
    out += static_cast<char>(byte_of[cell]);
    i += 3;
  }
  return true;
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
  EXPECT_TRUE(r.clear) << order(r, tables) << " margin " << r.margin;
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

// The corpus: texts of four languages, put into braille by liblouis in
// several codes (tests/data/indovina, made by scripts/indovina_dati.py from
// texts that the model does not learn from), each written in every table of
// examples/ and data/tables/ that has its cells. The top table must decode at
// least 99 % of the bytes as the true table for 95 % of the files; a wrong
// top table must never come with a clear verdict, and three files in four
// must get a right and clear one.
TEST(RiconosciCorpusTest, TopTableIsRightAndClearOnlyWhenRight) {
  std::vector<candidate> tables = example_tables();
  for (candidate& c : tables_of(fs::path(TRAMUTEX_SOURCE_DIR) / "data" / "tables"))
    tables.push_back(c);
  // Another set of tables can be tried in their place.
  if (const char* other = std::getenv("TRAMUTEX_INDOVINA_TABELLE")) tables = tables_of(other);
  ASSERT_GE(tables.size(), 4u);
  // Unicode braille is a candidate too, and the corpus's own text is a file in it.
  tables.push_back(unicode_candidate());
  std::vector<fs::path> texts;
  for (const auto& e :
       fs::directory_iterator(fs::path(TRAMUTEX_SOURCE_DIR) / "tests/data/indovina"))
    if (e.path().extension() == ".brl") texts.push_back(e.path());
  std::sort(texts.begin(), texts.end());
  ASSERT_GE(texts.size(), 16u);

  int files = 0, right = 0, right_clear = 0, wrong_clear = 0;
  std::ostringstream misses;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    std::string utf8 = testutil::slurp(texts[k]);
    for (std::size_t t = 0; t < tables.size(); ++t) {
      std::string bytes = utf8;
      if (!tables[t].unicode && !write_in(utf8, tables[t].kod, (k + t) % 2 == 1, bytes)) continue;
      ASSERT_GE(bytes.size(), 2048u) << texts[k];
      ++files;
      testutil::scratch_dir dir;
      std::string name = dir.put("f.bra", bytes);
      file_counts c;
      std::string reason;
      ASSERT_TRUE(read_counts(name, c, nullptr, reason, true)) << reason;
      ranking r = rank_tables(c, tables);
      const guess& top = r.rows[0];
      bool ok = agreement(c, tables[top.table], tables[t]) >= same_cells;
      right += ok;
      right_clear += ok && r.clear;
      wrong_clear += !ok && r.clear;
      if (std::getenv("TRAMUTEX_INDOVINA_MARGINI") != nullptr)
        std::printf("margine %s %s %s %.1f %.4f\n", ok ? "giusto" : "sbagliato",
                    texts[k].filename().string().c_str(), tables[t].name.c_str(), r.margin,
                    r.margin / static_cast<double>(c.n));
      if (!ok || !r.clear)
        misses << texts[k].filename().string() << " in " << tables[t].name << ": "
               << (ok ? "right" : "WRONG") << (r.clear ? " clear" : " unsure") << ", top "
               << tables[top.table].name << " " << top.score << " (" << top.bits << " bit), margin "
               << r.margin << "\n";
    }
  }
  ASSERT_GT(files, 0);
  std::printf(
      "indovina: %d files, %d tables: right %d (%.1f %%), right and clear %d (%.1f %%), "
      "wrong and clear %d\n",
      files, static_cast<int>(tables.size()), right, 100.0 * right / files, right_clear,
      100.0 * right_clear / files, wrong_clear);
  EXPECT_GE(right * 100, files * 95) << misses.str();
  EXPECT_EQ(wrong_clear, 0) << misses.str();
  EXPECT_GE(right_clear * 4, files * 3) << misses.str();
  if (std::getenv("TRAMUTEX_INDOVINA_DETTAGLI") != nullptr) std::printf("%s", misses.str().c_str());
}

}  // namespace
}  // namespace tramuta
