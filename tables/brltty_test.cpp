// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/brltty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "tables/importer.h"

namespace testutil = records::testutil;

namespace tables {

namespace {

namespace fs = std::filesystem;

// What reading a table gave: "U+0061=1 U+00E9=a145" (a: the cell of an
// alias), the findings as "file:line:level", the skipped directives.
struct outcome {
  std::string chars, findings, skipped;
};

// Ignores what read() returns; the tests judge by the cells and the findings alone.
outcome read_table(const std::string& path, const brltty::options& o = {}) {
  public_table::char_table t;
  outcome r;
  brltty::read(path, o, t, [&](const public_table::finding& f) {
    // Only the base name is kept, because the scratch folder's path is not known to the expected
    // texts.
    r.findings += (r.findings.empty() ? "" : " ") + public_table::base_name(f.file) + ":" +
                  std::to_string(f.line) + ":" + public_table::severity_text(f.level);
  });
  for (const auto& [c, e] : t.chars) {
    if (!r.chars.empty()) r.chars += " ";
    // dots_of_cell() lists the dots in ascending order, so char a 8721 is expected as 1278; an
    // empty cell shows as 0.
    r.chars += public_table::code_point_text(c) + "=" + (e.via_alias ? "a" : "") +
               std::to_string(dots_of_cell(e.dots));
  }
  for (const auto& [k, n] : t.skipped)
    r.skipped +=
        (r.skipped.empty() ? "" : " ") + public_table::italian_text(k) + "*" + std::to_string(n);
  return r;
}

struct brltty_case {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  // The whole content of t.ttb, the name that the findings carry.
  const char* text;
  const char* chars;
  const char* findings;
};

// Backslashes are doubled for C++: "\\s" is \s in the table. As an example, IfInput: char a 1
// marks cell 0x01, so ifInput 1 holds and b gets 12, while ifNotInput (1) fails and c gets
// nothing. Dot 2 alone, cell 0x02, was never marked, although 12, cell 0x03, was; so ifNotInput 2
// holds and d gets 145.
const brltty_case cases[] = {
    {"Char", "char a 1\n", "U+0061=1", ""},
    {"Glyph", "glyph A 17\n", "U+0041=17", ""},
    {"DotsInParentheses", "char a (1  4  )\nchar b ( 4 1 )\nchar c ()\n",
     "U+0061=14 U+0062=14 U+0063=0", ""},
    {"DotsAnyOrder", "char a 8721\n", "U+0061=1278", ""},
    {"NoDots", "char \\s 0\n", "U+0020=0", ""},
    {"LastDefinitionHolds", "char a 1\nglyph a 2\n", "U+0061=2", ""},
    {"EscapeBackspace", "char \\b 1\n", "U+0008=1", ""},
    {"EscapeFormFeed", "char \\f 1\n", "U+000C=1", ""},
    {"EscapeNewLine", "char \\n 1\n", "U+000A=1", ""},
    {"EscapeOctal", "char \\o101 1\n", "U+0041=1", ""},
    {"EscapeReturn", "char \\r 1\n", "U+000D=1", ""},
    {"EscapeSpace", "char \\s 1\n", "U+0020=1", ""},
    {"EscapeTab", "char \\t 1\n", "U+0009=1", ""},
    {"EscapeHex4", "char \\u20ac 1578\n", "U+20AC=1578", ""},
    {"EscapeHex4PrivateUse", "char \\uE000 1\n", "U+E000=1", ""},
    {"EscapeHex4Surrogates", "char \\uD800 1\nchar \\uDFFF 2\n", "",
     "t.ttb:1:errore t.ttb:2:errore"},
    {"EscapeHex8", "char \\U0001D400 1\n", "U+1D400=1", ""},
    {"EscapeVerticalTab", "char \\v 1\n", "U+000B=1", ""},
    {"EscapeHex2", "char \\xe9 1\nchar \\XE8 2\n", "U+00E8=2 U+00E9=1", ""},
    {"EscapeNumberSign", "char \\# 3456\n", "U+0023=3456", ""},
    {"EscapeBackslash", "char \\\\ 12567\n", "U+005C=12567", ""},
    {"EscapeUnicodeName", "char \\<LATIN_SMALL_LETTER_D> 145\n", "", "t.ttb:1:errore"},
    {"EscapeUnknown", "char a 1\nchar \\q 1\n", "U+0061=1", "t.ttb:2:errore"},
    {"EscapeOctalNotOctal", "char \\o181 1\n", "", "t.ttb:1:errore"},
    {"EscapeHexShort", "char \\u20a 1\n", "", "t.ttb:1:errore"},
    {"Utf8Character", "char \xc3\xa9 1\n", "U+00E9=1", ""},
    {"NotUtf8", "char \xe9 1\n", "", "t.ttb:1:errore"},
    {"SeveralCharacters", "char ab 1\n", "", "t.ttb:1:errore"},
    {"DirectivesIgnoreCase", "CHAR a 1\nGlyph b 2\n", "U+0061=1 U+0062=2", ""},
    {"CommentsAndBlankLines", "# char a 1\n\n   \nchar b 2 # comment\n", "U+0062=2", ""},
    {"RepeatedDot", "char a 11\n", "", "t.ttb:1:errore"},
    {"DotNine", "char a 9\n", "", "t.ttb:1:errore"},
    {"ZeroInParentheses", "char a (0)\n", "", "t.ttb:1:errore"},
    {"ZeroWithOtherDots", "char a 10\n", "", "t.ttb:1:errore"},
    {"UnclosedParenthesis", "char a (12\n", "", "t.ttb:1:errore"},
    {"MissingDots", "char a\n", "", "t.ttb:1:errore"},
    {"Alias", "char - 36\nalias \\xad -\n", "U+002D=36 U+00AD=a36", ""},
    {"AliasDoesNotOverrideACell", "char a 1\nchar b 12\nalias b a\n", "U+0061=1 U+0062=12", ""},
    {"AliasTakesOnlyTheTargetsOwnCell", "char c 14\nalias b c\nalias a b\n", "U+0062=a14 U+0063=14",
     ""},
    {"AliasDefinedBeforeItsTarget", "alias b a\nchar a 1\n", "U+0061=1 U+0062=a1", ""},
    {"AliasToNothing", "alias b a\n", "", ""},
    {"LaterAliasHolds", "char - 36\nchar \\u2010 3\nalias \\xad -\nalias \\xad \\u2010\n",
     "U+002D=36 U+00AD=a3 U+2010=3", ""},
    {"Input", "input a 17\n", "", ""},
    {"UnknownDirective", "char a 1\nchr b 2\n", "U+0061=1", "t.ttb:2:errore"},
    {"AssignAndIfVar",
     "assign lang it\nifVar lang char a 1\nifNotVar lang char b 2\nifVar other char c 3\n"
     "ifNotVar other char d 4\n",
     "U+0061=1 U+0064=4", ""},
    {"VariableInOperand", "assign letter x\nchar \\{letter} 1346\n", "U+0078=1346", ""},
    {"VariableUndefined", "char \\{none} 1\n", "", "t.ttb:1:errore"},
    {"AssignDefault",
     "assign v a\nassignDefault v b\nassignDefault w c\nchar \\{v} 1\nchar \\{w} 2\n",
     "U+0061=1 U+0063=2", ""},
    {"IfGlyph", "char - 36\nifGlyph - alias \\u2010 -\nifGlyph x alias \\u2011 x\n",
     "U+002D=36 U+2010=a36", ""},
    {"IfNotGlyph", "char a 1\nifNotGlyph a char a 2\nifNotGlyph \\s char \\s 0\n",
     "U+0020=0 U+0061=1", ""},
    {"IfInput",
     "char a 1\nifInput 1 char b 12\nifNotInput (1) char c 14\nifNotInput 2 char d 145\n",
     "U+0061=1 U+0062=12 U+0064=145", ""},
    {"GlyphGivesNoInput", "glyph a 1\nifInput 1 char b 12\n", "U+0061=1", ""},
    {"InputDirectiveGivesInput", "input a 1\nifInput 1 char b 12\n", "U+0062=12", ""},
    {"ConditionalBlock", "ifVar none\nchar a 1\nelse\nchar b 2\nendIf\nchar c 3\n",
     "U+0062=2 U+0063=3", ""},
    {"NestedBlocks",
     "assign x\nifVar x\n  ifVar y\n    char a 1\n  else\n    char b 2\n  endIf\nelse\n"
     "  ifVar x\n    char c 3\n  endIf\nendIf\n",
     "U+0062=2", ""},
    {"ElseInsideASkippedBlock", "ifVar none\nifVar x\nchar a 1\nelse\nchar b 2\nendIf\nendIf\n", "",
     ""},
    {"ElseWithoutIf", "char a 1\nelse\n", "U+0061=1", "t.ttb:2:errore"},
    {"EndIfWithoutIf", "endIf\n", "", "t.ttb:1:errore"},
    {"SecondElse", "ifVar x\nelse\nelse\nendIf\n", "", "t.ttb:3:errore"},
    {"IfWithoutEndIf", "char a 1\nifGlyph a\nchar b 2\n", "U+0061=1 U+0062=2", "t.ttb:2:errore"},
    {"IncludeMissing", "char a 1\ninclude none.tti\n", "U+0061=1", "t.ttb:2:errore"},
    {"IncludeOfItself", "include t.ttb\n", "", "t.ttb:1:errore"},
};

class BrlttyReadTest : public testing::TestWithParam<brltty_case> {};

TEST_P(BrlttyReadTest, GivesCellsAndFindings) {
  const brltty_case& c = GetParam();
  // Has to stay in scope until read_table() has read the file put in it.
  testutil::scratch_dir dir;
  outcome r = read_table(dir.put("t.ttb", c.text));
  EXPECT_EQ(r.chars, c.chars);
  EXPECT_EQ(r.findings, c.findings);
}

// Names each test after its case, as in Cases/BrlttyReadTest.GivesCellsAndFindings/Alias, and not
// by its index.
INSTANTIATE_TEST_SUITE_P(Cases, BrlttyReadTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrlttyReadTest, ByteDirectiveGoesThroughTheCodePage) {
  testutil::scratch_dir dir;
  brltty::options o;
  o.have_bytes = true;
  // Every byte starts without a character; only 0x80 and 0x41 then get one, which leaves 0x81 for
  // the warning.
  o.bytes.fill(-1);
  o.bytes[0x80] = 0x20ac;
  o.bytes[0x41] = 0x41;
  outcome r =
      read_table(dir.put("t.ttb", "byte \\x80 1578\nbyte A 17\nbyte \\x81 1\nbyte \\u0041 1\n"), o);
  EXPECT_EQ(r.chars, "U+0041=17 U+20AC=1578");
  // A byte without a character is only a warning (avviso), a wrong escape an error (errore);
  // neither line defines anything.
  EXPECT_EQ(r.findings, "t.ttb:3:avviso t.ttb:4:errore");
}

TEST(BrlttyReadTest, IncludeIsBesideTheIncludingFileAndVariablesStayBelow) {
  testutil::scratch_dir dir;
  fs::create_directories(dir.path() / "sub");
  // Uses outer, set by the including file, and sets inner, which must be gone once this file ends.
  dir.put("sub/in.tti", "assign inner 1\nifVar outer char \\{outer} 1\n");
  std::string top = dir.put("t.ttb",
                            "assign outer o\ninclude sub/in.tti\nifVar inner char i 2\n"
                            "ifNotVar inner char n 3\n");
  outcome r = read_table(top);
  // The included file gives o (U+006F) dot 1 through \{outer}. Back in t.ttb inner is not defined,
  // so the line for i is skipped and n (U+006E) gets 3.
  EXPECT_EQ(r.chars, "U+006E=3 U+006F=1");
  EXPECT_EQ(r.findings, "");
}

TEST(BrlttyReadTest, FindingsOfAnIncludedFileCarryItsNameAndLine) {
  testutil::scratch_dir dir;
  dir.put("in.tti", "char a 1\n\nchar b 99\n");
  outcome r = read_table(dir.put("t.ttb", "include in.tti\nchar c 14\n"));
  // An error in the included file stops neither that file nor the one that includes it: c is still
  // read.
  EXPECT_EQ(r.chars, "U+0061=1 U+0063=14");
  EXPECT_EQ(r.findings, "in.tti:3:errore");
}

TEST(BrlttyReadTest, TitleFromTheTable) {
  testutil::scratch_dir dir;
  public_table::char_table t;
  // The title is on the second line, after a comment without the mark, and has other words before
  // the mark.
  brltty::read(dir.put("it.ttb", "####\n# BRLTTY Text Table - Italian\n\nchar a 1\n"), {}, t,
               [](const public_table::finding&) {});
  EXPECT_EQ(t.title, "Italian");
}

std::string brltty_table(const std::string& name) {
  // The macro is a string literal fixed at build time and holds the folder of the tables.
  return std::string(TRAMUTEX_BRLTTY_TABLES) + "/" + name;
}

TEST(BrlttyTablesTest, ExamplesAreTheImportOfTheirSources) {
  const struct {
    const char* source;
    const char* example;
    // The highest byte to compare; brf.ttb is compared up to 126 only.
    int last;
  } pairs[] = {
      {"it.ttb", "italiano.cod", 255},
      {"fr.ttb", "francese.cod", 255},
      {"de.ttb", "tedesco.cod", 255},
      {"brf.ttb", "brf.cod", 126},
  };
  // Stops here with a hint when the tables are not installed, before the loop could fail once for
  // each source.
  ASSERT_TRUE(fs::exists(brltty_table("it.ttb")))
      << "BRLTTY's tables are not in " TRAMUTEX_BRLTTY_TABLES " (scripts/setup.sh takes them)";
  for (const auto& p : pairs) {
    // Adds the source's name to each failure in this round of the loop.
    SCOPED_TRACE(p.source);
    importer::options o;
    o.tables = {brltty_table(p.source)};
    importer::result r = importer::run(o, [](const public_table::finding&) {});
    ASSERT_TRUE(r.read);
    EXPECT_EQ(r.errors, 0);
    codes want{};
    ASSERT_EQ(load_table(std::string(TRAMUTEX_SOURCE_DIR) + "/examples/" + p.example, want).status,
              load_status::ok);
    // Starts after the control characters and the space, bytes 0 to 32, which are not compared.
    for (int b = 33; b <= p.last; ++b) EXPECT_EQ(r.kod[b], want[b]) << "byte " << b;
  }
}

TEST(BrlttyTablesTest, EveryTableImportsWithoutError) {
  std::vector<std::string> tables;
  // With the error code, a missing folder gives an empty list and not an exception; the size check
  // below then fails.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(TRAMUTEX_BRLTTY_TABLES, ec))
    if (e.path().extension() == ".ttb") tables.push_back(e.path().string());
  // The order of a directory is unspecified; sorting makes failures come in the same order on each
  // run.
  std::sort(tables.begin(), tables.end());
  // Without a minimum, an empty or partly filled folder would let the test pass with little or
  // nothing checked.
  ASSERT_GE(tables.size(), 80u);
  for (const std::string& t : tables) {
    importer::options o;
    // Each table is imported alone, so a failure belongs to that one and its includes.
    o.tables = {t};
    std::string errors;
    importer::result r = importer::run(o, [&](const public_table::finding& f) {
      // Warnings are allowed and left out; the errors are gathered only to be shown if the count
      // below is not 0.
      if (f.level == public_table::severity::error)
        errors += public_table::base_name(f.file) + ":" + std::to_string(f.line) + ": " +
                  public_table::italian_text(f.text) + "\n";
    });
    EXPECT_TRUE(r.read) << t;
    EXPECT_EQ(r.errors, 0) << t << "\n" << errors;
    // Catches a table that reads without error and yet gives nothing in either count.
    EXPECT_GT(r.with_cell + static_cast<int>(r.left.size()), 0) << t;
  }
}

}  // namespace

namespace {

// Lines that cross the reader's blocks of 64 KiB, and a line too long among
// them, are read whole and in order.
TEST(BrlttyReadTest, LinesAcrossReadBlocks) {
  testutil::scratch_dir dir;
  std::string text;
  const int n = 9000;  // about 130 KiB
  for (int i = 0; i < n; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "char \\u%04X (1 3  6)\n", 0x4e00 + i);
    text += line;
    if (i == 4000) text += "char \\s 0 # " + std::string(public_table::max_line, 'x') + "\n";
  }
  public_table::char_table t;
  std::string found;
  brltty::read(dir.put("big.ttb", text), {}, t,
               [&](const public_table::finding& f) { found += std::to_string(f.line) + " "; });
  EXPECT_EQ(found, "4002 ");
  // Exactly n: the space defined on the long line must be missing, as that line is dropped whole
  // and not cut.
  ASSERT_EQ(t.chars.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(t.chars.begin()->first, U'\u4e00');
  // With the size and the first key right, this shows that the range has no gap.
  EXPECT_EQ(t.chars.rbegin()->first, static_cast<char32_t>(0x4e00 + n - 1));
  // Dots 1, 3 and 6 are 0x01 + 0x04 + 0x20 = 0x25.
  for (const auto& [c, e] : t.chars) EXPECT_EQ(e.dots, 0x25) << public_table::code_point_text(c);
}

}  // namespace

}  // namespace tables
