// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/side_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace records {

namespace {

TEST(SideThreadTest, EveryByteOnceAndInOrder) {
  // Pieces of random sizes, through room and commit or through put, past
  // several blocks; the work sees the bytes in their order, each once, and
  // all of them once finish has returned.
  std::mt19937 gen(8);
  std::string bytes(3'000'000, '\0');
  for (char& b : bytes) b = static_cast<char>(gen());
  for (bool by_put : {false, true}) {
    std::string seen;
    std::size_t calls = 0;
    side_thread t([&](const unsigned char* p, std::size_t n) {
      seen.append(reinterpret_cast<const char*>(p), n);
      ++calls;
    });
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(gen() % 100'000, bytes.size() - at);
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
      if (by_put) {
        t.put(p, n);
      } else {
        std::size_t room = 0;
        unsigned char* to = t.room(room);
        ASSERT_GE(room, side_thread::least_room);
        const std::size_t k = std::min(n, room);
        std::memcpy(to, p, k);
        t.commit(k);
        at += k;
        continue;
      }
      at += n;
    }
    t.finish();
    EXPECT_GT(calls, 5u);  // in blocks, not at the end only
    EXPECT_TRUE(seen == bytes) << (by_put ? "put" : "room and commit");
  }
}

}  // namespace

}  // namespace records
