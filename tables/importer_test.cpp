// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/importer.h"

#include <gtest/gtest.h>
#include <liblouis/liblouis.h>

#include <string>
#include <vector>

#include "records/platform.h"
#include "records/test_util.h"
#include "tables/exporter.h"
#include "tables/scrivicod.h"

namespace platform = records::platform;
namespace testutil = records::testutil;

namespace tables {

namespace {

// Checks the path from public tables to code tables and back: code page conversion, import, the
// written code table and export. Import tests write a small table to a scratch folder and run the
// importer on it through import_text, or directly when they need several tables or a missing one.
// The round trip joins both directions, feeding the exporter's text to the importer and comparing
// the codes with those it began from.
struct code_page_case {
  const char* name;
  char32_t c;
  int byte;  // -1: the code page has no byte for it
};

// Names are tried in several spellings. The two ISO-8859 pages differ at 0xa4, so the euro sign
// has a byte in one and the currency sign loses its own. U+1D400 lies past 16 bits and must come
// out as -1, not as some shortened value.
const code_page_case code_page_cases[] = {
    {"ISO-8859-1", U'\u00e9', 0xe9}, {"iso8859-1", U'\u00e9', 0xe9},
    {"ISO-8859-1", U'\u20ac', -1},   {"ISO-8859-15", U'\u20ac', 0xa4},
    {"ISO-8859-15", U'\u00a4', -1},  {"cp1252", U'\u20ac', 0x80},
    {"CP1252", U'\u2019', 0x92},     {"cp437", U'\u00e9', 0x82},
    {"cp437", U'\u2591', 0xb0},      {"cp850", U'\u00e9', 0x82},
    {"cp850", U'\u00f8', 0x9b},      {"ISO-8859-2", U'\u0142', 0xb3},
    {"ISO-8859-2", U'\u00e8', -1},   {"cp1250", U'\u0142', 0xb3},
    {"cp1250", U'\u0161', 0x9a},     {"cp1252", U'\u0142', -1},
    {"cp437", U'A', 0x41},           {"cp1252", U'\U0001D400', -1},
};

TEST(CodePageTest, Cases) {
  for (const auto& c : code_page_cases) {
    SCOPED_TRACE(std::string(c.name) + " " + public_table::code_point_text(c.c));
    std::vector<int> bytes;
    platform::failure reason;
    ASSERT_TRUE(platform::encode_code_page(c.name, {c.c}, bytes, reason)) << reason;
    EXPECT_EQ(bytes.at(0), c.byte);
    std::array<std::int32_t, 256> chars{};
    ASSERT_TRUE(platform::decode_code_page(c.name, chars, reason)) << reason;
    // The way back is tested just for characters that have a byte; -1 would index outside the
    // array.
    if (c.byte >= 0) {
      EXPECT_EQ(chars[c.byte], static_cast<std::int32_t>(c.c));
    }
  }
}

// The two refusals carry different reasons: a name the host does not know gives code_page, while
// UTF-16 gives not_8bit.
TEST(CodePageTest, UnknownAndWideCodePagesAreRefused) {
  std::vector<int> bytes;
  std::array<std::int32_t, 256> chars{};
  platform::failure reason;
  EXPECT_FALSE(platform::encode_code_page("cp99999", {U'a'}, bytes, reason));
  EXPECT_EQ(reason.kind, platform::why::code_page);
  EXPECT_FALSE(platform::decode_code_page("cp99999", chars, reason));
  EXPECT_EQ(reason.kind, platform::why::code_page);
  EXPECT_FALSE(platform::decode_code_page("UTF-16", chars, reason));
  EXPECT_EQ(reason.kind, platform::why::not_8bit);
}

// The extension in name decides which reader runs. With found given, each finding adds its line
// and severity, such as "2:errore "; with null the findings are dropped.
importer::result import_text(testutil::scratch_dir& dir, const std::string& name,
                             const std::string& text, const std::string& cp,
                             std::string* found = nullptr) {
  importer::options o;
  o.tables = {dir.put(name, text)};
  o.codifica = cp;
  return importer::run(o, [&](const public_table::finding& f) {
    if (found) *found += std::to_string(f.line) + ":" + public_table::severity_text(f.level) + " ";
  });
}

// Four characters go in; U+0142 has no byte in ISO-8859-15, so three cells and one entry in left
// come out.
TEST(ImportTest, CharactersBecomeBytesOfTheCodePage) {
  testutil::scratch_dir dir;
  importer::result r = import_text(
      dir, "t.ttb", "char \\u20ac 1578\nchar a 1\nchar \\xe9 123456\nchar \\u0142 156\n",
      "ISO-8859-15");
  ASSERT_TRUE(r.read && r.code_page);
  EXPECT_EQ(r.kod[0xa4], 1578);
  EXPECT_EQ(r.kod[0x61], 1);
  EXPECT_EQ(r.kod[0xe9], 123456);
  EXPECT_EQ(r.with_cell, 3);
  ASSERT_EQ(r.left.size(), 1u);
  EXPECT_EQ(r.left[0].c, U'\u0142');
  EXPECT_EQ(r.left[0].why, importer::left_why::not_in_code_page);
}

TEST(ImportTest, WhatIsLeftOutAndWhy) {
  testutil::scratch_dir dir;
  importer::result r = import_text(dir, "t.ttb",
                                   "char \\s 0\nchar \\t 2478\nchar b 0\nchar \\x85 6\n"
                                   "char - 36\nalias \\x96 -\nchar \\x7f 78\n",
                                   "ISO-8859-1");
  std::vector<std::pair<char32_t, importer::left_why>> left;
  for (const auto& l : r.left) left.emplace_back(l.c, l.why);
  // Code point order, not the order of the lines in the table: 0x09, 0x20, 0x62, 0x96. The tab has
  // dots and the space has none, yet both are control, because the byte is looked at before the
  // cell.
  std::vector<std::pair<char32_t, importer::left_why>> want = {
      {U'\t', importer::left_why::control},
      {U' ', importer::left_why::control},
      {U'b', importer::left_why::no_dots},
      {U'\u0096', importer::left_why::c1_alias},
  };
  EXPECT_EQ(left, want);
  EXPECT_EQ(r.kod[0x85], 6);  // a C1 code with a cell of its own keeps it
  EXPECT_EQ(r.kod[0x96], 0);
  EXPECT_EQ(r.kod[0x7f], 78);
  EXPECT_EQ(r.kod[0x2d], 36);
}

// 19 stands for dots 1 and 9, and dot 9 is a virtual dot in liblouis. The character is left out as
// a whole instead of keeping dot 1 alone, so its byte stays 0.
TEST(ImportTest, VirtualDotsAreLeftOut) {
  testutil::scratch_dir dir;
  importer::result r = import_text(dir, "t.dis", "display a 19\ndisplay b 12\n", "ISO-8859-1");
  ASSERT_EQ(r.left.size(), 1u);
  EXPECT_EQ(r.left[0].why, importer::left_why::virtual_dots);
  EXPECT_EQ(r.kod[0x61], 0);
  EXPECT_EQ(r.kod[0x62], 12);
}

// The second table's cell for a is passed over without a clash, since clashes are between
// different characters. Neither table has a title line, so the title comes from the first file's
// name.
TEST(ImportTest, TheFirstTableOfSeveralHolds) {
  testutil::scratch_dir dir;
  importer::options o;
  o.tables = {dir.put("a.ttb", "char a 1\n"), dir.put("b.dis", "display a 2\ndisplay b 12\n")};
  importer::result r = importer::run(o, [](const public_table::finding&) {});
  EXPECT_EQ(r.kod[0x61], 1);
  EXPECT_EQ(r.kod[0x62], 12);
  EXPECT_EQ(r.title, "a");
}

// A bad line raises errors but leaves read true; read turns false just when a table can't be
// opened.
TEST(ImportTest, ErrorsAreCountedAndAMissingTableIsNotRead) {
  testutil::scratch_dir dir;
  std::string found;
  importer::result r = import_text(dir, "t.ttb", "char a 1\nchar b 19\n", "ISO-8859-1", &found);
  EXPECT_TRUE(r.read);
  EXPECT_EQ(r.errors, 1);
  EXPECT_EQ(found, "2:errore ");
  importer::options o;
  o.tables = {dir.file("none.ttb")};
  EXPECT_FALSE(importer::run(o, [](const public_table::finding&) {}).read);
  // The missing table is still in the list: the code page is tested first, so its failure is the
  // one that shows.
  o.codifica = "cp99999";
  EXPECT_FALSE(importer::run(o, [](const public_table::finding&) {}).code_page);
}

TEST(CodTextTest, HeaderAndLinesAsTheShippedTables) {
  codes kod{};
  kod[33] = 2346;
  kod[255] = 12345678;
  // Set after 255 on purpose or not, 65 must still come out in byte order, and bytes with code 0
  // get no line.
  kod[65] = 17;
  EXPECT_EQ(cod_text(3, "Braille informatico italiano", kod),
            "3 'Braille informatico italiano'\r\n33 2346\r\n65 17\r\n255 12345678\r\n");
  EXPECT_EQ(quoted_title("l'ultima"), "\"l'ultima\"");
  // A title with an apostrophe goes in double quotes; one that has both kinds goes in single
  // quotes with its apostrophe doubled.
  EXPECT_EQ(quoted_title("l'\"x\""), "'l''\"x\"'");
}

TEST(CodTextTest, WrittenTableLoadsBack) {
  testutil::scratch_dir dir;
  codes kod{};
  // Bytes divisible by 7 stay empty, the others take their own value as a cell: 33 has bits 0 and
  // 5, so dots 1 and 6. No two filled bytes share a cell, so a swapped pair would show.
  for (int b = 33; b <= 255; ++b)
    kod[b] = b % 7 == 0 ? 0 : dots_of_cell(static_cast<public_table::cell>(b));
  platform::failure reason;
  ASSERT_TRUE(write_whole(3, "out.cod", cod_text(1, "Prova", kod), reason)) << reason;
  codes back{};
  ASSERT_EQ(load_table("out.cod", back).status, load_status::ok);
  // Entries outside 33 to 255 must load back as 0.
  for (int b = 0; b <= 256; ++b) EXPECT_EQ(back[b], b >= 33 && b <= 255 ? kod[b] : 0) << b;
}

TEST(CodTextTest, FailedWriteKeepsTheFormerFile) {
  testutil::scratch_dir dir;
  // A folder that already has the target's name makes the write fail, and it must still be there
  // afterwards.
  std::filesystem::create_directory(dir.path() / "sub");
  platform::failure reason;
  codes kod{};
  EXPECT_FALSE(write_whole(3, "sub", cod_text(1, "x", kod), reason));
  EXPECT_EQ(reason.kind, platform::why::folder);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub"));
}

// Each shipped table exported and imported again gives back its map; the
// exported display table is one that liblouis loads.
TEST(ExportTest, RoundTripOfTheShippedTables) {
  testutil::scratch_dir dir;
  exporter::code_page chars;
  platform::failure reason;
  ASSERT_TRUE(exporter::load_code_page("ISO-8859-1", chars, reason));
  for (const char* name : {"brf.cod", "italiano.cod", "francese.cod", "tedesco.cod"}) {
    codes kod{};
    ASSERT_EQ(load_table(std::string(TRAMUTEX_SOURCE_DIR) + "/examples/" + name, kod).status,
              load_status::ok);
    for (auto f : {exporter::format::dis, exporter::format::ttb}) {
      bool dis = f == exporter::format::dis;
      SCOPED_TRACE(std::string(name) + (dis ? " dis" : " ttb"));
      exporter::result e = exporter::text(kod, "Prova", name, f, chars);
      // Needed for the comparison below: a byte left out here would come back as 0.
      EXPECT_TRUE(e.left.empty());
      // The importer chooses its reader by this extension, so it has to match the exported format.
      std::string out = dir.put(std::string(name) + (dis ? ".dis" : ".ttb"), e.text);
      if (dis) {
        // liblouis itself is the judge here; lou_checkTable gives 0 for a table it can't compile.
        EXPECT_NE(lou_checkTable(out.c_str()), 0) << e.text;
      }
      importer::options o;
      o.tables = {out};
      importer::result r = importer::run(o, [](const public_table::finding&) {});
      ASSERT_TRUE(r.read);
      EXPECT_EQ(r.errors, 0);
      for (int b = 33; b <= 255; ++b) EXPECT_EQ(r.kod[b], kod[b]) << "byte " << b;
    }
  }
  // Releases the tables that liblouis has kept in memory since the checks.
  lou_free();
}

TEST(ExportTest, BytesThatCannotBeWrittenAreListed) {
  exporter::code_page chars;
  platform::failure reason;
  ASSERT_TRUE(exporter::load_code_page("ISO-8859-1", chars, reason));
  // ISO-8859-1 has a character for every byte, so the gap is made by hand.
  chars.chars[66] = -1;
  codes kod{};
  kod[65] = 1;
  kod[66] = 12;
  // 41 has its dots in descending order, which makes it bad_dots; 65 and 68 share cell 1 to bring
  // out both char and glyph.
  kod[67] = 41;
  kod[68] = 1;
  exporter::result e = exporter::text(kod, "t", "t.cod", exporter::format::ttb, chars);
  ASSERT_EQ(e.left.size(), 2u);
  EXPECT_EQ(e.left[0].byte, 66);
  EXPECT_EQ(e.left[0].why, exporter::left_why::no_char);
  EXPECT_EQ(e.left[1].byte, 67);
  EXPECT_EQ(e.left[1].why, exporter::left_why::bad_dots);
  EXPECT_EQ(e.written, 2);
  EXPECT_NE(e.text.find("char \\u0041 1\n"), std::string::npos);
  EXPECT_NE(e.text.find("glyph \\u0044 1\n"), std::string::npos);
}

}  // namespace

namespace {

// CP1258 (iconv) puts both U+0300 and U+0340 on byte 204.
TEST(ImportTest, TwoCharactersOnOneByteAreAnErrorWhenTheirCellsDiffer) {
  testutil::scratch_dir dir;
  // The lower code point, U+0300, takes the byte first, so U+0340 is the second of the clash.
  importer::result r = import_text(dir, "t.ttb", "char \\u0300 1\nchar \\u0340 12\n", "CP1258");
  ASSERT_TRUE(r.code_page) << r.reason;
  ASSERT_EQ(r.clashes.size(), 1u);
  EXPECT_EQ(r.clashes[0].byte, 204);
  EXPECT_EQ(r.clashes[0].first, U'\u0300');
  EXPECT_EQ(r.clashes[0].second, U'\u0340');
  EXPECT_EQ(r.errors, 1);
  // With equal cells the byte's code is the same whichever character holds it, so this is shadowed
  // and no error.
  importer::result same = import_text(dir, "u.ttb", "char \\u0300 1\nchar \\u0340 1\n", "CP1258");
  EXPECT_TRUE(same.clashes.empty());
  EXPECT_EQ(same.errors, 0);
  EXPECT_EQ(same.kod[204], 1);
  ASSERT_EQ(same.left.size(), 1u);
  EXPECT_EQ(same.left[0].why, importer::left_why::shadowed);
}

}  // namespace

}  // namespace tables
