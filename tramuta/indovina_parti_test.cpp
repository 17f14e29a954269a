// SPDX-License-Identifier: LGPL-2.1-or-later
// indovina on files whose two parts may have been written in two tables:
// the answer is sure only when each part holds its own evidence for the
// first table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "tramuta/indovina_corpus.h"
#include "tramuta/riconosci.h"

namespace testutil = records::testutil;

namespace tramuta {
namespace {

// Braille ASCII and a table that gives q and z each other's cell.
std::vector<candidate> brf_and_swapped() {
  std::vector<candidate> all =
      corpus::load_candidates({std::string(TRAMUTEX_SOURCE_DIR) + "/examples"});
  std::vector<candidate> v;
  for (const candidate& t : all)
    if (t.name == "brf.cod") v.push_back(t);
  EXPECT_EQ(v.size(), 1u);
  candidate swapped = v.front();
  swapped.name = "scambiata.cod";
  std::swap(swapped.kod[int{'q'}], swapped.kod[int{'z'}]);
  v.push_back(swapped);
  return v;
}

// Lines of English words to about size bytes; every extra-th word is one
// of extras (none when extra is 0).
std::string words(std::size_t size, int extra, const std::vector<std::string>& extras) {
  const char* plain[] = {"the", "old",  "man", "and", "a",     "dog",    "went",
                         "to",  "town", "in",  "the", "early", "spring", "with",
                         "his", "hat",  "on",  "for", "bread", "and",    "milk"};
  std::string text;
  for (int i = 0, e = 0; text.size() < size; ++i) {
    if (extra > 0 && i % extra == extra - 1)
      text += extras[static_cast<std::size_t>(e++) % extras.size()];
    else
      text += plain[i % 21];
    text += (i % 8 == 7) ? "\n" : " ";
  }
  return text;
}

// The text as the swapped table writes it: q and z trade bytes.
std::string in_swapped(std::string s) {
  for (char& ch : s) ch = ch == 'q' ? 'z' : ch == 'z' ? 'q' : ch;
  return s;
}

ranking rank(const std::string& bytes, const std::vector<candidate>& tables) {
  testutil::scratch_dir dir;
  file_counts c;
  std::string reason;
  EXPECT_TRUE(read_counts(dir.put("f.bra", bytes), c, nullptr, reason)) << reason;
  return rank_tables(c, tables);
}

// A second half in Braille ASCII whose q and z tell it plainly from the
// swapped table, after a first half in the swapped table that holds a
// single "quiz" (two bytes read otherwise, read better in the swapped
// table), or none (nothing in it tells the two apart): Braille ASCII is
// first, but not sure. The second half alone is sure.
TEST(IndovinaPartiTest, EachHalfMustHoldItsOwnEvidenceForTheFirst) {
  std::vector<candidate> tables = brf_and_swapped();
  const std::vector<std::string> marked = {"quiz", "zone", "queen", "lazy", "quite", "size"};
  std::string second = words(1500, 3, marked);
  ranking alone = rank(second, tables);
  ASSERT_EQ(tables[alone.rows[0].table].name, "brf.cod");
  EXPECT_TRUE(alone.clear);
  struct row {
    const char* what;
    std::string first;
  };
  const row rows[] = {
      {"one quiz in the swapped table",
       in_swapped(words(700, 0, {}) + "quiz\n" + words(700, 0, {}))},
      {"no q nor z in the first half", words(1500, 0, {})},
  };
  for (const row& r : rows) {
    ranking got = rank(r.first + second, tables);
    ASSERT_EQ(tables[got.rows[0].table].name, "brf.cod") << r.what;
    EXPECT_TRUE(got.fits) << r.what;
    EXPECT_TRUE(got.part_doubt) << r.what;
    EXPECT_FALSE(got.clear) << r.what;
  }
}

// Two parts, each plainly in its own table (Braille ASCII after the
// swapped table), among candidates where ten more tables read every byte as
// each of the two does: the tables that read the file alike take no place
// among those whose parts are compared, and the two tables are found.
TEST(IndovinaPartiTest, TablesThatReadTheFileAlikeDoNotHideTheSecondTable) {
  std::vector<candidate> two = brf_and_swapped();
  std::vector<candidate> tables;
  for (const candidate& t : two) {
    tables.push_back(t);
    for (int i = 0; i < 10; ++i) {
      candidate copy = t;
      copy.name = std::to_string(i) + "-" + t.name;
      tables.push_back(copy);
    }
  }
  const std::vector<std::string> marked = {"quiz", "zone", "queen", "lazy", "quite", "size"};
  // The second part the longer: Braille ASCII and its copies rank first.
  std::string text = in_swapped(words(1200, 3, marked)) + words(2400, 3, marked);
  ranking got = rank(text, tables);
  EXPECT_FALSE(got.clear);
  ASSERT_GE(got.first_part, 0);
  auto reads_as = [&](int row, const char* name) {
    const candidate& t = tables[got.rows[static_cast<std::size_t>(row)].table];
    return t.name == name || t.name.ends_with(std::string("-") + name);
  };
  EXPECT_TRUE(reads_as(got.first_part, "scambiata.cod"));
  EXPECT_TRUE(reads_as(got.second_part, "brf.cod"));
}

// Two parts in two tables, the first short and the second long, among
// candidates where twelve tables read one byte each of the second part
// otherwise than Braille ASCII: they rank before the swapped table, which
// misreads every q and z of the second part, and fill the first ten
// places. The swapped table reads the first part best, and is found.
TEST(IndovinaPartiTest, TheTableOfAPartIsFoundThoughItRanksFarDown) {
  std::vector<candidate> tables = brf_and_swapped();
  const std::string rare = "1234567890,.";
  for (char ch : rare) {
    candidate t = tables[0];
    t.name = std::string("una-") + ch + ".cod";
    t.kod[static_cast<unsigned char>(ch)] = 12345678;
    tables.push_back(t);
  }
  std::string rare_line;
  for (char ch : rare) rare_line += std::string(1, ch) + " ";
  const std::vector<std::string> marked = {"quiz", "zone", "queen", "lazy", "quite", "size"};
  std::string text = in_swapped(words(900, 3, marked)) + words(1800, 3, marked) + rare_line + "\n";
  ranking got = rank(text, tables);
  ASSERT_EQ(tables[got.rows[0].table].name, "brf.cod");
  ASSERT_GT(std::find_if(got.rows.begin(), got.rows.end(),
                         [&](const guess& g) { return tables[g.table].name == "scambiata.cod"; }) -
                got.rows.begin(),
            10);
  EXPECT_FALSE(got.clear);
  ASSERT_GE(got.first_part, 0);
  EXPECT_EQ(tables[got.rows[static_cast<std::size_t>(got.first_part)].table].name, "scambiata.cod");
  EXPECT_EQ(tables[got.rows[static_cast<std::size_t>(got.second_part)].table].name, "brf.cod");
}

// Braille ASCII whose first part has z and no q, and the rest q and no z:
// a table without a cell for q reads the first part better than one
// without a cell for z, and that one the rest better, but Braille ASCII
// reads both better than either. No two tables are named.
TEST(IndovinaPartiTest, TwoTablesMustReadTheFileBetterThanTheBestAlone) {
  std::vector<candidate> tables = brf_and_swapped();
  tables.pop_back();
  candidate no_q = tables[0], no_z = tables[0];
  no_q.name = "senza-v.cod";
  no_q.kod[int{'v'}] = 78;
  no_z.name = "senza-j.cod";
  no_z.kod[int{'j'}] = 78;
  tables.push_back(no_q);
  tables.push_back(no_z);
  std::string text = words(1500, 3, {"very", "have", "over", "give"}) +
                     words(1500, 3, {"just", "join", "jam", "job"});
  ranking got = rank(text, tables);
  ASSERT_EQ(tables[got.rows[0].table].name, "brf.cod");
  EXPECT_LT(got.first_part, 0);
  EXPECT_LT(got.second_part, 0);
}

// A file of about 200 bytes: a first part in the swapped table holding one
// "quiz", then Braille ASCII with many q and z. The stretches the parts are
// compared in are short enough for a file of a few lines: the first part
// is read better in the swapped table, and Braille ASCII is not sure.
TEST(IndovinaPartiTest, AShortFileIsCutFinelyEnoughToShowItsParts) {
  std::vector<candidate> tables = brf_and_swapped();
  std::string first = in_swapped("the old man and a dog went to town in a quiz\n") +
                      "the early spring with his hat\n";
  std::string text = first +
                     "quiz zone queen lazy quite size quiz zone\nqueen lazy quite "
                     "size quiz zone queen lazy\n";
  ASSERT_LT(text.size(), 256u);
  ranking alone = rank(text.substr(first.size()), tables);
  ASSERT_EQ(tables[alone.rows[0].table].name, "brf.cod");
  ranking got = rank(text, tables);
  ASSERT_EQ(tables[got.rows[0].table].name, "brf.cod");
  EXPECT_TRUE(got.part_doubt);
  EXPECT_FALSE(got.clear);
}

}  // namespace
}  // namespace tramuta
