// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/leggicod.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "records/blockfile.h"
#include "records/test_util.h"
#include "records/units.h"

namespace {

struct load_case {
  const char* what;
  std::string file;
  load_status status;
  std::int64_t line;                              // irregular: its number
  std::vector<std::pair<int, std::int32_t>> kod;  // entries that must hold these values
};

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

class LoadTest : public testing::TestWithParam<load_case> {};

TEST_P(LoadTest, GivesTableOrReport) {
  const load_case& c = GetParam();
  testutil::scratch_dir s;
  std::string name = s.put("t.cod", c.file);
  codes kod;
  for (auto& k : kod) k = -1;
  load_result r = load_table(name, kod);
  EXPECT_EQ(r.status, c.status) << c.what;
  if (c.status == load_status::irregular) {
    EXPECT_EQ(r.line, c.line) << c.what;
    // what the lines before it stored is cleared again
    for (int i = 0; i <= 256; ++i) EXPECT_EQ(kod[i], 0) << c.what << " entry " << i;
  }
  if (c.status == load_status::ok) {
    for (int i = 0; i <= 32; ++i) EXPECT_EQ(kod[i], 0) << c.what << " entry " << i;
    EXPECT_EQ(kod[256], 0) << c.what;
  }
  for (auto [i, d] : c.kod) EXPECT_EQ(kod[i], d) << c.what << " entry " << i;
}

// Test names from the case's words: letters and digits, the rest as '_'.
std::string case_name(const testing::TestParamInfo<load_case>& info) {
  // "ten digit dot code" gives TenDigitDotCode.
  std::string n;
  bool word_start = true;
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c)) {
      word_start = true;
      continue;
    }
    n += word_start ? static_cast<char>(std::toupper(c)) : *p;
    word_start = false;
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadTest, testing::ValuesIn(load_cases()), case_name);

TEST(LoadTest, MissingTableIsReportedAndNotCreated) {
  testutil::scratch_dir s;
  codes kod;
  load_result r = load_table(s.file("manca.cod") + "          ", kod);
  EXPECT_EQ(r.status, load_status::cannot_open);
  EXPECT_FALSE(std::filesystem::exists(s.file("manca.cod")));
}

TEST(LoadTest, RealTableFromExamples) {
  codes kod;
  load_result r = load_table(TRAMUTEX_SOURCE_DIR "/examples/brf.cod", kod);
  ASSERT_EQ(r.status, load_status::ok);
  EXPECT_EQ(kod[65], 1);
  EXPECT_EQ(kod[97], 1);
  EXPECT_EQ(kod[33], 2346);
  EXPECT_EQ(kod[76], 123);
}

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
    filereset(1);
    std::int32_t n = -1, d = -1, last = -1;
    leggicod(1, n, d, last);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(last, c.last);
    (void)close_unit(1);
  }
}

// A table of more than 2^31 lines (a 6.4 GB file of "32" lines) has its
// irregular line counted and reported whole.
TEST(ReportLoadTest, LineNumbersBeyondThirtyTwoBitsAreShownWhole) {
  struct {
    std::int64_t line;
    std::string shown;
  } cases[] = {
      {2, "  alla riga  2\n"},
      {2147483647, "  alla riga  2147483647\n"},
      {2147483648, "  alla riga  2147483648\n"},
      {6400000003, "  alla riga  6400000003\n"},
      {9223372036854775807, "  alla riga  9223372036854775807\n"},
  };
  field<32> name("t.cod");
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    report_load({load_status::irregular, c.line, {}}, name);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "  Errore: formato irregolare del file " + std::string(name.view()) + "\n" + c.shown)
        << c.line;
  }
}

}  // namespace
