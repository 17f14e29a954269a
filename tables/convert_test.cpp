// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/convert.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/test_util.h"

namespace platform = records::platform;
namespace testutil = records::testutil;

namespace tables {

namespace {

// A table with the given (byte code, dot code) pairs.
void fill(codes& t, std::initializer_list<std::pair<int, std::int32_t>> pairs) {
  // Clearing first matters because build_kod reads entries 33 to 255 of both tables, and takes 0
  // to mean that a byte code has no dot code.
  for (auto& k : t) k = 0;
  for (auto [i, d] : pairs) t[i] = d;
}

TEST(BuildKodTest, ControlCodesAndBlankPassUnchanged) {
  codes kod1, kod2, kod;
  // Dot code 1 links the two tables: source byte 65 carries it and target byte 97 does too, so
  // kod[65] becomes 97.
  fill(kod1, {{65, 1}});
  fill(kod2, {{97, 1}});
  build_kod(kod1, kod2, kod, [](std::int32_t) {});
  for (int i = 1; i <= 32; ++i) EXPECT_EQ(kod[i], i);
  EXPECT_EQ(kod[0], 0);
  EXPECT_EQ(kod[65], 97);
  EXPECT_EQ(kod[66], 0);  // no dot code in the source table
  EXPECT_EQ(kod[256], 0);
}

TEST(BuildKodTest, HighestTargetByteWinsAndUnmatchedReportedInOrder) {
  codes kod1, kod2, kod;
  // Bytes 67 and 70 share dot code 99, which the target lacks. The pairs may stand in any order,
  // since fill stores each by its index.
  fill(kod1, {{65, 7}, {70, 99}, {66, 5}, {67, 99}, {68, 3}});
  // Dot code 7 sits at 40, 97 and 200. The search runs upwards and overwrites earlier hits, so 200
  // is what remains for byte 65.
  fill(kod2, {{40, 7}, {97, 7}, {200, 7}, {50, 5}, {100, 3}, {255, 3}});
  std::vector<std::int32_t> unmatched;
  build_kod(kod1, kod2, kod, [&](std::int32_t d) { unmatched.push_back(d); });
  EXPECT_EQ(kod[65], 200);
  EXPECT_EQ(kod[66], 50);
  EXPECT_EQ(kod[67], 0);
  EXPECT_EQ(kod[70], 0);
  EXPECT_EQ(kod[68], 255);  // the last byte code that can win
  // There is one report per source byte code, not per dot code, so 99 comes twice.
  EXPECT_EQ(unmatched, (std::vector<std::int32_t>{99, 99}));
}

TEST(BuildKodTest, SameTableBothSidesMapsSharedCellsToTheHighest) {
  codes t, kod;
  // Even with one table on both sides the map is not the identity: 65 and 97 share dot code 1, so
  // both go to 97, while 66 has 12 to itself.
  fill(t, {{65, 1}, {97, 1}, {66, 12}});
  build_kod(t, t, kod, [](std::int32_t) { ADD_FAILURE(); });
  EXPECT_EQ(kod[65], 97);
  EXPECT_EQ(kod[97], 97);
  EXPECT_EQ(kod[66], 66);
}

// A map that adds 1 to every byte code from 33 to 254.
void shift_map(codes& kod) {
  codes kod1, kod2;
  for (int i = 0; i <= 256; ++i) kod1[i] = kod2[i] = 0;
  // Dot code i stands at byte i in the source and at i + 1 in the target, so 65 maps to 66.
  // Stopping at 254 keeps i + 1 within 255, the last code the search looks at. Byte 255 gets no
  // dot code and therefore maps to 0.
  for (int i = 33; i <= 254; ++i) {
    kod1[i] = i;
    kod2[i + 1] = i;
  }
  build_kod(kod1, kod2, kod, [](std::int32_t) {});
}

// Predicts the output of shift_map for input without a byte 255, which this leaves alone but the
// map turns into 0. The unsigned char keeps bytes above 127 from comparing as negative.
std::string shifted(const std::string& in) {
  std::string out;
  for (unsigned char c : in) out.push_back(static_cast<char>(c >= 33 && c <= 254 ? c + 1 : c));
  return out;
}

// The letters A to Z repeated, so the data holds neither a 26 nor a zero byte that could affect
// where it ends.
std::string letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
  return s;
}

struct pass_case {
  const char* what;
  std::string source;
  std::string expected;
};

TEST(ConvertFileTest, OutputHoldsOneBytePerByteBeforeTheEnd) {
  codes kod;
  shift_map(kod);
  std::string ctl = "\x09\x0a\x0c\x0d\x20";
  // The sizes lie around the 512-byte record. 511 letters and a zero fill one record exactly, so
  // the zero stays. 600 letters and three zeros make 603 bytes, leaving 91 in the last record,
  // whose trailing zeros are dropped.
  pass_case cases[] = {
      {"empty source", "", ""},
      {"control bytes unchanged", "A" + ctl + "B", "B" + ctl + "C"},
      {"byte without dot code", "A\xff", std::string("B") + '\0'},
      {"byte 0 stays 0", std::string("A\0B", 3), std::string("B\0C", 3)},
      {"511 bytes", letters(511), shifted(letters(511))},
      {"512 bytes", letters(512), shifted(letters(512))},
      {"513 bytes", letters(513), shifted(letters(513))},
      {"1024 bytes", letters(1024), shifted(letters(1024))},
      {"a 26 ends the data",
       "ABC\x1a"
       "DEF",
       "BCD"},
      {"a full last record keeps its trailing zeros", letters(511) + '\0',
       shifted(letters(511)) + '\0'},
      {"a short last record drops its trailing zeros", letters(600) + std::string(3, '\0'),
       shifted(letters(600))},
  };
  for (const pass_case& c : cases) {
    // A new directory for each case keeps the entry count below independent of the cases before
    // it.
    testutil::scratch_dir s;
    std::string src = s.put("in.bra", c.source);
    std::string out = s.file("in-cnv.txt");
    pass_result r = convert_bytes(src, out, kod);
    ASSERT_EQ(r.status, pass_status::ok) << c.what << ": " << r.reason;
    // The expected text has no byte 26: the end marker that close_output writes does not show in
    // the finished file.
    EXPECT_EQ(testutil::slurp(out), c.expected) << c.what;
    EXPECT_EQ(r.bytes, static_cast<long long>(c.expected.size())) << c.what;
    // Just the source and the output may remain, so a leftover working file would fail the case.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.path()), {}), 2) << c.what;
  }
}

TEST(ConvertFileTest, ShorterOutputReplacesALongerOne) {
  codes kod;
  shift_map(kod);
  testutil::scratch_dir s;
  std::string src = s.put("a.bra", "ABC");
  // The former file is 1000 bytes long and the new one 3, so writing over it in place would leave
  // an old tail behind.
  std::string out = s.put("a-cnv.txt", letters(1000));
  ASSERT_EQ(convert_bytes(src, out, kod).status, pass_status::ok);
  EXPECT_EQ(testutil::slurp(out), "BCD");
}

TEST(ConvertFileTest, MissingSourceCreatesNothing) {
  codes kod;
  shift_map(kod);
  testutil::scratch_dir s;
  pass_result r = convert_bytes(s.file("manca.bra"), s.file("manca-cnv.txt"), kod);
  EXPECT_EQ(r.status, pass_status::no_source);
  EXPECT_TRUE(std::filesystem::is_empty(s.path()));
}

TEST(ConvertFileTest, OutputThatCannotBeWrittenLeavesNothingBehind) {
  codes kod;
  shift_map(kod);
  testutil::scratch_dir s;
  std::string src = s.put("a.bra", "ABC");
  // A directory already holds the output's name, so no file can take its place.
  std::filesystem::create_directory(s.file("a-cnv.txt"));
  pass_result r = convert_bytes(src, s.file("a-cnv.txt"), kod);
  EXPECT_EQ(r.status, pass_status::no_output);
  EXPECT_NE(r.reason.kind, platform::why::none);
  EXPECT_TRUE(std::filesystem::is_directory(s.file("a-cnv.txt")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.path()), {}), 2);

  // Here the output's parent directory does not exist.
  r = convert_bytes(src, s.file("manca/a-cnv.txt"), kod);
  EXPECT_EQ(r.status, pass_status::no_output);
  EXPECT_NE(r.reason.kind, platform::why::none);
}

TEST(ConvertFileTest, FullFileSystemKeepsTheFormerOutput) {
  codes kod;
  shift_map(kod);
  testutil::scratch_dir s;
  // 1 << 20 is 1,048,576 bytes, sixteen times the 64k file system mounted below, so the output
  // cannot fit.
  std::string src = s.put("big.bra", letters(1 << 20));
  std::string small = s.file("small");
  std::filesystem::create_directory(small);
  // Mounting needs privileges that a test run often lacks, hence the skip instead of a failure.
  if (mount("tramutex-test", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here";
  // The former output must be written after the mount, or the mounted file system would hide it.
  std::string out = small + "/big-cnv.txt";
  { std::ofstream(out, std::ios::binary) << "former"; }
  pass_result r = convert_bytes(src, out, kod);
  EXPECT_EQ(r.status, pass_status::no_output);
  EXPECT_NE(r.reason.kind, platform::why::none);
  EXPECT_EQ(testutil::slurp(out), "former");
  // The former output is the sole entry, so the partial new one is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(small), {}), 1);
  // The checks since the mount are EXPECTs, which carry on after a failure, so the unmount is
  // still reached. A directory cannot be removed while something is mounted on it.
  umount(small.c_str());
}

TEST(ConvertFileTest, SamplePrintFileBetweenRealTables) {
  codes kod1, kod2, kod;
  ASSERT_EQ(load_table(TRAMUTEX_SOURCE_DIR "/examples/brf.cod", kod1).status, load_status::ok);
  ASSERT_EQ(load_table(TRAMUTEX_SOURCE_DIR "/examples/italiano.cod", kod2).status, load_status::ok);
  // Each dot code used in the source table must also occur in the target, or the test fails here
  // and names it.
  build_kod(kod1, kod2, kod, [](std::int32_t d) { ADD_FAILURE() << "unmatched " << d; });
  testutil::scratch_dir s;
  std::string out = s.file("dante-cnv.txt");
  ASSERT_EQ(convert_bytes(TRAMUTEX_SOURCE_DIR "/examples/dante.brf", out, kod).status,
            pass_status::ok);
  EXPECT_EQ(testutil::slurp(out),
            testutil::slurp(TRAMUTEX_SOURCE_DIR "/tests/data/dante-brf-a-italiano.txt"));
}

}  // namespace

}  // namespace tables
