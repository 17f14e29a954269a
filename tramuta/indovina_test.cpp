// SPDX-License-Identifier: LGPL-2.1-or-later
// indovina on a sample of its accuracy corpus: the goals hold with the
// shipped candidates and with 30 public tables more.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "records/test_util.h"
#include "tramuta/indovina_corpus.h"
#include "tramuta/messages.h"
#include "tramuta/tramuta.h"

namespace testutil = records::testutil;
using tables::codes;

namespace tramuta {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> shipped() {
  return {std::string(TRAMUTEX_SOURCE_DIR) + "/examples",
          std::string(TRAMUTEX_SOURCE_DIR) + "/data/tables"};
}

// What the sample must keep: no wrong answer with exit status 0 on any
// file, of one table or of two, on plain text or on random bytes; of the
// one-table files of at least 1 KiB, 95 % right in their language's own
// tables and 90 % in any; and at least the share of sure answers reached
// today, so that a change that makes the guesser less able shows.
void expect_goals(const corpus::results& r, double own_sure_floor) {
  std::string table = corpus::table_of(r);
  EXPECT_EQ(r.all.wrong_sure, 0) << corpus::missed_goals(r) << table;
  EXPECT_GE(r.own_1k.right * 100, r.own_1k.files * 95) << table;
  EXPECT_GE(r.all_1k.right * 100, r.all_1k.files * 90) << table;
  EXPECT_GE(static_cast<double>(r.own_1k.right_sure), own_sure_floor * r.own_1k.files) << table;
  EXPECT_EQ(r.groups.at("testo semplice (nessuna tabella)").sure, 0) << table;
  EXPECT_EQ(r.groups.at("byte a caso").sure, 0) << table;
}

TEST(IndovinaCorpusTest, GoalsHoldOnASampleWithTheShippedTables) {
  std::vector<candidate> tables = corpus::load_candidates(shipped());
  ASSERT_EQ(tables.size(), 21u);
  corpus::results r = corpus::run(tables, 5);
  ASSERT_GT(r.own_1k.files, 10);
  expect_goals(r, 0.75);
}

TEST(IndovinaCorpusTest, GoalsHoldOnASampleWithThirtyPublicTablesMore) {
  testutil::scratch_dir dir;
  ASSERT_EQ(corpus::import_public_tables(dir.path().string()), 30);
  std::vector<std::string> folders = shipped();
  folders.push_back(dir.path().string());
  std::vector<candidate> tables = corpus::load_candidates(folders);
  ASSERT_EQ(tables.size(), 51u);
  corpus::results r = corpus::run(tables, 7);
  ASSERT_GT(r.own_1k.files, 10);
  expect_goals(r, 0.875);
}

std::string braille_ascii_text() {
  std::string text;
  const char* words[] = {"?E", "OLD", "M*", "&", "A", "DOG", "W5T", "TO", "T[N", "9", "SPR+"};
  for (int i = 0; text.size() < 3000; ++i) {
    text += words[(i * 7) % 11];
    text += (i % 9 == 8) ? "\n" : " ";
  }
  return text;
}

ranking rank_file(const std::string& bytes, const std::vector<candidate>& tables, file_counts& c) {
  testutil::scratch_dir dir;
  std::string reason;
  EXPECT_TRUE(read_counts(dir.put("f.bra", bytes), c, nullptr, reason, true)) << reason;
  return rank_tables(c, tables);
}

const codes& named_kod(const std::vector<candidate>& tables, const std::string& name) {
  for (const candidate& t : tables)
    if (t.name == name) return t.kod;
  ADD_FAILURE() << "no table " << name;
  return tables.front().kod;
}

const std::string& name_of(const ranking& r, const std::vector<candidate>& t, int row) {
  return t[r.rows[static_cast<std::size_t>(row)].table].name;
}

// Plain ASCII text: every 8-dot computer braille table reads it as its own
// text, so none is sure, and those that read it otherwise are named.
TEST(IndovinaTest, PlainAsciiTextNamesTheTablesThatReadItAlike) {
  std::vector<candidate> tables = corpus::load_candidates(shipped());
  std::string text;
  while (text.size() < 4000)
    text += "On the 3rd of May, 1921, the old house (number 14) was sold; its garden too. ";
  file_counts c;
  ranking r = rank_file(text, tables, c);
  EXPECT_FALSE(r.clear);
  ASSERT_GE(r.alike.size(), 1u);
  for (int a : r.alike) EXPECT_NE(name_of(r, tables, a), name_of(r, tables, 0));
}

// The cells of a file of Unicode braille (and layout) written in a table,
// each cell as its lowest byte or its highest.
std::string written_in(const std::string& utf8, const codes& kod, bool lowest) {
  int byte_of[256] = {};
  for (int b = 255; b >= 33; --b) {
    int mask = 0;
    for (std::int32_t code = kod[b]; code > 0; code /= 10) mask |= 1 << (code % 10 - 1);
    if (mask > 0 && (byte_of[mask] == 0 || lowest)) byte_of[mask] = b;
  }
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int cell = ((static_cast<unsigned char>(utf8[i + 1]) & 0x03) << 6) |
               (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
    out += static_cast<char>(cell == 0 ? 32 : byte_of[cell]);
    i += 3;
  }
  return out;
}

// Braille in Braille ASCII gives each cell one byte, its letters in one case
// only (capitals or small letters): it is not plain text, and the bytes
// that other tables read as other punctuation tell it from them. Print text
// with its capitals is plain text, which every table reads as its own.
TEST(IndovinaTest, BrailleInOneCaseIsToldFromPlainText) {
  std::vector<candidate> tables = corpus::load_candidates(shipped());
  std::string g1 =
      testutil::slurp(fs::path(TRAMUTEX_SOURCE_DIR) / "tests/data/indovina/en-market-en1.brl");
  for (bool lowest : {true, false}) {
    file_counts c;
    ranking r =
        rank_file(written_in(g1, named_kod(tables, "braille-ascii.cod"), lowest), tables, c);
    const std::string& top = name_of(r, tables, 0);
    EXPECT_TRUE(top == "brf.cod" || top == "braille-ascii.cod") << top;
    EXPECT_TRUE(r.alike.empty()) << lowest;
    EXPECT_TRUE(r.clear) << lowest;
  }
  std::string print;
  while (print.size() < 3000) print += "The old man and a dog went to town in spring. ";
  file_counts c;
  ranking r = rank_file(print, tables, c);
  EXPECT_FALSE(r.clear);
  EXPECT_FALSE(r.alike.empty());
}

// Braille of the testing texts in their own tables, where what stood in
// the way of a sure answer was no evidence: a model of another code of the
// language that reads the whole file far worse, yet the other table's cells
// better (grade 1 beside computer braille); or the last stretch of the
// file, whose one or two bytes read otherwise another table reads as well
// or a bit better. Each is sure, and right.
TEST(IndovinaTest, WeakDoubtsDoNotWithholdASureAnswer) {
  std::vector<candidate> tables = corpus::load_candidates(shipped());
  struct row {
    const char* brl;
    const char* table;
  };
  const row rows[] = {
      {"en-market-en6", "brf.cod"},
      {"fr-declaration-fr6", "francese.cod"},
      {"de-werkstatt-de1", "tedesco.cod"},
  };
  for (const row& w : rows) {
    std::string cells = testutil::slurp(fs::path(TRAMUTEX_SOURCE_DIR) / "tests/data/indovina" /
                                        (std::string(w.brl) + ".brl"));
    for (bool lowest : {true, false}) {
      std::string bytes = written_in(cells, named_kod(tables, w.table), lowest);
      file_counts c;
      ranking r = rank_file(bytes, tables, c);
      EXPECT_TRUE(r.clear) << w.brl << " " << lowest;
      EXPECT_FALSE(r.part_doubt) << w.brl << " " << lowest;
      const codes& top = tables[r.rows[0].table].kod;
      const codes& truth = named_kod(tables, w.table);
      for (char ch : bytes)
        ASSERT_EQ(top[static_cast<unsigned char>(ch)], truth[static_cast<unsigned char>(ch)])
            << w.brl << ": " << name_of(r, tables, 0);
    }
  }
}

// Two halves in two tables (of examples/, where each half is read so by one
// table only): the file is said to hold both, with the page
// and the line where the second begins, and the answer is not sure.
TEST(IndovinaTest, TwoTablesInOneFileAreToldWithWhereTheChangeComes) {
  std::vector<candidate> tables =
      corpus::load_candidates({std::string(TRAMUTEX_SOURCE_DIR) + "/examples"});
  const fs::path data(TRAMUTEX_SOURCE_DIR);
  std::string brf = testutil::slurp(data / "examples/dante.brf");
  std::string it = testutil::slurp(data / "examples/dante-it.bra");
  std::string first, second;
  while (first.size() < 3000) first += brf;
  while (second.size() < 3000) second += it;
  file_counts c;
  ranking r = rank_file(first + second, tables, c);
  EXPECT_FALSE(r.clear);
  ASSERT_GE(r.first_part, 0) << "not found";
  // Each part is read as the table it was written in reads it (another
  // table may read the same bytes alike).
  auto reads_as = [&](int row, std::string_view bytes, const std::string& truth) {
    const codes& a = tables[r.rows[static_cast<std::size_t>(row)].table].kod;
    const codes& b = named_kod(tables, truth);
    for (char ch : bytes)
      if (static_cast<unsigned char>(ch) > 32 &&
          a[static_cast<unsigned char>(ch)] != b[static_cast<unsigned char>(ch)])
        return false;
    return true;
  };
  EXPECT_TRUE(reads_as(r.first_part, first, "brf.cod")) << name_of(r, tables, r.first_part);
  EXPECT_TRUE(reads_as(r.second_part, second, "italiano.cod")) << name_of(r, tables, r.second_part);
  // The change is found to within a stretch of the file (128 bytes here),
  // and told as the page and the line of that stretch.
  EXPECT_LE(std::abs(r.change_byte - static_cast<long long>(first.size())), 256);
  std::string before = (first + second).substr(0, static_cast<std::size_t>(r.change_byte));
  std::size_t ff = before.rfind('\f');
  EXPECT_EQ(r.change_page, 1 + std::count(before.begin(), before.end(), '\f'));
  EXPECT_EQ(r.change_line,
            1 + std::count(before.begin() + (ff == std::string::npos ? 0 : static_cast<long>(ff)),
                           before.end(), '\n'));
}

// A table that gives no cell to a byte of the file is not sure, however
// well the rest reads; with the one table that gives them all, it is.
TEST(IndovinaTest, ABestThatLeavesBytesWithoutACellIsNotSure) {
  std::vector<candidate> all = corpus::load_candidates(shipped());
  std::vector<candidate> tables;
  for (const candidate& t : all)
    if (t.name == "brf.cod") tables.push_back(t);
  ASSERT_EQ(tables.size(), 1u);
  std::string text = braille_ascii_text();
  file_counts c;
  EXPECT_TRUE(rank_file(text, tables, c).clear);
  text[100] = static_cast<char>(0xe9);
  file_counts d;
  ranking r = rank_file(text, tables, d);
  EXPECT_EQ(r.rows[0].lost, 1);
  EXPECT_FALSE(r.clear);
}

struct run_result {
  int status;
  std::string out, err;
};

run_result run_indovina(const indovina_opts& o) {
  std::istringstream in;
  std::ostringstream out, err;
  messages m("indovina", in, out, err);
  int status = indovina(o, m);
  return {status, out.str(), err.str()};
}

TEST(IndovinaTest, SoloMiglioreWritesOnlyTheFirstTablesName) {
  testutil::scratch_dir dir;
  const fs::path data(TRAMUTEX_SOURCE_DIR);
  indovina_opts o;
  o.files = {(data / "examples/dante.brf").string()};
  o.tabelle = {(data / "examples").string()};
  o.solo_migliore = true;
  run_result r = run_indovina(o);
  EXPECT_EQ(r.out, (data / "examples/brf.cod").string() + "\n") << r.err;
  o.solo_migliore = false;
  r = run_indovina(o);
  EXPECT_NE(r.out.find("brf.cod:\n  pagine: "), std::string::npos) << r.out;
}

// The warnings of the answers that are not sure, as the user reads them.
TEST(IndovinaTest, AnAnswerThatIsNotSureSaysWhy) {
  testutil::scratch_dir dir;
  const fs::path data(TRAMUTEX_SOURCE_DIR);
  std::string brf = testutil::slurp(data / "examples/dante.brf");
  std::string it = testutil::slurp(data / "examples/dante-it.bra");
  std::string first, second;
  while (first.size() < 3000) first += brf;
  while (second.size() < 3000) second += it;
  dir.put("due.bra", first + second);
  std::string ascii;
  while (ascii.size() < 4000)
    ascii += "The old house (number 14) was sold in 1921; its garden too. ";
  dir.put("testo.txt", ascii);
  indovina_opts o;
  o.tabelle = {(data / "examples").string()};
  o.solo_migliore = true;
  o.files = {"due.bra"};
  run_result r = run_indovina(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tramuta indovina: due.bra: avviso: il file sembra contenere due tabelle: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("brf.cod, poi "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("italiano.cod dalla pagina "), std::string::npos) << r.err;
  o.files = {"testo.txt"};
  r = run_indovina(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(" non si distinguono da ciò che il file contiene: leggono diversamente "
                       "alcuni byte, ma ogni lettura sembra testo Braille\n"),
            std::string::npos)
      << r.err;
}

TEST(IndovinaTest, AFolderWithoutTablesIsSaidWithWhereItLooked) {
  testutil::scratch_dir dir;
  fs::create_directory(dir.path() / "vuota");
  dir.put("x.bra", "abc\n");
  indovina_opts o;
  o.files = {"x.bra"};
  o.tabelle = {"vuota"};
  run_result r = run_indovina(o);
  EXPECT_NE(r.err.find("nessuna tabella dei codici (file .cod) trovata in: vuota; si "
                       "confronta solo unicode"),
            std::string::npos)
      << r.err;
  o.tabelle.clear();
  fs::current_path(dir.path() / "vuota");
  o.files = {"../x.bra"};
  r = run_indovina(o);
  EXPECT_NE(r.err.find("trovata in: cartella corrente; si confronta solo unicode"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace tramuta
