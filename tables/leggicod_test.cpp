// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/leggicod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "records/blockfile.h"
#include "records/platform.h"
#include "records/test_util.h"
#include "records/units.h"

namespace platform = records::platform;
namespace testutil = records::testutil;
using records::close_unit;
using records::end_marker;
using records::filereset;
using records::io;
using records::karfile;
using records::kind;
using records::table_unit;

namespace tables {

namespace {

struct load_case {
  const char* what;
  std::string file;
  load_status status;
  std::int64_t line;                              // irregular: its number
  std::vector<std::pair<int, std::int32_t>> kod;  // entries that must hold these values
};

// Blanks separate numbers, so filling a line up to 80 bytes leaves its two numbers as they were
// while using up all of max_code_line before any line feed is met. Text longer than n would be
// cut.
std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

const std::vector<load_case>& load_cases() {
  static const std::vector<load_case> cases = {
      {"only a header", "1 'T'\n", load_status::ok, 0, {{65, 0}}},
      {"no header line feed", "1 'T'", load_status::ok, 0, {}},
      {"last of two lines wins", "1 T\n65 1245\n65 12\n", load_status::ok, 0, {{65, 12}}},
      {"blank with dot code 0", "1 T\n32 0\n66 5\n", load_status::ok, 0, {{32, 0}, {66, 5}}},
      {"blank with a dot code stores nothing",
       "1 T\n32 5\n66 5\n",
       load_status::ok,
       0,
       {{32, 0}, {66, 5}}},
      {"dot code 0", "1 T\n66 5\n65 0\n", load_status::irregular, 3, {}},
      {"byte code alone", "1 T\n65\n", load_status::irregular, 2, {}},
      {"empty line", "1 T\n65 1\n\n66 2\n", load_status::irregular, 3, {}},
      {"line of letters", "1 T\nabc\n", load_status::irregular, 2, {}},
      {"codes outside 33..255 accepted, not stored",
       "1 T\n10 5\n300 5\n66 7\n",
       load_status::ok,
       0,
       {{10, 0}, {66, 7}}},
      {"numbering goes on after them", "1 T\n10 5\n300 5\n65\n", load_status::irregular, 4, {}},
      {"last line without line feed dropped",
       "1 T\n65 1\n66 2",
       load_status::ok,
       0,
       {{65, 1}, {66, 0}}},
      {"extra empty last line", "1 T\n65 1\n\n", load_status::irregular, 3, {}},
      {"line cut at 80 bytes, rest without digits",
       "1 T\n" + padded("65 1", 80) + "xy\n",
       load_status::irregular,
       3,
       {}},
      {"line cut at 80 bytes, rest with a code line",
       "1 T\n" + padded("65 1", 80) + "66 2\n",
       load_status::ok,
       0,
       {{65, 1}, {66, 2}}},
      {"80-byte header, rest read as line 2",
       padded("1 T", 80) + "66 3\n67\n",
       load_status::irregular,
       3,
       {}},
      {"80-byte header, rest a code line",
       padded("1 T", 80) + "66 3\n",
       load_status::ok,
       0,
       {{66, 3}}},
      {"26 ends the code lines",
       "1 T\n65 1\n\x1a"
       "66 2\n",
       load_status::ok,
       0,
       {{65, 1}, {66, 0}}},
      {"26 in the header does not end it", "1 T\x1a\n65 1\n", load_status::ok, 0, {{65, 1}}},
      {"CR LF line ends",
       "1 T\r\n65 1245\r\n66 12\r\n",
       load_status::ok,
       0,
       {{65, 1245}, {66, 12}}},
      {"zeros do not end a field",
       "1 T\n0 65 12\n66 0 13\n",
       load_status::ok,
       0,
       {{65, 12}, {66, 13}}},
      {"later numbers replace the dot code", "1 T\n65 12 34\n", load_status::ok, 0, {{65, 34}}},
      {"a final 0 makes it irregular", "1 T\n65 12 0\n", load_status::irregular, 2, {}},
      {"signs are separators", "1 T\n-65 -12\n", load_status::ok, 0, {{65, 12}}},
      {"nine digits", "1 T\n65 123456789\n", load_status::ok, 0, {{65, 123456789}}},
      {"ten-digit dot code", "1 T\n65 1234567890\n", load_status::irregular, 2, {}},
      {"largest nine-digit dot code", "1 T\n65 999999999\n", load_status::ok, 0, {{65, 999999999}}},
      {"smallest ten-digit dot code", "1 T\n65 1000000000\n", load_status::irregular, 2, {}},
      {"irregular after stored lines", "1 T\n65 1\n66 2\n67\n", load_status::irregular, 4, {}},
      {"ten-digit byte code", "1 T\n66 1\n0001234567890 5\n", load_status::irregular, 3, {}},
      {"leading zeros are not digits of the value",
       "1 T\n65 0000000000012\n",
       load_status::ok,
       0,
       {{65, 12}}},
  };
  return cases;
}

// GoogleTest names the parameterised suite Cases/LoadTest, so the plain TEST(LoadTest, ...) cases
// further down form a suite of their own and need not derive from this class.
class LoadTest : public testing::TestWithParam<load_case> {};

// Loads each row twice, by name and through an open stream, and requires the same status, line and
// entries both times.
TEST_P(LoadTest, GivesTableOrReport) {
  const load_case& c = GetParam();
  testutil::scratch_dir s;
  std::string name = s.put("t.cod", c.file);
  codes kod;
  // A value no load stores for these rows: an entry the loader forgot to clear would still show -1
  // instead of 0.
  for (auto& k : kod) k = -1;
  load_result r = load_table(name, kod);
  EXPECT_EQ(r.status, c.status) << c.what;
  if (c.status == load_status::irregular) {
    EXPECT_EQ(r.line, c.line) << c.what;
    // what the lines before it stored is cleared again
    for (int i = 0; i <= 256; ++i) EXPECT_EQ(kod[i], 0) << c.what << " entry " << i;
  }
  // Code lines store into 33 to 255 alone, so both ends of the array must be 0 even after lines
  // such as 10 5 or 300 5.
  if (c.status == load_status::ok) {
    for (int i = 0; i <= 32; ++i) EXPECT_EQ(kod[i], 0) << c.what << " entry " << i;
    EXPECT_EQ(kod[256], 0) << c.what;
  }
  for (auto [i, d] : c.kod) EXPECT_EQ(kod[i], d) << c.what << " entry " << i;
  // From a stream opened on the file, the same table or report.
  platform::failure why;
  // The load takes ownership of f and closes it, so the test must not close it again.
  std::FILE* f = platform::open_read(platform::os_name(name), why);
  ASSERT_NE(f, nullptr);
  codes from_stream;
  for (auto& k : from_stream) k = -1;
  // The name goes along with the stream; the bytes come from f, starting where it stands.
  load_result rs = load_table(f, platform::os_name(name), from_stream);
  EXPECT_EQ(rs.status, r.status) << c.what;
  EXPECT_EQ(rs.line, r.line) << c.what;
  // Compares all 257 entries, so it also covers the ones neither the row nor the range checks
  // above look at, such as 67 to 255.
  EXPECT_TRUE(std::equal(std::begin(kod), std::end(kod), std::begin(from_stream))) << c.what;
}

// Test names from the case's words: letters and digits, the rest as '_'.
std::string case_name(const testing::TestParamInfo<load_case>& info) {
  // "ten digit dot code" gives TenDigitDotCode.
  std::string n;
  // Starts true so that the first letter of the description is capitalised too.
  bool word_start = true;
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    // isalnum and toupper are defined for unsigned char values and EOF only; a plain char may be
    // negative.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c)) {
      // A separator is dropped and just marks the next character as a word start, so 33..255
      // becomes 33255 in the name.
      word_start = true;
      continue;
    }
    // Capitals inside a word are kept: CR LF line ends gives CRLFLineEnds.
    n += word_start ? static_cast<char>(std::toupper(c)) : *p;
    word_start = false;
  }
  return n;
}

// GoogleTest wants the generated names to be unique, so two descriptions must differ in more than
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, LoadTest, testing::ValuesIn(load_cases()), case_name);

TEST(LoadTest, MissingTableIsReportedAndNotCreated) {
  // The ten blanks after the name must be removed before the file is looked for. The existence
  // check uses the name without them, which is the file a careless open for writing would leave
  // behind.
  testutil::scratch_dir s;
  codes kod;
  load_result r = load_table(s.file("manca.cod") + "          ", kod);
  EXPECT_EQ(r.status, load_status::cannot_open);
  EXPECT_FALSE(std::filesystem::exists(s.file("manca.cod")));
}

// The stream reads the file it was opened on, whatever its name names by then.
TEST(LoadTest, AStreamLoadsTheFileItWasOpenedOn) {
  testutil::scratch_dir s;
  const std::string name = s.put("t.cod", "1 T\n65 12\n");
  const std::string other = s.put("altro.cod", "1 T\n65 145\n66 1\n");
  platform::failure why;
  std::FILE* f = platform::open_read(platform::os_name(name), why);
  ASSERT_NE(f, nullptr);
  // The rename happens between opening and loading: the name now leads to the 145 table while f
  // still reads the old bytes. A loader that reopened by name would give 145 for entry 65 and 1
  // for entry 66.
  std::filesystem::rename(other, name);
  codes kod;
  load_result r = load_table(f, platform::os_name(name), kod);
  ASSERT_EQ(r.status, load_status::ok);
  EXPECT_EQ(kod[65], 12);
  EXPECT_EQ(kod[66], 0);
}

TEST(LoadTest, RealTableFromExamples) {
  codes kod;
  // The path is joined by the compiler, so TRAMUTEX_SOURCE_DIR has to be defined as a string
  // literal.
  load_result r = load_table(TRAMUTEX_SOURCE_DIR "/examples/brf.cod", kod);
  ASSERT_EQ(r.status, load_status::ok);
  EXPECT_EQ(kod[65], 1);
  EXPECT_EQ(kod[97], 1);
  EXPECT_EQ(kod[33], 2346);
  EXPECT_EQ(kod[76], 123);
}

// Calls leggicod directly on unit 1, without the loader. In the second row the data ends before a
// line feed, so last is 26; in the third the 80th byte is a blank and the line feed after it stays
// unread.
TEST(LeggicodTest, LastByteTellsHowTheLineEnded) {
  testutil::scratch_dir s;
  struct {
    std::string file;
    std::int32_t n, d, last;
  } cases[] = {
      {"65 12\n", 65, 12, 10},
      {"65 12", 65, 12, 26},
      {padded("7", 80) + "\n", 7, 0, ' '},
  };
  for (const auto& c : cases) {
    std::string name = s.put("l.cod", c.file);
    ASSERT_EQ(open_read(1, name, kind::block), io::ok);
    // Same order as in the loader: open the unit, filereset, then read.
    filereset(1);
    std::int32_t n = -1, d = -1, last = -1;
    leggicod(1, n, d, last);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(last, c.last);
    (void)close_unit(1);
  }
}

// The observer is told of every line the loader reads, with the numbers the
// loader itself reads and every byte, the header and the last line included.
TEST(LoadObserverTest, SeesEveryLineAsTheLoaderReadsIt) {
  // Holds its own copy of the bytes, because the view in code_line_read points into a buffer the
  // loader fills again for the next line.
  struct seen_line {
    std::int64_t number;
    std::string bytes;
    std::int32_t n, d, last;
    bool operator==(const seen_line&) const = default;
  };
  struct {
    const char* what;
    std::string file;
    std::vector<seen_line> lines;
  } cases[] = {
      {"header, two lines, the end",
       "7 'T'\r\n65 1\r\n66 12\r\n",
       {{1, "7 'T'\r\n", 7, 0, 10},
        {2, "65 1\r\n", 65, 1, 10},
        {3, "66 12\r\n", 66, 12, 10},
        {4, std::string(1, '\x1a'), 0, 0, 26}}},
      {"the irregular line is the last one seen",
       "1 x\n65\n66 2\n",
       {{1, "1 x\n", 1, 0, 10}, {2, "65\n", 65, 0, 10}}},
      {"a line of ten digits reads as 0 and 0",
       "1 x\n1234567890 1\n",
       {{1, "1 x\n", 1, 0, 10}, {2, "1234567890 1\n", 0, 0, 10}}},
      {"a header cut by a 26 ends there for the observer",
       std::string("1 x\x1a") + "y\n65 1\n",
       {{1, "1 x\x1a", 1, 0, 26}, {2, "65 1\n", 65, 1, 10}, {3, "\x1a", 0, 0, 26}}},
      {"a line of 80 bytes is cut: its line feed is a line of no number",
       "1 x\n65 1" + std::string(76, ' ') + "\n",
       {{1, "1 x\n", 1, 0, 10},
        {2, "65 1" + std::string(76, ' '), 65, 1, ' '},
        {3, "\n", 0, 0, 10}}},
  };
  testutil::scratch_dir s;
  for (const auto& c : cases) {
    std::vector<seen_line> got;
    codes kod;
    // The load without an observer is the yardstick: watching must not change status, line or
    // entries.
    load_result plain = load_table(s.put("o.cod", c.file), kod);
    codes observed_kod;
    load_result r = load_table(s.file("o.cod"), observed_kod, [&](const code_line_read& l) {
      got.push_back({l.number, std::string(l.bytes), l.n, l.d, l.last});
    });
    EXPECT_EQ(got, c.lines) << c.what;
    EXPECT_EQ(r.status, plain.status) << c.what;
    EXPECT_EQ(r.line, plain.line) << c.what;
    for (int b = 0; b <= 256; ++b) EXPECT_EQ(observed_kod[b], kod[b]) << c.what << " " << b;
  }
}

// At the line that meets the end of the data the table is still open: what
// lies past a byte 26 can be read.
TEST(LoadObserverTest, ReadsOnPastTheEndOfTheData) {
  testutil::scratch_dir s;
  std::string rest;
  codes kod;
  load_table(s.put("o.cod", std::string("1 x\n65 1\n\x1a") + "66 2\n"), kod,
             [&](const code_line_read& l) {
               // The last call is the one whose last byte is 26; reading on the unit any earlier
               // would take bytes away from the loader.
               if (l.last != end_marker) return;
               // Five bytes are exactly 66 2 and its line feed. The loader stops after this call,
               // so they never reach kod and entry 66 stays 0.
               for (int i = 0; i < 5; ++i) rest += static_cast<char>(karfile(table_unit));
             });
  EXPECT_EQ(rest, "66 2\n");
  EXPECT_EQ(kod[65], 1);
  EXPECT_EQ(kod[66], 0);
}

}  // namespace

}  // namespace tables
