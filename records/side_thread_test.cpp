// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/side_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

TEST(SideCrewTest, EachJobDoneOnceBeforeItsWaitReturns) {
  // Jobs on slots in turn, as a pass hands out parts: each slot's job is
  // waited for before the slot is started again, and its result is there
  // then; without threads, at once.
  for (unsigned threads : {0u, 1u, 3u}) {
    constexpr std::size_t slots = 5;
    std::vector<long long> given(slots), done(slots);
    std::vector<int> runs(slots);
    {
      side_crew crew(threads, [&](std::size_t k) {
        long long x = given[k];
        for (int i = 0; i < 1000; ++i) x = x * 31 % 1000003;  // some work
        done[k] = x;
        ++runs[k];
      });
      for (long long job = 0; job < 400; ++job) {
        const std::size_t k = static_cast<std::size_t>(job) % slots;
        if (job >= static_cast<long long>(slots)) {
          crew.wait(k);
          long long x = given[k];
          for (int i = 0; i < 1000; ++i) x = x * 31 % 1000003;
          ASSERT_EQ(done[k], x) << threads << " threads, job "
                                << job - static_cast<long long>(slots);
        }
        given[k] = job + 1;
        crew.start(k);
        if (threads == 0) {
          EXPECT_EQ(runs[k], static_cast<int>(job / slots) + 1);
        }
      }
      EXPECT_LE(crew.threads(), threads);
    }  // the crew waits for the last jobs
    int total = 0;
    for (int r : runs) total += r;
    EXPECT_EQ(total, 400) << threads << " threads";
  }
}

}  // namespace

}  // namespace records
