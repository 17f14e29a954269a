// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/blockfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "records/blockpass.h"
#include "records/test_util.h"
#include "records/units.h"

namespace records {

namespace {

using testutil::entries;
using testutil::lay;
using testutil::open_descriptors;
using testutil::scratch_dir;
using testutil::slurp;

// L bytes that hold neither 0 nor 26, different at neighbouring positions.
std::string pattern(std::size_t len) {
  std::string s(len, ' ');
  for (std::size_t i = 0; i < len; ++i) s[i] = static_cast<char>(30 + i % 211);
  return s;
}

// Opens name on unit u as a block file and sets the unit up for it.
void open_block(int u, const std::string& name) {
  ASSERT_EQ(open_read(u, name, kind::block), io::ok) << name;
  filereset(u);
}

std::vector<std::int32_t> calls(int u, std::size_t n) {
  std::vector<std::int32_t> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(karfile(u));
  return v;
}

// The first difference between what came and the first `data` bytes of the
// file followed by end markers; empty when there is none.
std::string mismatch(const std::vector<std::int32_t>& got, const std::string& file,
                     std::size_t data) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    std::int32_t want = i < data ? static_cast<unsigned char>(file[i]) : 26;
    if (got[i] != want)
      return "call " + std::to_string(i + 1) + " gave " + std::to_string(got[i]) + ", not " +
             std::to_string(want);
  }
  return {};
}

// Writes codes to name through unit u, then the end request, and closes it.
void write_codes(int u, const std::string& name, const std::vector<std::int32_t>& codes,
                 std::int32_t end = kar26) {
  ASSERT_EQ(open_write(u, name, kind::block), io::ok);
  filereset(u);
  for (std::int32_t c : codes) scrifile(u, c);
  scrifile(u, end);
}

std::vector<std::int32_t> codes_of(const std::string& s) {
  std::vector<std::int32_t> v;
  for (char c : s) v.push_back(static_cast<unsigned char>(c));
  return v;
}

// ---- Reader -----------------------------------------------------------------

struct span {
  std::size_t from, to;  // positions counted from 1
  char byte;
};

TEST(KarfileTest, ResultingData) {
  struct {
    const char* what;
    std::size_t len;
    std::vector<span> set;  // bytes laid over the pattern
    std::size_t data;       // bytes handed out before the 26s
  } cases[] = {
      {"empty file", 0, {}, 0},
      {"512 bytes, last byte 0", 512, {{512, 512, 0}}, 512},
      {"512 bytes, last bytes 26 and 0", 512, {{511, 511, 26}, {512, 512, 0}}, 512},
      {"513 bytes, last byte 0", 513, {{513, 513, 0}}, 512},
      {"513 bytes, last byte 26", 513, {{513, 513, 26}}, 512},
      {"700 bytes, 690 to 700 zero", 700, {{690, 700, 0}}, 689},
      {"700 bytes, 0 at 600, letter at 700", 700, {{600, 600, 0}, {700, 700, 'A'}}, 700},
      {"600 bytes, trailing 26, 0, 26", 600, {{598, 598, 26}, {599, 599, 0}, {600, 600, 26}}, 597},
      {"600 bytes, trailing 26s", 600, {{580, 600, 26}}, 579},
      {"600 bytes, 26 inside the short record", 600, {{550, 550, 26}}, 600},
      {"1 byte", 1, {}, 1},
      {"1 byte 0", 1, {{1, 1, 0}}, 0},
      {"short record of zeros only", 520, {{513, 520, 0}}, 512},
      {"1024 bytes", 1024, {{1024, 1024, 0}}, 1024},
      {"1024 bytes, trailing 26s", 1024, {{1000, 1024, 26}}, 1024},
      {"1000 bytes, 26 at 100", 1000, {{100, 100, 26}}, 1000},
      {"1000 bytes, 0 at 1 and 513", 1000, {{1, 1, 0}, {513, 513, 0}}, 1000},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    std::string file = pattern(c.len);
    for (const span& x : c.set)
      for (std::size_t pos = x.from; pos <= x.to; ++pos) file[pos - 1] = x.byte;
    lay("f.bin", file);
    open_block(1, "f.bin");
    // Where the data end, told before the reading, which it leaves as it was.
    EXPECT_EQ(blocks.data_end(1), static_cast<long long>(c.data)) << c.what;
    std::vector<std::int32_t> got = calls(1, c.len + 1100);
    EXPECT_EQ(mismatch(got, file, c.data), "") << c.what;
    ASSERT_EQ(close_unit(1), io::ok);
  }
}

TEST(KarfileTest, ResumeHandsOutTheByteAtTheOffsetNext) {
  // 1300 bytes, the last 40 of them zeros: the data end at 1260.
  std::string file = pattern(1300);
  for (std::size_t i = 1260; i < 1300; ++i) file[i] = 0;
  scratch_dir dir;
  lay("f.bin", file);
  for (std::size_t at : {0, 1, 300, 511, 512, 513, 1023, 1024, 1259, 1260, 1299}) {
    open_block(1, "f.bin");
    // Some reading first, elsewhere, and the end of the data told.
    (void)calls(1, 700);
    EXPECT_EQ(blocks.data_end(1), 1260);
    blocks.resume(1, static_cast<long long>(at));
    std::vector<std::int32_t> got = calls(1, 1300 - at + 600);
    EXPECT_EQ(mismatch(got, file.substr(at), at < 1260 ? 1260 - at : 0), "") << at;
    ASSERT_EQ(close_unit(1), io::ok);
  }
  EXPECT_EQ(blocks.data_end(1), -1);  // no file open on the unit
}

TEST(KarfileTest, AByte26InTheDataComesBackAndTheNextByteFollows) {
  scratch_dir dir;
  std::string file = pattern(1000);
  file[99] = 26;
  lay("f.bin", file);
  open_block(1, "f.bin");
  std::vector<std::int32_t> first = calls(1, 99);
  EXPECT_EQ(mismatch(first, file, 99), "");
  EXPECT_EQ(karfile(1), 26) << "call 100";
  EXPECT_EQ(karfile(1), static_cast<unsigned char>(file[100])) << "call 101";
  EXPECT_EQ(blocks.end_of_data(), 0);
}

TEST(KarfileTest, RecordCountersAroundTheEnd) {
  struct {
    std::size_t len, calls;
    std::int32_t nr, np, ifine;
  } cases[] = {
      {0, 1, 1, 1, 1},       {0, 513, 2, 1, 1},      {512, 512, 1, 512, 0}, {512, 513, 2, 1, 1},
      {1024, 1, 1, 1, 0},    {1024, 512, 1, 512, 0}, {1024, 513, 2, 1, 0},  {1024, 1024, 2, 512, 0},
      {1024, 1025, 3, 1, 1}, {1024, 1537, 4, 1, 1},  {700, 600, 2, 88, 1},  {700, 1025, 3, 1, 1},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    lay("f.bin", pattern(c.len));
    open_block(1, "f.bin");
    std::vector<std::int32_t> got = calls(1, c.calls);
    std::string state = "nr " + std::to_string(blocks.reader().nr[1]) + " np " +
                        std::to_string(blocks.reader().np[1]) + " ifine " +
                        std::to_string(blocks.end_of_data());
    EXPECT_EQ(state, "nr " + std::to_string(c.nr) + " np " + std::to_string(c.np) + " ifine " +
                         std::to_string(c.ifine))
        << c.len << " bytes after " << c.calls << " calls";
    EXPECT_EQ(got.back(),
              c.calls > c.len ? 26 : static_cast<unsigned char>(pattern(c.len)[c.calls - 1]))
        << c.len << " bytes, call " << c.calls;
    ASSERT_EQ(close_unit(1), io::ok);
  }
}

TEST(KarfileTest, FileresetStartsTheNextFileAtItsFirstByte) {
  scratch_dir dir;
  std::string a = pattern(1000), b = pattern(300);
  for (char& ch : b) ch = static_cast<char>(ch + 1);
  lay("a.bin", a);
  lay("b.bin", b);
  open_block(1, "a.bin");
  EXPECT_EQ(mismatch(calls(1, 700), a, 1000), "");
  ASSERT_EQ(close_unit(1), io::ok);
  open_block(1, "b.bin");
  EXPECT_EQ(mismatch(calls(1, 900), b, 300), "") << "second file";
  ASSERT_EQ(close_unit(1), io::ok);
  open_block(1, "a.bin");
  EXPECT_EQ(mismatch(calls(1, 1600), a, 1000), "") << "first file again, after its end";
}

TEST(KarfileTest, FileresetOnTheSameOpenFileRereadsIt) {
  scratch_dir dir;
  std::string a = pattern(1300);
  lay("a.bin", a);
  open_block(1, "a.bin");
  EXPECT_EQ(mismatch(calls(1, 600), a, 1300), "");
  filereset(1);
  EXPECT_EQ(mismatch(calls(1, 1400), a, 1300), "") << "after the reset";
  filereset(1);
  EXPECT_EQ(mismatch(calls(1, 1400), a, 1300), "") << "after the end and a reset";
}

TEST(KarfileTest, AUnitThatCannotBeReadAsABlockFileReadsAsEmpty) {
  scratch_dir dir;
  lay("t.txt", "testo\r\n");
  struct {
    const char* what;
    int u;
    bool open_text, open_write;
  } cases[] = {
      {"never opened", 7, false, false},
      {"a text file", 8, true, false},
      {"a block file being written", 10, false, true},
  };
  for (const auto& c : cases) {
    if (c.open_text) {
      ASSERT_EQ(open_read(c.u, "t.txt", kind::text), io::ok);
    }
    if (c.open_write) {
      ASSERT_EQ(open_write(c.u, "w.bin", kind::block), io::ok);
    }
    filereset(c.u);
    std::vector<std::int32_t> got = calls(c.u, 600);
    EXPECT_EQ(mismatch(got, "", 0), "") << c.what;
    EXPECT_EQ(blocks.end_of_data(), 1) << c.what;
    EXPECT_EQ(blocks.reader().nr[c.u], 2) << c.what;
    (void)close_unit(c.u);
  }
  EXPECT_EQ(slurp("t.txt"), "testo\r\n");
}

TEST(KarfileTest, OneEndOfDataFlagForAllUnits) {
  scratch_dir dir;
  // Record 1 of a.bin ends in zeros, which a complete load hands out.
  std::string a = pattern(1024);
  for (std::size_t i = 499; i < 512; ++i) a[i] = 0;
  lay("a.bin", a);
  lay("empty.bin", "");
  open_block(1, "a.bin");
  open_block(3, "empty.bin");
  EXPECT_EQ(mismatch(calls(1, 10), a, 1024), "");
  EXPECT_EQ(blocks.end_of_data(), 0);
  EXPECT_EQ(karfile(3), 26);
  EXPECT_EQ(blocks.end_of_data(), 1) << "the failed load on unit 3";
  write_codes(2, "w.bin", codes_of(pattern(600)));
  ASSERT_EQ(close_unit(2), io::ok);
  EXPECT_EQ(blocks.end_of_data(), 1) << "the writer does not touch the flag";
  // Unit 1 now reads its buffer as a record that did not load completely:
  // its trailing zeros are no longer handed out.
  std::vector<std::int32_t> got = calls(1, 502);
  EXPECT_EQ(mismatch(got, a.substr(10), 489), "") << "unit 1 under unit 3's flag";
  EXPECT_EQ(karfile(1), static_cast<unsigned char>(a[512])) << "record 2 loads completely";
  EXPECT_EQ(blocks.end_of_data(), 0);
}

// ---- Writer -----------------------------------------------------------------

TEST(ScrifileTest, ResultingFile) {
  struct {
    std::size_t len;
    std::int32_t nr_before_end, nr, np;  // full records written before and after the end request
  } cases[] = {
      {0, 0, 0, 1},   {1, 0, 0, 2},    {511, 0, 0, 512}, {512, 0, 1, 1},
      {513, 1, 1, 2}, {1024, 1, 2, 1}, {1025, 2, 2, 2},  {1500, 2, 2, 477},
  };
  scratch_dir dir;
  for (std::int32_t end : {kar26, std::int32_t{26}}) {
    for (const auto& c : cases) {
      std::string file = pattern(c.len);
      ASSERT_EQ(open_write(2, "out.bin", kind::block), io::ok);
      filereset(2);
      for (std::int32_t code : codes_of(file)) scrifile(2, code);
      if (c.len > 0) {  // the unit is set up by its first call
        EXPECT_EQ(blocks.writer().nr[2], c.nr_before_end)
            << c.len << " bytes, before the end request";
      }
      scrifile(2, end);
      EXPECT_EQ(blocks.writer().nr[2], c.nr) << c.len << " bytes";
      EXPECT_EQ(blocks.writer().np[2], c.np) << c.len << " bytes";
      ASSERT_EQ(close_unit(2), io::ok);
      EXPECT_EQ(slurp("out.bin"), file) << c.len << " bytes, end code " << end;
    }
  }
  EXPECT_EQ(entries(dir.path()), "out.bin");
}

TEST(ScrifileTest, OverwriteReplacesBytesOnTheFileAndInTheBuffer) {
  // 3 records and 100 bytes written: the last 100 are still in the buffer.
  // Pieces on the file, across a record, across the file and the buffer,
  // in the buffer, and at the very end.
  struct {
    long long at;
    std::size_t n;
  } pieces[] = {{0, 3}, {500, 30}, {1530, 20}, {1560, 40}, {1635, 1}};
  scratch_dir dir;
  std::string want = pattern(1636);
  ASSERT_EQ(open_write(2, "out.bin", kind::block), io::ok);
  filereset(2);
  scrifile_run(2, reinterpret_cast<const unsigned char*>(want.data()), want.size());
  ASSERT_EQ(blocks.writer().nr[2], 3);
  for (const auto& p : pieces) {
    const std::string x(p.n, 'x');
    blocks.overwrite(2, p.at, reinterpret_cast<const unsigned char*>(x.data()), x.size());
    want.replace(static_cast<std::size_t>(p.at), p.n, x);
  }
  // Beyond what was handed over: nothing.
  blocks.overwrite(2, 1636, reinterpret_cast<const unsigned char*>("y"), 1);
  EXPECT_EQ(blocks.writer().nr[2], 3);
  EXPECT_EQ(blocks.writer().np[2], 100);
  scrifile(2, kar26);
  ASSERT_EQ(close_unit(2), io::ok);
  EXPECT_EQ(slurp("out.bin"), want);
}

// A block file of several early write-back steps (8 MiB each) holds every
// byte when it is closed, and each way of ending it ends the flushes started
// on the way: nothing is left open, nor any temporary file. The write that
// fails is a real one: beyond the file-size limit, with its signal ignored.
TEST(ScrifileTest, ALargeFileEndsItsFlushesHoweverItEnds) {
  scratch_dir dir;
  const std::string part = pattern(1 << 20);
  constexpr int parts = 20;
  const std::size_t before = open_descriptors();
  enum class ending { closed, discarded, failed };
  for (ending e : {ending::closed, ending::discarded, ending::failed}) {
    const std::string name = e == ending::closed      ? "closed.bin"
                             : e == ending::discarded ? "discarded.bin"
                                                      : "failed.bin";
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    if (e == ending::failed) {
      if (old.rlim_max != RLIM_INFINITY && old.rlim_max < (12u << 20)) continue;
      rlimit cut = old;
      cut.rlim_cur = 12u << 20;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
      std::signal(SIGXFSZ, SIG_IGN);
    }
    ASSERT_EQ(open_write(2, name, kind::block), io::ok);
    filereset(2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
    for (int i = 0; i < parts; ++i) scrifile_run(2, bytes + i % 7, part.size() - i % 7);
    scrifile(2, kar26);
    if (e == ending::discarded) {
      discard_unit(2);
    } else {
      EXPECT_EQ(close_unit(2), e == ending::closed ? io::ok : io::error) << name;
    }
    if (e == ending::failed) {
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
      std::signal(SIGXFSZ, SIG_DFL);
    }
    EXPECT_EQ(open_descriptors(), before) << name;
  }
  EXPECT_EQ(entries("."), "closed.bin") << "no temporary, no failed or discarded file";
  std::string want;
  for (int i = 0; i < parts; ++i) want.append(part, i % 7);
  EXPECT_TRUE(slurp("closed.bin") == want) << "the closed file differs from what was written";
}

TEST(ScrifileTest, TheLowByteOfACodeIsWritten) {
  struct {
    std::vector<std::int32_t> codes;
    std::string want;
  } cases[] = {
      {{256 + 65}, "A"},    {{65 + 512, 0, 255}, std::string("A\0\xff", 3)},
      {{256 + 26}, "\x1a"},  // not the end request: only 26 and kar26 are
      {{-1}, "\xff"},       {{0, 0, 0}, std::string(3, '\0')},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    write_codes(2, "o.bin", c.codes);
    ASSERT_EQ(close_unit(2), io::ok);
    EXPECT_EQ(slurp("o.bin"), c.want) << "first code " << c.codes[0];
  }
}

TEST(ScrifileTest, AShorterFileOverALongerOne) {
  scratch_dir dir;
  lay("o.bin", pattern(1000));
  std::string file(100, 'k');
  write_codes(2, "o.bin", codes_of(file));
  ASSERT_EQ(close_unit(2), io::ok);
  EXPECT_EQ(slurp("o.bin"), file);
}

TEST(ScrifileTest, FileresetStartsANewFileAtRecordOne) {
  scratch_dir dir;
  write_codes(2, "a.bin", codes_of(pattern(700)));
  ASSERT_EQ(close_unit(2), io::ok);
  ASSERT_EQ(open_write(2, "b.bin", kind::block), io::ok);
  filereset(2);
  scrifile(2, 'x');
  EXPECT_EQ(blocks.writer().nr[2], 0);
  EXPECT_EQ(blocks.writer().np[2], 1);
  scrifile(2, 'y');
  scrifile(2, kar26);
  ASSERT_EQ(close_unit(2), io::ok);
  EXPECT_EQ(slurp("b.bin"), "xy");
  EXPECT_EQ(slurp("a.bin"), pattern(700));
}

// Everything the reader and the writer keep, as text.
std::string block_state() {
  std::string s = "ifine " + std::to_string(blocks.end_of_data());
  for (int u = 0; u < block_units; ++u)
    s += " | " + std::to_string(blocks.started(u)) + " " + std::to_string(blocks.reader().np[u]) +
         " " + std::to_string(blocks.reader().nr[u]) + " " + std::to_string(blocks.writer().np[u]) +
         " " + std::to_string(blocks.writer().nr[u]);
  return s;
}

TEST(BlockUnitsTest, UnitsOutsideTheTablesChangeNothing) {
  const std::string before = block_state();
  for (int u : {0, 41, 99, -1}) {
    filereset(u);
    for (int i = 0; i < 600; ++i) EXPECT_EQ(karfile(u), 26) << "unit " << u;
    for (int i = 0; i < 600; ++i) scrifile(u, 'a');
    scrifile(u, kar26);
  }
  EXPECT_EQ(block_state(), before);
}

TEST(BlockCopyTest, ReadingOneUnitWhileWritingAnother) {
  struct {
    std::size_t len, kept;  // bytes of the source, bytes that reach the copy
    int from = 1, to = 2;   // the units read and written
  } cases[] = {
      {0, 0},
      {511, 511},
      {512, 512},
      {1536, 1536},
      {2000, 1990},
      // the last unit with block tables, written and read
      {1536, 1536, 39, 40},
      {1536, 1536, 40, 39},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    std::string src = pattern(c.len);
    for (std::size_t i = c.kept; i < c.len; ++i) src[i] = i % 2 ? 0 : 26;
    lay("src.bin", src);
    open_block(c.from, "src.bin");
    ASSERT_EQ(open_write(c.to, "dst.bin", kind::block), io::ok);
    filereset(c.to);
    for (std::int32_t b; (b = karfile(c.from)) != 26;) scrifile(c.to, b);
    scrifile(c.to, kar26);
    ASSERT_EQ(close_unit(c.to), io::ok);
    ASSERT_EQ(close_unit(c.from), io::ok);
    EXPECT_EQ(slurp("dst.bin"), src.substr(0, c.kept))
        << c.len << " bytes, unit " << c.from << " to unit " << c.to;
    EXPECT_EQ(slurp("src.bin"), src) << "source changed";
  }
}

}  // namespace

}  // namespace records
