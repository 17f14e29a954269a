// SPDX-License-Identifier: LGPL-2.1-or-later
// indovina on files whose two parts may have been written in two tables:
// the answer is sure only when each part holds its own evidence for the
// first table.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tramuta
