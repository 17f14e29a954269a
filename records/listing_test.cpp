// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "records/platform.h"
#include "records/test_util.h"
#include "records/textfile.h"
#include "records/units.h"

namespace records {

namespace {

using testutil::entries;
using testutil::lay;
using testutil::scratch_dir;
using testutil::slurp;

namespace fs = std::filesystem;

// Splits a text at CR LF. Fails the test on a line end of another kind or
// on a last line without one.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> v;
  std::size_t i = 0;
  // An empty text gives no lines and no failure. As i moves just past each CR LF, a text that ends
  // in one yields no extra empty line.
  while (i < text.size()) {
    std::size_t j = text.find("\r\n", i);
    if (j == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF: \"" << text.substr(i) << "\"";
      // ADD_FAILURE does not leave the function, so the loop must end here: j is npos, and the
      // unfinished line is not among those returned.
      break;
    }
    std::string line = text.substr(i, j - i);
    // The search above looks for the pair only, so a lone CR or LF stays inside a line: "a\nb\r\n"
    // comes out as one line and fails here.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos)
        << "stray line end in \"" << line << "\"";
    v.push_back(line);
    i = j + 2;
  }
  return v;
}

// Sets a file's modification time to a local date and time.
void set_mtime(const fs::path& p, int y, int mo, int d, int h, int mi, int s,
               std::chrono::nanoseconds extra = {}) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 leaves it to mktime to find out whether daylight saving time holds on that date; 0 would
  // move the June times by an hour in zones that have it.
  tm.tm_isdst = -1;
  // The system clock may tick more coarsely than a nanosecond; the cast then drops the rest, so an
  // extra of 999999999 ns still stays within its second.
  auto sys = std::chrono::system_clock::from_time_t(std::mktime(&tm)) +
             std::chrono::duration_cast<std::chrono::system_clock::duration>(extra);
  // The file clock may count from another epoch than the system clock, so the time point is
  // converted, not its bare count.
  fs::last_write_time(p, std::chrono::file_clock::from_sys(sys));
}

struct listed {
  std::vector<std::string> header;   // lines 1 to 5
  std::vector<std::string> entries;  // lines whose first character is above the blank
  std::vector<std::string> summary;  // the lines after them
};

// Each line goes into one part, in order. The first line that is no entry ends the entries for
// good; whatever follows counts as summary, even a line that looks like an entry.
listed split(const std::string& text) {
  listed l;
  std::vector<std::string> lines = crlf_lines(text);
  std::size_t i = 0;
  for (; i < lines.size() && i < 5; ++i) l.header.push_back(lines[i]);
  for (; i < lines.size() && !lines[i].empty() && above_blank(lines[i][0]); ++i)
    l.entries.push_back(lines[i]);
  for (; i < lines.size(); ++i) l.summary.push_back(lines[i]);
  return l;
}

TEST(ListingTest, Layout) {
  scratch_dir dir;
  lay("A.COD", std::string(12345, 'x'));
  lay("b.cod", "");
  set_mtime("A.COD", 2026, 3, 7, 9, 5, 30);
  set_mtime("b.cod", 2025, 12, 31, 23, 59, 1);
  listed l = split(listing_text(dir.path().string()));
  ASSERT_EQ(l.header.size(), 5u);
  EXPECT_EQ(l.header[4], "") << "line 5 selects the name column 37";
  ASSERT_EQ(l.entries.size(), 2u);
  // Date, two blanks and time fill columns 1 to 17. The size ends in column 35 (13 blanks and 5
  // digits here, 17 and 1 below), and after one blank the name starts in column 37.
  EXPECT_EQ(l.entries[0], "07/03/2026  09:05" + std::string(13, ' ') + "12345 A.COD");
  EXPECT_EQ(l.entries[1], "31/12/2025  23:59" + std::string(17, ' ') + "0 b.cod");
  ASSERT_FALSE(l.summary.empty());
  for (const std::string& s : l.summary) {
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0], ' ') << "summary line \"" << s << "\"";
  }
}

// 08:04:59.999999999 must still show as 08:04, so the seconds are cut off and not rounded. The
// other two cases pin the new minute to begin at 08:05:00 exactly.
TEST(ListingTest, TimeIsTheMinuteTheFileWasWritten) {
  struct {
    int min, sec;
    long long ns;
    std::string want;
  } cases[] = {
      {4, 59, 999'999'999, "01/06/2026  08:04"},
      {5, 0, 0, "01/06/2026  08:05"},
      {5, 0, 1, "01/06/2026  08:05"},
  };
  scratch_dir dir;
  lay("t.cod", "x");
  for (const auto& c : cases) {
    set_mtime("t.cod", 2026, 6, 1, 8, c.min, c.sec, std::chrono::nanoseconds(c.ns));
    listed l = split(listing_text(dir.path().string()));
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].substr(0, 17), c.want) << c.min << ":" << c.sec << "." << c.ns;
  }
}

// Most refused names miss narrowly: something after .cod, no dot before cod, a letter too few or
// too many, and a folder whose name alone would fit.
TEST(ListingTest, OnlyRegularFilesEndingInCodInAnyCase) {
  scratch_dir dir;
  for (const char* n : {"a.cod", "B.COD", "c.Cod", "d.txt", "e.cod.bak", "fcod", "g.co", "h.codx"})
    lay(n, "1");
  fs::create_directory("dir.cod");
  listed l = split(listing_text(dir.path().string()));
  std::string names;
  // Column 37 is offset 36.
  for (const std::string& e : l.entries) names += e.substr(36) + " ";
  EXPECT_EQ(names, "a.cod B.COD c.Cod ");
}

TEST(ListingTest, SortedWithoutRegardToCase) {
  scratch_dir dir;
  for (const char* n :
       {"zz.CoD", "Beta.Cod", "b.cod", "a b.cod", "A1.cod", "_x.cod", "a.cod.cod", "a.cod"})
    lay(n, "1");
  listed l = split(listing_text(dir.path().string()));
  std::string names;
  for (const std::string& e : l.entries) names += e.substr(36) + "|";
  // Capitals compare as small letters, so "_" (95) comes before every letter;
  // a name that begins another comes before it.
  EXPECT_EQ(names, "_x.cod|a b.cod|a.cod|a.cod.cod|A1.cod|b.cod|Beta.Cod|zz.CoD|");
}

TEST(ListingTest, NamesThatDifferOnlyInCaseAreOrderedByBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "such names cannot stand side by side on Windows";
#endif
  scratch_dir dir;
  for (const char* n : {"ab.cod", "AB.cod", "Ab.cod", "aB.cod"}) lay(n, "1");
  listed l = split(listing_text(dir.path().string()));
  std::string names;
  for (const std::string& e : l.entries) names += e.substr(36) + "|";
  // Folded, the four names are equal, so the bytes decide: "A" (65) before "a" (97), then "B" (66)
  // before "b" (98).
  EXPECT_EQ(names, "AB.cod|Ab.cod|aB.cod|ab.cod|");
}

TEST(ListingTest, LongNamesAndInnerBlanksStandWhole) {
  scratch_dir dir;
  const std::string long_name = "tabella braille con un nome molto lungo davvero.cod";
  lay(long_name, "1");
  listed l = split(listing_text(dir.path().string()));
  ASSERT_EQ(l.entries.size(), 1u);
  // The name has 51 characters, more than the 32 that the catalogue's columns 37 to 68 hold; the
  // listing does not cut it.
  EXPECT_EQ(l.entries[0].substr(36), long_name);
}

TEST(ListingTest, AnEmptyFolderListsNoEntry) {
  scratch_dir dir;
  lay("solo.txt", "1");
  listed l = split(listing_text(dir.path().string()));
  EXPECT_EQ(l.header.size(), 5u);
  EXPECT_TRUE(l.entries.empty());
  EXPECT_FALSE(l.summary.empty());
}

// The listing file read back the way the catalogue reads it: lines of 80
// characters with an end branch, entries from line 6 on while the first
// character is above the blank, the name in columns 37 to 68.
TEST(ListingTest, WrittenFileReadsBackAsTheCatalogue) {
  scratch_dir dir;
  for (const char* n : {"Italiano.cod", "braille usa.COD", "x.txt"}) lay(n, "1");
  // The old content is longer than the new listing, so that any of it left behind the new text
  // would fail the comparison with listing_text below.
  lay("TABELLE.TXT", "vecchio elenco piu lungo di quello nuovo\r\n" + std::string(4000, 'v'));
  write_listing("tabelle.txt");
  EXPECT_EQ(entries(dir.path()), "Italiano.cod TABELLE.TXT braille usa.COD x.txt")
      << "the listing goes into the file of the same name but for case";
  EXPECT_EQ(slurp("TABELLE.TXT"), listing_text(fs::current_path().string()));

  ASSERT_EQ(open_read(9, "tabelle.TXT", kind::text), io::ok);
  std::string names;
  field<80> line;
  int column = 0;
  for (int i = 1; i <= 1000 && read_text(9, line, 80, true) == io::ok; ++i) {
    if (i == 5) column = line.at(1) == '.' ? 45 : 37;
    if (i < 6) continue;
    if (!above_blank(line.at(1))) break;
    names += std::string(line.view().substr(static_cast<std::size_t>(column - 1), 32)) + "|";
  }
  ASSERT_EQ(close_unit(9), io::ok);
  // Each name is read as a field of 32 characters, so the 15 of "braille usa.COD" are followed by
  // 17 blanks.
  EXPECT_EQ(names, "braille usa.COD                 |Italiano.cod                    |");
}

TEST(ListingTest, RunListingWritesTheListingFile) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the command interpreter writes it";
#endif
  scratch_dir dir;
  lay("uno.cod", "1");
  // The blanks after the name belong to the command, not to the file: the listing must be found
  // under tabelle.txt.
  platform::run_listing("dir *.cod>tabelle.txt           ");
  EXPECT_EQ(slurp("tabelle.txt"), listing_text(fs::current_path().string()));
}

}  // namespace

}  // namespace records
