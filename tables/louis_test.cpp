// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/louis.h"

#include <gtest/gtest.h>
#include <liblouis/liblouis.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "records/platform.h"
#include "records/test_util.h"
#include "tables/importer.h"

namespace platform = records::platform;
namespace testutil = records::testutil;

namespace tables {

namespace {

namespace fs = std::filesystem;

// What reading a table gave, as text: "U+0061=1 U+0062=12" (the cell as its
// dot code, v for virtual dots), then the findings as "line:level", and the
// skipped opcodes as "name*count".
struct outcome {
  // Entries are parted by one space and an empty string means none. A finding starts with the base
  // name of its file, as in t.dis:1:errore, so the tests with includes can tell which table it
  // came from.
  std::string chars, findings, skipped;
};

outcome read_table(const std::string& path, const louis::options& o = {}) {
  public_table::char_table t;
  outcome r;
  louis::read(path, o, t, [&](const public_table::finding& f) {
    r.findings += (r.findings.empty() ? "" : " ") + public_table::base_name(f.file) + ":" +
                  std::to_string(f.line) + ":" + public_table::severity_text(f.level);
  });
  for (const auto& [c, e] : t.chars) {
    if (!r.chars.empty()) r.chars += " ";
    r.chars += public_table::code_point_text(c) + "=";
    // A cell with any bit outside real_dots prints as v alone, without its real dots: the entry
    // "display a 19" gives U+0061=v, while "display a 21" gives U+0061=12.
    r.chars += (e.dots & ~public_table::real_dots) ? "v" : std::to_string(dots_of_cell(e.dots));
  }
  for (const auto& [k, n] : t.skipped)
    r.skipped +=
        (r.skipped.empty() ? "" : " ") + public_table::italian_text(k) + "*" + std::to_string(n);
  return r;
}

// One small table and what read_table must give for it. The name becomes part of the test's name,
// so it has to be unique and made of letters, digits or underscores.
struct louis_case {
  const char* name;
  // Taken up to its first zero byte, except in the Utf16LittleEndian case, whose length the test
  // sets by hand.
  const char* text;
  const char* chars;
  const char* findings;
  const char* skipped;
};

const louis_case cases[] = {
    {"Letter", "display a 1\n", "U+0061=1", "", ""},
    {"DotsAnyOrder", "display a 21\n", "U+0061=12", "", ""},
    {"BlankCell", "display \\s 0\n", "U+0020=0", "", ""},
    {"EscapeBackslash", "display \\\\ 1\n", "U+005C=1", "", ""},
    {"EscapeFormFeed", "display \\f 1\n", "U+000C=1", "", ""},
    {"EscapeNewLine", "display \\n 1\n", "U+000A=1", "", ""},
    {"EscapeReturn", "display \\r 1\n", "U+000D=1", "", ""},
    {"EscapeTab", "display \\t 1\n", "U+0009=1", "", ""},
    {"EscapeVerticalTab", "display \\v 1\n", "U+000B=1", "", ""},
    {"EscapeEscape", "display \\e 1\n", "U+001B=1", "", ""},
    {"EscapeHex4", "display \\x00e9 1578\n", "U+00E9=1578", "", ""},
    {"EscapeHex4Capital", "display \\X00E9 1\n", "U+00E9=1", "t.dis:1:avviso", ""},
    {"EscapeHex5", "display \\y1D400 1\n", "U+1D400=1", "", ""},
    {"EscapeHex8", "display \\z000020AC 1\n", "U+20AC=1", "", ""},
    {"EscapeHex8Highest", "display \\z0010FFFF 1\n", "U+10FFFF=1", "", ""},
    {"EscapeHex8BeyondUnicode", "display \\z00110000 1\n", "", "t.dis:1:errore", ""},
    {"EscapeHexShort", "display \\x41 1\n", "", "t.dis:1:errore", ""},
    {"EscapeHexNotHex", "display \\x004g 1\n", "", "t.dis:1:errore", ""},
    {"EscapeUnknown", "\n\ndisplay \\q 1\n", "", "t.dis:3:errore", ""},
    {"Utf8Character", "display \xc3\xa9 18\n", "U+00E9=18", "", ""},
    {"NotUtf8", "display a 1\ndisplay \xe9 18\n", "U+0061=1", "t.dis:2:errore", ""},
    {"Utf16LittleEndian",
     "\xff\xfe"
     "d\0i\0s\0p\0l\0a\0y\0 \0a\0 \0"
     "1\0\n\0",
     "U+0061=1", "", ""},
    {"FirstDefinitionHolds", "display a 1\ndisplay a 2\nlowercase a 3\n", "U+0061=1", "", ""},
    {"CharacterDefinitionsGiveCells",
     "space \\s 0\npunctuation . 256\ndigit 1 2\nletter a 1\nlowercase b 12\nuppercase C 147\n"
     "litdigit 2 23\nsign % 146\nmath + 235\n",
     "U+0020=0 U+0025=146 U+002B=235 U+002E=256 U+0031=2 U+0032=23 U+0043=147 U+0061=1 "
     "U+0062=12",
     "", ""},
    {"PrefixesKeepTheCell", "nofor display a 1\nnoback sign b 12\nnoback nofor math c 14\n",
     "U+0061=1 U+0062=12 U+0063=14", "", ""},
    {"SeveralCellsAreSkipped", "lowercase \\x00e9 4-15\nlowercase \\x00e9 16\n", "U+00E9=16", "",
     "lowercase (più celle)*1"},
    {"DisplayOfSeveralCellsIsAnError", "display a 1-2\n", "", "t.dis:1:errore", ""},
    {"SeveralCharactersAreAnError", "display ab 1\n", "", "t.dis:1:errore", ""},
    {"OtherOpcodesAreCounted", "always the 2346\nalways and 12346\ncapsletter 6\n", "", "",
     "always*2 capsletter*1"},
    {"UnknownOpcode", "display a 1\nDisplay b 2\n", "U+0061=1", "t.dis:2:errore", ""},
    {"CommentsAndBlankLines", "# display a 1\n  \n<html>\n\t display  b\t12  text after\n",
     "U+0062=12", "", ""},
    {"CarriageReturnLineEnds", "display a 1\r\ndisplay b 2\r\n", "U+0061=1 U+0062=2", "", ""},
    {"VirtualDots", "display a 19\n", "U+0061=v", "", ""},
    {"RepeatedDot", "display a 11\n", "", "t.dis:1:errore", ""},
    {"ZeroAmongDots", "display a 10\n", "", "t.dis:1:errore", ""},
    {"LetterAmongDots", "display a 1x\n", "", "t.dis:1:errore", ""},
    {"MissingDots", "display a\n", "", "t.dis:1:errore", ""},
    {"MissingOperands", "display\n", "", "t.dis:1:errore", ""},
    {"Uplow", "uplow Aa 17,1\nuplow Bb 12\n", "U+0041=17 U+0042=12 U+0061=1 U+0062=12",
     "t.dis:1:avviso t.dis:2:avviso", ""},
    {"HyphenationIncludeIsSkipped", "include hyph_it_IT.dic\ndisplay a 1\n", "U+0061=1", "",
     "include (sillabazione)*1"},
    // The skipped instructions by their names, a note after its name.
    {"SkippedInTheOrderOfTheirNames",
     "uplow Aa 12-3,1\nlowercase \\x00e9 4-15\ninclude hyph_it_IT.dic\nalways the 2346\n",
     "U+0061=1", "t.dis:1:avviso",
     "always*1 include (sillabazione)*1 lowercase (più celle)*1 uplow (più celle)*1"},
    {"IncludeMissing", "display a 1\ninclude nowhere.dis\n", "U+0061=1", "t.dis:2:errore", ""},
    {"IncludeWithoutName", "include\n", "", "t.dis:1:errore", ""},
    {"LineContinues", "display \\\n a 1\ndisplay b 2\n", "U+0061=1 U+0062=2", "", ""},
    {"ContinuedEntryReportsItsFirstLine", "\nswapcc x ab\\\n  cd 1\ndisplay \\\n q\n", "",
     "t.dis:4:errore", "swapcc*1"},
    {"EscapedBackslashAtTheEndDoesNotContinue", "display \\\\\ndisplay b 2\n", "U+0062=2",
     "t.dis:1:errore", ""},
    {"IncludeOfItself", "display a 1\ninclude t.dis\n", "U+0061=1", "t.dis:2:errore", ""},
};

// Carries the parameter only. GoogleTest runs this suite as Cases/LouisReadTest, apart from the
// plain tests below that are also named LouisReadTest.
class LouisReadTest : public testing::TestWithParam<louis_case> {};

TEST_P(LouisReadTest, GivesCellsAndFindings) {
  const louis_case& c = GetParam();
  testutil::scratch_dir dir;
  std::string text(c.text, c.text + std::char_traits<char>::length(c.text));
  // The length taken above stops at the first zero byte, after 3 bytes of this text. The whole is
  // 26: the 2 bytes of the byte order mark and 12 characters of 2 bytes each. The name must stay
  // equal to the one in cases.
  if (std::string_view(c.name) == "Utf16LittleEndian") text = std::string(c.text, 26);
  std::string path = dir.put("t.dis", text);
  outcome r = read_table(path);
  EXPECT_EQ(r.chars, c.chars);
  EXPECT_EQ(r.findings, c.findings);
  EXPECT_EQ(r.skipped, c.skipped);
}

// The case's name ends the test's name, as in Cases/LouisReadTest.GivesCellsAndFindings/Letter, so
// a failure points at its row.
INSTANTIATE_TEST_SUITE_P(Cases, LouisReadTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// near.uti stands in both folders with different cells for b: 12 shows that the one beside the
// table was taken, 3 would mean the one in lib. far.uti exists only in lib, and its own entry for
// b comes too late to replace the 12.
TEST(LouisReadTest, IncludeBesideTheTableThenInTheFolders) {
  testutil::scratch_dir dir;
  fs::create_directories(dir.path() / "sub");
  fs::create_directories(dir.path() / "lib");
  dir.put("sub/near.uti", "display b 12\n");
  dir.put("lib/far.uti", "display c 14\ndisplay b 2\n");
  dir.put("lib/near.uti", "display b 3\n");
  std::string top = dir.put("sub/top.dis", "display a 1\ninclude near.uti\ninclude far.uti\n");
  louis::options o;
  o.folders = {dir.file("lib")};
  outcome r = read_table(top, o);
  EXPECT_EQ(r.chars, "U+0061=1 U+0062=12 U+0063=14");
  EXPECT_EQ(r.findings, "");
}

// Given streams, the table and its title come from them, not from what its
// name names by then; what it includes is opened by its name.
TEST(LouisReadTest, TheTableFromItsStreamsItsIncludesByName) {
  testutil::scratch_dir dir;
  dir.put("near.uti", "display b 12\n");
  const std::string top = dir.put("top.dis", "# liblouis: Alfa\ndisplay a 1\ninclude near.uti\n");
  const std::string os = platform::os_name(top);
  platform::failure why;
  std::FILE* opened = platform::open_read(os, why);
  ASSERT_NE(opened, nullptr);
  // From here the name top leads to the Beta table, while opened still holds the Alfa one. Reading
  // the table by its name would give a the cell 145, and reading the title by name would give
  // Beta.
  fs::rename(dir.put("other.dis", "# liblouis: Beta\ndisplay a 145\n"), top);
  int streams = 0;
  public_table::char_table t;
  std::string findings;
  const bool read = louis::read(
      top, {}, t,
      [&](const public_table::finding& f) {
        findings += public_table::italian_text(f.text) + "\n";
      },
      [&](platform::failure& reason) {
        ++streams;
        std::FILE* g = platform::read_again(opened, reason);
        // Each stream has to begin at the table's first byte, wherever an earlier reading left the
        // position.
        if (g != nullptr) std::fseek(g, 0, SEEK_SET);
        return g;
      });
  // Closes the stream the test itself opened; those handed out by the opener are left to the
  // reading.
  std::fclose(opened);
  EXPECT_TRUE(read);
  EXPECT_EQ(findings, "");
  EXPECT_EQ(streams, 2);  // the table, then its title
  EXPECT_EQ(t.title, "Alfa");
  ASSERT_EQ(t.chars.size(), 2u);
  EXPECT_EQ(dots_of_cell(t.chars.at(U'a').dots), 1);
  EXPECT_EQ(dots_of_cell(t.chars.at(U'b').dots), 12);
}

TEST(LouisReadTest, LineTooLongIsAnErrorAndTheNextLineIsRead) {
  testutil::scratch_dir dir;
  std::string text = "display a 1 " + std::string(public_table::max_line, 'x') + "\ndisplay b 2\n";
  outcome r = read_table(dir.put("t.dis", text));
  EXPECT_EQ(r.chars, "U+0062=2");
  EXPECT_EQ(r.findings, "t.dis:1:errore");
}

TEST(LouisReadTest, ALineOfTheLongestLengthIsReadWhole) {
  testutil::scratch_dir dir;
  const std::string start = "display a 1 ";
  for (std::size_t length : {public_table::max_line, public_table::max_line + 1}) {
    SCOPED_TRACE(length);
    // start counts towards the length and the line end does not: 12 characters and max_line - 12
    // of x make a line of exactly max_line, which is read. One x more and it is refused. The x's
    // follow the dots, where text is ignored.
    std::string text = start + std::string(length - start.size(), 'x') + "\ndisplay b 2\n";
    outcome r = read_table(dir.put("t.dis", text));
    EXPECT_EQ(r.chars, length == public_table::max_line ? "U+0061=1 U+0062=2" : "U+0062=2");
    EXPECT_EQ(r.findings, length == public_table::max_line ? "" : "t.dis:1:errore");
  }
}

TEST(LouisReadTest, CircularIncludesStop) {
  testutil::scratch_dir dir;
  dir.put("a.uti", "display a 1\ninclude b.uti\n");
  dir.put("b.uti", "display b 2\ninclude a.uti\n");
  outcome r = read_table(dir.file("a.uti"));
  EXPECT_EQ(r.chars, "U+0061=1 U+0062=2");
  EXPECT_EQ(r.findings, "b.uti:2:errore");
}

TEST(LouisReadTest, TitleFromTheTable) {
  testutil::scratch_dir dir;
  public_table::char_table t;
  louis::read(dir.put("t.dis", "# liblouis: German Eurobraille Display Table\n#\ndisplay a 1\n"),
              {}, t, [](const public_table::finding&) {});
  EXPECT_EQ(t.title, "German Eurobraille Display Table");
  public_table::char_table u;
  louis::read(dir.put("u.dis", "#-display-name: Braille ASCII\n# liblouis: x\ndisplay a 1\n"), {},
              u, [](const public_table::finding&) {});
  // With both kinds of line in the table, the title comes from the #-display-name one.
  EXPECT_EQ(u.title, "Braille ASCII");
}

// The cell that liblouis's own library gives a character through a table:
// its bits (dot k is bit k-1), 0 for a blank or an undefined character.
int library_cell(const std::string& table, char32_t c) {
  // A widechar may have only 16 bits, depending on how liblouis was built. The characters of the
  // two code pages compared below are all under U+10000, so the cast loses nothing.
  widechar in[1] = {static_cast<widechar>(c)};
  widechar out[1] = {0};
  // A failed call returns 0; -1 keeps it apart from the 0 of a blank cell.
  if (!lou_charToDots(table.c_str(), in, out, 1, 0)) return -1;
  // Drops bit 15, which liblouis sets to mark a dot pattern, and keeps dots 1 to 15: 0x8003
  // becomes 3, dots 1 and 2.
  return out[0] & 0x7fff;
}

// Every display table of liblouis-data, and its computer-braille tables.
std::vector<std::string> display_tables() {
  std::vector<std::string> r;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty list instead of an exception, and the
  // test's check on the number of tables reports it.
  for (const auto& e : fs::directory_iterator(TRAMUTEX_LOUIS_TABLES, ec)) {
    std::string ext = e.path().extension().string();
    std::string name = e.path().filename().string();
    bool comp = name.find("comp") != std::string::npos && (ext == ".ctb" || ext == ".utb");
    if (ext == ".dis" || comp) r.push_back(e.path().string());
  }
  // The order of a directory listing is unspecified; sorted, the tables run in the same order each
  // time.
  std::sort(r.begin(), r.end());
  return r;
}

TEST(LouisLibraryTest, EveryDisplayAndComputerTableAgreesWithLiblouis) {
  std::vector<std::string> tables = display_tables();
  // Without this, an empty list would pass with nothing compared.
  ASSERT_GE(tables.size(), 40u) << "liblouis-data is not installed in " TRAMUTEX_LOUIS_TABLES;
  for (const char* cp : {"ISO-8859-1", "cp1252"}) {
    std::array<std::int32_t, 256> chars{};
    platform::failure reason;
    ASSERT_TRUE(platform::decode_code_page(cp, chars, reason)) << reason;
    for (const std::string& t : tables) {
      SCOPED_TRACE(t + " " + cp);
      importer::options o;
      o.tables = {t};
      o.codifica = cp;
      std::string findings;
      importer::result r = importer::run(o, [&](const public_table::finding& f) {
        // Warnings are let through: only errors are gathered, to explain a failing count below.
        if (f.level == public_table::severity::error)
          findings += public_table::italian_text(f.text) + "; ";
      });
      ASSERT_TRUE(r.read);
      EXPECT_EQ(r.errors, 0) << findings;
      int compared = 0;
      for (int b = 33; b <= 255; ++b) {
        // A negative entry is a byte to which the code page gives no character.
        if (chars[b] < 0) continue;
        int cell = library_cell(t, static_cast<char32_t>(chars[b]));
        ASSERT_GE(cell, 0) << "liblouis cannot read the table";
        // Blank, undefined and virtual-dot cells are all expected as 0 in kod. For example 0x13
        // has bits 0, 1 and 4, so 125 is wanted, while 0x101, dots 1 and 9, gives 0.
        std::int32_t want =
            (cell == 0 || cell > 0xff) ? 0 : dots_of_cell(static_cast<public_table::cell>(cell));
        EXPECT_EQ(r.kod[b], want) << "byte " << b;
        compared += want != 0;
      }
      // Also catches a with_cell that counts bytes below 33, which the loop does not visit.
      EXPECT_EQ(compared, r.with_cell);
    }
  }
  // liblouis keeps the tables it has compiled, so the many lookups in one table share a single
  // compilation; they are released once, after the last.
  lou_free();
}

TEST(LouisLibraryTest, BrailleAsciiAgreesWithTheShippedTable) {
  importer::options o;
  o.tables = {std::string(TRAMUTEX_LOUIS_TABLES) + "/en-us-brf.dis"};
  importer::result r = importer::run(o, [](const public_table::finding&) {});
  ASSERT_TRUE(r.read);
  codes brf{};
  ASSERT_EQ(load_table(std::string(TRAMUTEX_SOURCE_DIR) + "/examples/brf.cod", brf).status,
            load_status::ok);
  for (int b = 33; b <= 95; ++b) EXPECT_EQ(r.kod[b], brf[b]) << "byte " << b;
  // The loop alone would also pass if both tables were all zeros; A must have a cell.
  EXPECT_NE(r.kod[65], 0);
}

}  // namespace

}  // namespace tables
