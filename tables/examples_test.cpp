// SPDX-License-Identifier: LGPL-2.1-or-later
// The sample tables of examples/ against the shipped tables of data/tables/,
// which are the reference: examples/SOURCES.md says which map equals which.
#include <gtest/gtest.h>

#include <string>

#include "tables/leggicod.h"

namespace tables {

namespace {

// Loads sample tables and shipped tables side by side and compares them entry by entry. Both paths
// are built from the source folder, so the working folder has no influence. load hands back the
// status with the codes, and each test asserts it before it looks at the map.
const std::string root = TRAMUTEX_SOURCE_DIR;

struct loaded {
  load_result r;
  // Zeroed first, so an entry that the loader doesn't set compares as 0.
  codes kod = {};
};

loaded load(const std::string& name) {
  loaded l;
  l.r = load_table(root + "/" + name, l.kod);
  return l;
}

TEST(ExampleTablesTest, ThreeSamplesHoldTheMapsOfShippedTables) {
  for (const char* name : {"italiano.cod", "francese.cod", "tedesco.cod"}) {
    loaded sample = load(std::string("examples/") + name);
    loaded shipped = load(std::string("data/tables/") + name);
    ASSERT_EQ(sample.r.status, load_status::ok) << name;
    ASSERT_EQ(shipped.r.status, load_status::ok) << name;
    for (int b = 0; b <= 256; ++b) EXPECT_EQ(sample.kod[b], shipped.kod[b]) << name << " " << b;
  }
}

TEST(ExampleTablesTest, BrfIsBrailleAsciiWithoutByte127) {
  loaded sample = load("examples/brf.cod");
  loaded shipped = load("data/tables/braille-ascii.cod");
  ASSERT_EQ(sample.r.status, load_status::ok);
  ASSERT_EQ(shipped.r.status, load_status::ok);
  for (int b = 0; b <= 256; ++b) {
    // The one expected difference, pinned by the two checks after the loop.
    if (b == 127) continue;
    EXPECT_EQ(sample.kod[b], shipped.kod[b]) << b;
  }
  EXPECT_EQ(sample.kod[127], 0);
  EXPECT_EQ(shipped.kod[127], 456);
}

}  // namespace

}  // namespace tables
