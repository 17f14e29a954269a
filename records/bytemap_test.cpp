// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/bytemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace records {

namespace {

// Checks byte mapping and counting against plain loops over the same data. Mapping runs the
// default way and each available vector way over several tables, offsets and lengths, then
// map_bytes once with source and destination the same. Counting starts from non-zero counts, so
// that adding can be told from overwriting. The generators have fixed seeds, so a failure comes
// back on the next run.
TEST(MapBytesTest, SameAsOneByteAtATime) {
  std::mt19937 gen(2026);
  std::vector<unsigned char> identity(256);
  std::iota(identity.begin(), identity.end(), 0);
  std::vector<unsigned char> reversed(identity.rbegin(), identity.rend());
  std::vector<unsigned char> shuffled = identity;
  std::shuffle(shuffled.begin(), shuffled.end(), gen);
  std::vector<unsigned char> zeros(256, 0);
  std::vector<unsigned char> ramp(256);  // every row of the table different
  // 37 is odd, so this takes each byte value once: 0 gives 11, 1 gives 48, 7 gives 14.
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<unsigned char>((i * 37 + 11) % 256);
  const std::vector<unsigned char>* tables[] = {&identity, &reversed, &shuffled, &zeros, &ramp};

  // Every byte value, at every place of a vector, and lengths around the
  // vector width, from offsets that are not aligned.
  std::vector<unsigned char> all(256 * 3 + 77);
  // 131 is odd, so 256 bytes in a row hold every value; the furthest read ends at 31 + 700 = 731
  // of 845.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(i * 131);
  for (const auto* t : tables) {
    for (std::size_t offset : {0, 1, 7, 31}) {
      // Length 100 leaves 4 bytes after three AVX2 steps and 36 after one AVX-512 step, so wide
      // loops and tails both run.
      for (std::size_t n : {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 256, 700}) {
        std::vector<unsigned char> want(n), got(n);
        map_bytes_portable(want.data(), all.data() + offset, n, t->data());
        map_bytes(got.data(), all.data() + offset, n, t->data());
        EXPECT_EQ(got, want) << "offset " << offset << " length " << n;
        // Every vector way this processor has, not only the one map_bytes takes.
        for (map_kind k : {map_kind::avx2, map_kind::avx512vbmi}) {
          if (!map_kind_available(k)) continue;
          std::vector<unsigned char> way(n);
          map_bytes_with(k, way.data(), all.data() + offset, n, t->data());
          EXPECT_EQ(way, want) << "way " << static_cast<int>(k) << " offset " << offset
                               << " length " << n;
        }
        // Holds the reference itself to the table, or an error shared by all the ways would pass.
        for (std::size_t i = 0; i < n; ++i)
          ASSERT_EQ(want[i], (*t)[all[offset + i]]) << "the portable map at " << i;
      }
    }
  }
  // A way the processor lacks is skipped without failing, so the report records which ones were
  // there.
  RecordProperty("avx2", map_kind_available(map_kind::avx2) ? "yes" : "no");
  RecordProperty("avx512vbmi", map_kind_available(map_kind::avx512vbmi) ? "yes" : "no");
}

TEST(MapBytesTest, InPlace) {
  std::mt19937 gen(7);
  std::vector<unsigned char> table(256), data(100000);
  for (auto& b : table) b = static_cast<unsigned char>(gen());
  for (auto& b : data) b = static_cast<unsigned char>(gen());
  std::vector<unsigned char> want(data.size());
  // Worked out before the call, which overwrites data.
  for (std::size_t i = 0; i < data.size(); ++i) want[i] = table[data[i]];
  map_bytes(data.data(), data.data(), data.size(), table.data());
  EXPECT_EQ(data, want);
  RecordProperty("vectorised", map_bytes_vectorised() ? "yes" : "no");
}

TEST(CountBytesTest, SameAsOneByteAtATime) {
  std::mt19937 gen(99);
  std::vector<unsigned char> data(70001);
  for (auto& b : data) b = static_cast<unsigned char>(gen() % 7 == 0 ? 200 : gen());
  // Lengths under 4 use only the single-byte loop, 4 only the four-at-a-time loop; 5 and 70001
  // leave one byte over.
  for (std::size_t n : {0, 1, 3, 4, 5, 1000, 70001}) {
    std::vector<long long> want(256, 5), got(256, 5);  // counts are added to
    for (std::size_t i = 0; i < n; ++i) ++want[data[i]];
    count_bytes(data.data(), n, got.data());
    EXPECT_EQ(got, want) << n << " bytes";
  }
}

TEST(CountBytesTest, TallyOfShortRunsAsOneCount) {
  std::mt19937 gen(5);
  std::vector<unsigned char> data(100000);
  for (auto& b : data) b = static_cast<unsigned char>(gen() % 3 == 0 ? 7 : gen());
  std::vector<long long> want(256, 2), got(256, 2);
  count_bytes(data.data(), data.size(), want.data());
  byte_tally t;
  for (std::size_t at = 0; at < data.size();) {
    // Runs are 0 to 8 bytes. An empty one leaves at where it is and the loop draws again; the cap
    // makes the last run stop at the end of data.
    const std::size_t n = std::min<std::size_t>(gen() % 9, data.size() - at);
    t.add(data.data() + at, n);
    at += n;
  }
  t.add_to(got.data());
  EXPECT_EQ(got, want);
  t.add_to(got.data());  // nothing more since
  EXPECT_EQ(got, want);
}

}  // namespace

}  // namespace records
