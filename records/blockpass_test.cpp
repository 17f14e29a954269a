// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/blockpass.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "records/blockfile.h"
#include "records/bytemap.h"
#include "records/test_util.h"
#include "records/units.h"

namespace records {

namespace {

struct outcome {
  std::string out;
  long long bytes = 0;
  std::int32_t rnp = 0, rnr = 0, wnp = 0, wnr = 0, fine = 0;
  std::vector<std::int32_t> after;  // what karfile hands out after the pass
  std::vector<long long> counts = std::vector<long long>(256, 0);  // of the source bytes
};

// Converts in through map with the pass, or with the byte loop it stands for,
// on a thread of its own: both start from a fresh block state.
outcome run(const testutil::scratch_dir& s, const std::string& in, const std::int32_t* map,
            bool fast, bool counted = false) {
  std::string src = s.put("in.bra", in);
  std::string dst = s.file(fast ? "fast.txt" : "slow.txt");
  outcome o;
  std::thread([&] {
    EXPECT_EQ(open_read(1, src, kind::block), io::ok);
    EXPECT_EQ(open_write(2, dst, kind::block), io::ok);
    filereset(1);
    filereset(2);
    if (fast && counted) {
      unsigned char m[256];
      for (int i = 0; i < 256; ++i) m[i] = static_cast<unsigned char>(map[i]);
      o.bytes = passfile(1, 2, m, o.counts.data());
    } else if (fast) {
      o.bytes = passfile(1, 2, map);
    } else {
      for (std::int32_t b; (b = karfile(1)) != end_marker; ++o.bytes) {
        scrifile(2, map[b]);
        ++o.counts[static_cast<std::size_t>(b)];
      }
    }
    o.rnp = blocks.reader().np[1];
    o.rnr = blocks.reader().nr[1];
    o.wnp = blocks.writer().np[2];
    o.wnr = blocks.writer().nr[2];
    o.fine = blocks.end_of_data();
    scrifile(2, kar26);
    // A byte 26 inside the data ends the pass; the reader goes on after it.
    for (int i = 0; i < 1100; ++i) o.after.push_back(karfile(1));
    (void)close_unit(1);
    EXPECT_EQ(close_unit(2), io::ok);
  }).join();
  o.out = testutil::slurp(dst);
  return o;
}

TEST(PassfileTest, SameAsTheByteLoop) {
  std::int32_t map[257];
  for (int i = 0; i < 257; ++i) map[i] = (i * 7 + 3) % 256;
  for (std::int32_t& m : map)
    if (m == 26) m = 0;  // a conversion map never writes the end marker
  std::mt19937 gen(12345);
  // Up to several runs of whole records read at once (a MiB); from the
  // second run on, they are written on the pass's writer thread.
  const std::size_t whole_run = 2048 * 512;
  const std::size_t sizes[] = {0,
                               1,
                               100,
                               511,
                               512,
                               513,
                               1023,
                               1024,
                               1025,
                               5000,
                               70000,
                               whole_run - 1,
                               whole_run,
                               whole_run + 1,
                               whole_run + 512,
                               3 * whole_run + 700,
                               3 * whole_run};
  for (std::size_t size : sizes) {
    for (int variant = 0; variant < 6; ++variant) {
      std::string in(size, '\0');
      for (char& c : in) c = static_cast<char>(gen() % 256);
      for (char& c : in)
        if (c == 26) c = 27;
      if (variant == 1 && size > 0) in[gen() % size] = 26;  // a 26 somewhere
      if (variant == 2 && size > 3) in.replace(size - 3, 3, std::string("\0\x1a\0", 3));
      if (variant == 3 && size > 700) in[600] = 26;  // inside a complete record
      if (variant == 4 && size > whole_run + 600) in[whole_run + 599] = 26;  // in the second run
      if (variant == 5 && size > 2 * whole_run) in[2 * whole_run] = 26;      // first byte of a run
      testutil::scratch_dir s;
      outcome slow = run(s, in, map, false);
      outcome fast = run(s, in, map, true, variant % 2 == 1);
      SCOPED_TRACE("size " + std::to_string(size) + " variant " + std::to_string(variant));
      if (variant % 2 == 1) {
        EXPECT_EQ(fast.counts, slow.counts);
      }
      EXPECT_EQ(fast.out.size(), slow.out.size());
      EXPECT_TRUE(fast.out == slow.out);
      EXPECT_EQ(fast.bytes, slow.bytes);
      EXPECT_EQ(fast.rnp, slow.rnp);
      EXPECT_EQ(fast.rnr, slow.rnr);
      EXPECT_EQ(fast.wnp, slow.wnp);
      EXPECT_EQ(fast.wnr, slow.wnr);
      EXPECT_EQ(fast.fine, slow.fine);
      EXPECT_EQ(fast.after, slow.after);
    }
  }
}

// A write that fails while the next run is read and mapped, beyond the
// file-size limit (its signal ignored): the pass stops within a run or two
// of it instead of reading the whole source, the close reports the failure,
// and neither a temporary nor a partial output is left; the former output
// stays as it was.
TEST(PassfileTest, AWriteThatFailsDuringTheRunsIsReported) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  constexpr rlim_t limit = (3u << 20) + 100;  // inside the fourth run of a MiB
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < limit) GTEST_SKIP() << "file-size limit";
  testutil::scratch_dir s;
  constexpr std::size_t size = 32u << 20;
  std::string in(size, 'a');
  for (std::size_t i = 0; i < size; ++i) in[i] = static_cast<char>('!' + i % 90);
  s.put("in.bra", in);
  s.put("out.txt", "former");
  std::int32_t map[257];
  for (int i = 0; i < 257; ++i) map[i] = i == 26 ? 0 : i;
  long long bytes = 0;
  std::int32_t records_read = 0;
  io closed = io::ok;
  platform::failure reason;
  rlimit cut = old;
  cut.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
  std::signal(SIGXFSZ, SIG_IGN);
  std::thread([&] {
    EXPECT_EQ(open_read(1, "in.bra", kind::block), io::ok);
    EXPECT_EQ(open_write(2, "out.txt", kind::block), io::ok);
    filereset(1);
    filereset(2);
    bytes = passfile(1, 2, map);
    records_read = blocks.reader().nr[1];
    scrifile(2, kar26);
    (void)close_unit(1);
    closed = close_unit(2);
    reason = unit_reason(2);
  }).join();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(closed, io::error);
  EXPECT_EQ(reason.number, EFBIG) << reason;
  EXPECT_LE(records_read, (6 << 20) / 512) << "read on after the failed write";
  EXPECT_LT(bytes, 6LL << 20);
  EXPECT_EQ(testutil::entries(s.path()), "in.bra out.txt");
  EXPECT_EQ(testutil::slurp("out.txt"), "former");
}

// Reads in with karfile_run in runs of at most step bytes, or byte by byte
// with karfile, and writes what it read with scrifile_run or scrifile.
outcome copy(const testutil::scratch_dir& s, const std::string& in, std::size_t step, bool runs) {
  std::string src = s.put("in.bra", in);
  std::string dst = s.file(runs ? "runs.txt" : "bytes.txt");
  outcome o;
  std::thread([&] {
    EXPECT_EQ(open_read(1, src, kind::block), io::ok);
    EXPECT_EQ(open_write(2, dst, kind::block), io::ok);
    filereset(1);
    filereset(2);
    if (runs) {
      std::string buf(step, '\0');
      auto* b = reinterpret_cast<unsigned char*>(buf.data());
      for (bool ended = false; !ended;) {
        std::size_t n = karfile_run(1, b, step, ended);
        EXPECT_TRUE(n == step || ended) << n;
        scrifile_run(2, b, n);
        o.bytes += static_cast<long long>(n);
      }
    } else {
      for (std::int32_t b; (b = karfile(1)) != end_marker; ++o.bytes) scrifile(2, b);
    }
    o.rnp = blocks.reader().np[1];
    o.rnr = blocks.reader().nr[1];
    o.wnp = blocks.writer().np[2];
    o.wnr = blocks.writer().nr[2];
    o.fine = blocks.end_of_data();
    scrifile(2, kar26);
    (void)close_unit(1);
    EXPECT_EQ(close_unit(2), io::ok);
  }).join();
  o.out = testutil::slurp(dst);
  return o;
}

TEST(RunsTest, SameAsTheByteLoop) {
  std::mt19937 gen(54321);
  const std::size_t sizes[] = {0, 1, 511, 512, 513, 1024, 1025, 5000};
  const std::size_t steps[] = {1, 3, 511, 512, 513, 4096, 65536};
  for (std::size_t size : sizes) {
    for (int variant = 0; variant < 3; ++variant) {
      std::string in(size, '\0');
      for (char& c : in) c = static_cast<char>('!' + gen() % 200);
      if (variant == 1 && size > 700) in[600] = 26;  // inside a complete record
      if (variant == 2 && size > 3) in.replace(size - 3, 3, std::string("\0\x1a\0", 3));
      for (std::size_t step : steps) {
        testutil::scratch_dir s;
        outcome bytes = copy(s, in, step, false);
        outcome runs = copy(s, in, step, true);
        SCOPED_TRACE("size " + std::to_string(size) + " variant " + std::to_string(variant) +
                     " step " + std::to_string(step));
        EXPECT_EQ(runs.out, bytes.out);
        EXPECT_EQ(runs.bytes, bytes.bytes);
        EXPECT_EQ(runs.rnp, bytes.rnp);
        EXPECT_EQ(runs.rnr, bytes.rnr);
        EXPECT_EQ(runs.wnp, bytes.wnp);
        EXPECT_EQ(runs.wnr, bytes.wnr);
        EXPECT_EQ(runs.fine, bytes.fine);
      }
    }
  }
}

// The bytes given to a sink in pieces of random sizes, or to scrifile_run at
// once: the file and the writer's state after the end request.
struct sunk {
  std::string file;
  std::int32_t np = 0, nr = 0;
  long long committed = 0;
};

sunk through_sink(const testutil::scratch_dir& s, const std::string& bytes, bool sink,
                  unsigned seed) {
  sunk o;
  const std::string name = s.file(sink ? "sink.txt" : "run.txt");
  std::thread([&] {
    EXPECT_EQ(open_write(2, name, kind::block), io::ok);
    filereset(2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (sink) {
      std::mt19937 gen(seed);
      run_sink out(2);
      for (std::size_t at = 0; at < bytes.size();) {
        // Sometimes less than the room asked for, sometimes all of it.
        const std::size_t ask = 1 + gen() % run_sink::most_room;
        const std::size_t n =
            std::min({ask, bytes.size() - at, std::size_t{gen() % 3 == 0 ? ask : gen() % 700}});
        std::memcpy(out.room(ask), p + at, n);
        out.commit(n);
        at += n;
      }
      out.finish();
      o.committed = out.committed();
    } else {
      scrifile_run(2, p, bytes.size());
    }
    o.np = blocks.writer().np[2];
    o.nr = blocks.writer().nr[2];
    scrifile(2, kar26);
    EXPECT_EQ(close_unit(2), io::ok);
  }).join();
  o.file = testutil::slurp(name);
  return o;
}

TEST(RunSinkTest, SameAsOneRunOfTheWriter) {
  std::mt19937 gen(21);
  constexpr std::size_t mib = std::size_t{1} << 20;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{512}, std::size_t{66047}, std::size_t{66048},
        std::size_t{66049}, mib - 1, mib, mib + 512, 2 * mib + 513, 4 * mib, 5 * mib + 77}) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(gen() % 25 + 'a');  // no byte 26
    testutil::scratch_dir s;
    const sunk want = through_sink(s, bytes, false, 0);
    for (unsigned seed : {1u, 2u}) {
      const sunk got = through_sink(s, bytes, true, seed);
      EXPECT_EQ(got.committed, static_cast<long long>(size));
      ASSERT_EQ(got.file.size(), size);
      EXPECT_TRUE(got.file == want.file) << size << " bytes";
      EXPECT_EQ(got.np, want.np) << size << " bytes";
      EXPECT_EQ(got.nr, want.nr) << size << " bytes";
    }
  }
}

}  // namespace

}  // namespace records
