// SPDX-License-Identifier: LGPL-2.1-or-later
// indovina on a sample of its accuracy corpus: the goals hold with the
// shipped candidates and with 30 public tables more.
#include <gtest/gtest.h>

#include <filesystem>

#include "records/test_util.h"
#include "tramuta/indovina_corpus.h"

namespace tramuta {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> shipped() {
  return {std::string(TRAMUTEX_SOURCE_DIR) + "/examples",
          std::string(TRAMUTEX_SOURCE_DIR) + "/tabelle"};
}

TEST(IndovinaCorpusTest, GoalsHoldOnASampleWithTheShippedTables) {
  std::vector<candidate> tables = corpus::load_candidates(shipped());
  ASSERT_EQ(tables.size(), 21u);
  corpus::results r = corpus::run(tables, 5);
  ASSERT_GT(r.own_1k.files, 20);
  EXPECT_EQ(corpus::missed_goals(r), "") << corpus::table_of(r);
}

TEST(IndovinaCorpusTest, GoalsHoldOnASampleWithThirtyPublicTablesMore) {
  testutil::scratch_dir dir;
  ASSERT_EQ(corpus::import_public_tables(dir.path().string()), 30);
  std::vector<std::string> folders = shipped();
  folders.push_back(dir.path().string());
  std::vector<candidate> tables = corpus::load_candidates(folders);
  ASSERT_EQ(tables.size(), 51u);
  corpus::results r = corpus::run(tables, 7);
  ASSERT_GT(r.own_1k.files, 20);
  EXPECT_EQ(corpus::missed_goals(r), "") << corpus::table_of(r);
}

}  // namespace
}  // namespace tramuta
