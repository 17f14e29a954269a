// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/pef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/platform.h"
#include "records/test_util.h"
#include "tables/leggicod.h"
#include "tables/pef_cases.h"

namespace platform = records::platform;
namespace testutil = records::testutil;

namespace tables {

namespace {

using pef_cases::collect;
using pef_cases::doc;
using pef_cases::vol;

struct read_out {
  pef_status st;
  std::string text;
  pef_error e;
  pef_summary s;
};

read_out read(const std::string& bytes) {
  testutil::scratch_dir d;
  std::string name = d.put("in.pef", bytes);
  collect c;
  read_out r;
  platform::failure reason;
  r.st = read_pef(name, c, r.s, r.e, reason);
  r.text = c.text;
  return r;
}

TEST(PefReadTest, ReadsRowsPagesSectionsAndVolumes) {
  read_out r =
      read(doc(vol("<section><page><row>\u2801\u2803</row><row/></page><page></page></section>") +
               vol("<section><page><row>\u2800</row></page></section>")));
  ASSERT_EQ(r.st, pef_status::ok) << r.e.text;
  EXPECT_EQ(r.text, "c1c3//||c0/|");
  EXPECT_EQ(r.s.volumes, 2);
  EXPECT_EQ(r.s.pages, 3);
  EXPECT_EQ(r.s.rows, 3);
}

// From streams on a file already open: the document opened, though another
// has taken its name since; per volume the source is read twice, each time
// from a stream of its own.
TEST(PefReadTest, FromStreamsTheDocumentOpened) {
  testutil::scratch_dir dir;
  const std::string name =
      dir.put("t.pef", doc(vol("<section><page><row>\u2801\u2803</row></page></section>")));
  const std::string os = platform::os_name(name);
  platform::failure why;
  std::FILE* opened = platform::open_read(os, why);
  ASSERT_NE(opened, nullptr);
  std::filesystem::rename(
      dir.put("altro.pef", doc(vol("<section><page><row>\u2809</row></page></section>"))), name);
  collect c;
  pef_summary s;
  pef_error e;
  std::FILE* f = platform::read_again(opened, why);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(read_pef(f, c, s, e), pef_status::ok) << e.text;
  EXPECT_EQ(c.text, "c1c3/|");

  table uni;
  uni.unicode = true;
  auto conv = std::make_unique<conversion>();
  build_conversion(uni, uni, fallback::zero, *conv);
  symbol_counts n;
  int streams = 0;
  pef_result r = read_pef_file(
      [&](platform::failure& reason) {
        ++streams;
        std::FILE* g = platform::read_again(opened, reason);
        if (g != nullptr) std::fseek(g, 0, SEEK_SET);
        return g;
      },
      dir.file("out.txt"), *conv, n, /*per_volume=*/true);
  std::fclose(opened);
  ASSERT_EQ(r.pass.status, pass_status::ok) << r.error.text;
  EXPECT_EQ(streams, 2);
  EXPECT_EQ(testutil::slurp(dir.file("out-1.txt")).substr(0, 6), "\u2801\u2803");
}

TEST(PefReadTest, DuplexSectionStartsOnAFrontPage) {
  const std::string a = "cols=\"4\" rows=\"2\" rowgap=\"0\" duplex=\"true\"";
  // One page, then a section: a blank back page comes between. Two pages,
  // then a section: none.
  read_out r =
      read(doc(vol("<section><page><row>\u2801</row></page></section>"
                   "<section><page><row>\u2803</row></page></section>",
                   a)));
  ASSERT_EQ(r.st, pef_status::ok) << r.e.text;
  EXPECT_EQ(r.text, "c1/||c3/|");
  EXPECT_EQ(r.s.blank_pages, 1);
  r = read(doc(vol("<section><page/><page/></section><section><page/></section>", a)));
  ASSERT_EQ(r.st, pef_status::ok) << r.e.text;
  EXPECT_EQ(r.text, "|||");
  // A simplex section of a duplex volume gets no blank page.
  r = read(doc(vol("<section><page/></section><section duplex=\"false\"><page/></section>", a)));
  EXPECT_EQ(r.text, "||");
  // A new volume counts its pages from its own start.
  r = read(doc(vol("<section><page/></section>", a) + vol("<section><page/></section>", a)));
  EXPECT_EQ(r.text, "||");
}

TEST(PefReadTest, XmlAsXmlReadsIt) {
  // Comments, CDATA, character and internal entities, another prefix for the
  // namespace, an encoding declaration other than UTF-8.
  std::string d =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE p:pef [<!ENTITY due \"&#x2803;\">]>\n"
      "<!-- a comment -->\n"
      "<p:pef version=\"2008-1\" xmlns:p=\"http://www.daisy.org/ns/2008/pef\"><p:head>"
      "<p:meta xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format> application/x-pef+xml "
      "</dc:format><dc:identifier>x</dc:identifier><dc:title>T</dc:title></p:meta></p:head>"
      "<p:body><p:volume cols=\"4\" rows=\"2\" rowgap=\"0\" duplex=\"false\"><p:section>"
      "<p:page><p:row>&#x2801;<!-- c --><![CDATA[\u2807]]>&due;</p:row></p:page>"
      "</p:section></p:volume></p:body></p:pef>";
  read_out r = read(d);
  ASSERT_EQ(r.st, pef_status::ok) << r.e.text;
  EXPECT_EQ(r.text, "c1c7c3/|");
  std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
                      doc(vol("<section><page/></section>")).substr(39);
  r = read(latin);
  EXPECT_EQ(r.st, pef_status::ok) << r.e.text;
}

// Each rule broken once: the document, the line and column, and a word of
// the message.
TEST(PefReadTest, EachRuleBrokenOnce) {
  for (const pef_cases::broken& r : pef_cases::each_rule_broken_once()) {
    read_out o = read(r.bytes);
    EXPECT_EQ(o.st, pef_status::broken) << r.what;
    EXPECT_NE(italian_text(o.e.text).find(r.word), std::string::npos) << r.what << ": " << o.e.text;
    EXPECT_EQ(o.e.line, r.line) << r.what;
    EXPECT_EQ(o.e.column, r.column) << r.what;
  }
}

TEST(PefReadTest, DocumentsThatHoldOnEveryHost) {
  for (const pef_cases::holds& h : pef_cases::documents_that_hold()) {
    read_out r = read(h.bytes);
    EXPECT_EQ(r.st, pef_status::ok) << h.what << ": " << r.e.text;
    EXPECT_EQ(r.text, h.symbols) << h.what;
  }
}

TEST(PefReadTest, CellsAndPlacesBeyondTheFirstMebibyte) {
  // 30000 rows of 40 cells, each on a line of its own: over 3 MiB, so the
  // reads of the file and the runs of symbols end inside rows. Then a letter
  // in the last row, after its 39th cell.
  std::string rows, cells;
  for (int r = 0; r < 30000; ++r) {
    rows += "\n<row>";
    for (int c = 0; c < 40; ++c) {
      int cell = (r * 40 + c) % 256;
      rows += std::string{'\xe2', static_cast<char>(0xa0 | cell >> 6),
                          static_cast<char>(0x80 | (cell & 0x3f))};
    }
    rows += "</row>";
  }
  const std::string sizes = "cols=\"40\" rows=\"30001\" rowgap=\"0\" duplex=\"false\"";
  read_out r = read(doc(vol("<section><page>" + rows + "</page></section>", sizes)));
  ASSERT_EQ(r.st, pef_status::ok) << r.e.line << ":" << r.e.column << " " << r.e.text;
  EXPECT_EQ(r.s.cells, 30000 * 40);
  EXPECT_EQ(r.s.rows, 30000);
  std::string want;
  for (int k = 0; k < 30000 * 40; ++k) {
    want += "c" + std::to_string(k % 256);
    if (k % 40 == 39) want += "/";
  }
  EXPECT_EQ(r.text, want + "|");
  std::string bad = rows.substr(0, rows.size() - 9) + "a</row>";
  r = read(doc(vol("<section><page>" + bad + "</page></section>", sizes)));
  ASSERT_EQ(r.st, pef_status::broken);
  EXPECT_EQ(r.e.line, 2 + 30000);
  EXPECT_EQ(r.e.column, 6 + 39);
  EXPECT_NE(italian_text(r.e.text).find("U+0061"), std::string::npos) << r.e.text;
  // One cell too many in the last row: the 41st is placed.
  std::string long_row = rows.substr(0, rows.size() - 6) + "\u2801</row>";
  r = read(doc(vol("<section><page>" + long_row + "</page></section>", sizes)));
  ASSERT_EQ(r.st, pef_status::broken);
  EXPECT_EQ(r.e.line, 2 + 30000);
  EXPECT_EQ(r.e.column, 6 + 40);
  EXPECT_NE(italian_text(r.e.text).find("cols"), std::string::npos) << r.e.text;
}

// The table of the conversions, from a code table or Unicode braille.
table code_table(const char* name) {
  table t;
  EXPECT_EQ(load_table(std::string(TRAMUTEX_SOURCE_DIR) + "/data/tables/" + name, t.kod).status,
            load_status::ok)
      << name;
  return t;
}

TEST(PefWriteTest, RoundTripInEveryTable) {
  testutil::scratch_dir d;
  table uni;
  uni.unicode = true;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(TRAMUTEX_SOURCE_DIR) + "/data/tables")) {
    if (e.path().extension() != ".cod") continue;
    table t = code_table(e.path().filename().c_str());
    // Every byte that has a cell, in lines of 7, pages of 3 lines, an empty
    // line and an empty page among them.
    std::string src;
    int in_line = 0, lines = 0;
    for (int b = 33; b < 256; ++b) {
      if (t.kod[b] == 0) continue;
      src += static_cast<char>(b);
      if (++in_line == 7) {
        src += "\r\n";
        in_line = 0;
        if (++lines % 3 == 0) src += "\f";
      }
    }
    src += "\r\n\r\n\f\f";
    std::string in = d.put("in.brf", src);
    conversion to, from;
    build_conversion(t, uni, fallback::errore, to);
    build_conversion(uni, t, fallback::errore, from);
    symbol_counts n;
    pef_options o;
    o.title = "prova";
    pef_result w = write_pef_file(in, d.file("out.pef"), to, o, n);
    ASSERT_EQ(w.pass.status, pass_status::ok) << e.path() << ": " << w.error.text;
    pef_result r = read_pef_file(d.file("out.pef"), d.file("back.brf"), from, n);
    ASSERT_EQ(r.pass.status, pass_status::ok) << e.path() << ": " << r.error.text;
    std::string back = testutil::slurp(d.file("back.brf"));
    // The same cells, lines and pages; the cells may come back as another
    // byte of the same cell.
    ASSERT_EQ(back.size(), src.size()) << e.path();
    for (std::size_t i = 0; i < src.size(); ++i)
      EXPECT_EQ(t.kod[static_cast<unsigned char>(back[i])],
                t.kod[static_cast<unsigned char>(src[i])])
          << e.path() << " at " << i;
  }
}

struct write_out {
  pef_result r;
  std::string pef;
};

write_out write(const std::string& src, const pef_options& o, fallback rule = fallback::zero,
                bool unicode = false) {
  testutil::scratch_dir d;
  std::string in = d.put("in.txt", src);
  table from = unicode ? table{} : code_table("braille-ascii.cod"), uni;
  from.unicode = unicode;
  uni.unicode = true;
  conversion c;
  build_conversion(from, uni, rule, c);
  symbol_counts n;
  write_out w;
  w.r = write_pef_file(in, d.file("out.pef"), c, o, n);
  w.pef = testutil::slurp(d.file("out.pef"));
  return w;
}

TEST(PefWriteTest, SizeFromTheLongestLineAndPageOrTheOptions) {
  pef_options o;
  write_out w = write("AB\r\nABC\nA\fA\r\n", o);
  ASSERT_EQ(w.r.pass.status, pass_status::ok) << w.r.error.text;
  EXPECT_NE(w.pef.find("cols=\"3\" rows=\"3\""), std::string::npos) << w.pef;
  EXPECT_NE(w.pef.find("<row>\u2801\u2803</row>"), std::string::npos);
  EXPECT_NE(w.pef.find("duplex=\"false\""), std::string::npos);
  EXPECT_EQ(w.r.pages, 2);
  o.cols = 40;
  o.rows = 25;
  o.duplex = true;
  w = write("AB\r\n", o);
  EXPECT_NE(w.pef.find("cols=\"40\" rows=\"25\" rowgap=\"0\" duplex=\"true\""), std::string::npos);
  // A line or a page that does not fit what is given: nothing written.
  o.cols = 2;
  w = write("AB\r\nABC\r\n", o);
  EXPECT_EQ(w.r.pass.status, pass_status::refused);
  EXPECT_EQ(w.r.pass.where, 7);
  EXPECT_EQ(w.pef, "<missing>");
  o.cols = 0;
  o.rows = 1;
  w = write("A\r\nB\r\n", o);
  EXPECT_EQ(w.r.pass.status, pass_status::refused);
  EXPECT_NE(italian_text(w.r.error.text).find("righe"), std::string::npos);
}

TEST(PefWriteTest, WhatPefCannotHoldRefusesTheFile) {
  pef_options o;
  for (const char* src : {"A\tB\r\n", "A\rB\r\n", "AB\r"}) {
    write_out w = write(src, o);
    EXPECT_EQ(w.r.pass.status, pass_status::refused) << src;
    EXPECT_EQ(w.pef, "<missing>") << src;
  }
  // A byte without a cell: the empty cell, or refused under errore.
  write_out w = write(
      "A\x80"
      "B",
      o);
  ASSERT_EQ(w.r.pass.status, pass_status::ok);
  EXPECT_NE(w.pef.find("<row>\u2801\u2800\u2803</row>"), std::string::npos);
  w = write(
      "A\x80"
      "B",
      o, fallback::errore);
  EXPECT_EQ(w.r.pass.status, pass_status::refused);
  EXPECT_EQ(w.r.pass.where, 2);
}

TEST(PefWriteTest, IdentifierStableForTheSameCellsTitleEscaped) {
  pef_options o;
  o.title = "a<b & \"c\"\xff";
  o.language = "it";
  o.date = "2026-01-02";
  write_out a = write("AB\r\n", o), b = write("AB\r\n", o), c = write("AC\r\n", o);
  auto id = [](const std::string& s) {
    std::size_t p = s.find("<dc:identifier>");
    return s.substr(p, s.find("</dc:identifier>") - p);
  };
  EXPECT_EQ(id(a.pef), id(b.pef));
  EXPECT_NE(id(a.pef), id(c.pef));
  EXPECT_NE(a.pef.find("<dc:title>a&lt;b &amp; &quot;c&quot;?</dc:title>"), std::string::npos);
  EXPECT_NE(a.pef.find("<dc:language>it</dc:language>"), std::string::npos);
  EXPECT_NE(a.pef.find("<dc:date>2026-01-02</dc:date>"), std::string::npos);
}

TEST(PefWriteTest, WrittenDocumentReadsBackValid) {
  // What the writer makes, the reader takes: also an empty source (one empty
  // page) and a Unicode source.
  for (const char* src : {"", "\f", "A\r\n\r\n\fB", "\u2801\u2800 \r\n"}) {
    pef_options o;
    bool uni = std::string(src).find('\xe2') != std::string::npos;
    write_out w = write(src, o, fallback::zero, uni);
    ASSERT_EQ(w.r.pass.status, pass_status::ok) << w.r.error.text;
    read_out r = read(w.pef);
    EXPECT_EQ(r.st, pef_status::ok) << src << ": " << r.e.text << "\n" << w.pef;
    EXPECT_GE(r.s.pages, 1);
  }
}

}  // namespace

namespace {

TEST(PefWriteTest, APrintFileGivesTheDocumentOfItsCellsInUnicode) {
  // A print file is written in runs of cells; the same cells and layout read
  // from a Unicode file one symbol at a time must give the same document,
  // its identifier included: every kind of line and page end, a blank, a
  // byte without a cell, empty rows and pages, and files of some MiB (the
  // identifier then lies in a part of the file written long before).
  std::string big, longer;
  for (int i = 0; i < 150000; ++i)
    big += "ABCD EFG\x80HIJ\r\n" + std::string(i % 50 == 0 ? "\f" : "");
  for (int i = 0; i < 40000; ++i)
    longer += std::string(static_cast<std::size_t>(i % 90), 'Z') + "\n";
  const std::string sources[] = {"",          "\f",         "\f\f",     "A",
                                 "A\r\nB\nC", "\r\n\r\n\f", "AB\fCD\f", "A\f\r\nB\n\f\f",
                                 " \x80 \n",  big,          longer};
  for (const std::string& src : sources) {
    for (bool given : {false, true}) {
      pef_options o;
      o.title = "prova";
      o.date = "2026-12-25";
      if (given) {
        o.cols = 200;
        o.rows = 100000;
      }
      const write_out print = write(src, o);
      ASSERT_EQ(print.r.pass.status, pass_status::ok) << print.r.error.text;
      // The same cells as Unicode braille: the blank and the byte without a
      // cell as the empty cell.
      testutil::scratch_dir d;
      table brf = code_table("braille-ascii.cod"), uni;
      uni.unicode = true;
      conversion to;
      build_conversion(brf, uni, fallback::zero, to);
      symbol_counts n;
      ASSERT_EQ(convert_file(d.put("in.txt", src), d.file("uni.txt"), to, n).status,
                pass_status::ok);
      std::string cells;
      for (char b : testutil::slurp(d.file("uni.txt")))
        cells += b == ' ' || b == '\0' ? std::string("\u2800") : std::string(1, b);
      if (src.empty()) cells.clear();
      const write_out unicode = write(cells, o, fallback::zero, true);
      ASSERT_EQ(unicode.r.pass.status, pass_status::ok) << unicode.r.error.text;
      EXPECT_TRUE(print.pef == unicode.pef)
          << src.substr(0, 40) << (given ? " (size given)" : "") << ": first difference at "
          << std::mismatch(print.pef.begin(), print.pef.end(), unicode.pef.begin()).first -
                 print.pef.begin();
      EXPECT_EQ(print.r.pages, unicode.r.pages);
      EXPECT_EQ(print.r.rows, unicode.r.rows);
      EXPECT_EQ(print.r.pass.bytes, static_cast<long long>(print.pef.size()));
    }
  }
}

TEST(PefWriteTest, RowsThatMeetTheEndOfTheWritersBufferStayWhole) {
  // The title moves the rows by one byte, the first line by three: among
  // these, a row's start fills the writer's buffer to its last byte.
  std::string rest;
  for (int i = 0; i < 1000; ++i) rest += "ABCDEFGHIJKLMNOPQRST\r\n";
  for (int t = 1; t <= 3; ++t)
    for (int first = 1; first <= 30; ++first) {
      pef_options o;
      o.title = std::string(static_cast<std::size_t>(t), 'x');
      o.date = "2026-01-01";
      write_out w = write(std::string(static_cast<std::size_t>(first), 'A') + "\r\n" + rest, o);
      ASSERT_EQ(w.r.pass.status, pass_status::ok);
      read_out r = read(w.pef);
      ASSERT_EQ(r.st, pef_status::ok)
          << t << " " << first << ": " << r.e.line << ":" << r.e.column << " " << r.e.text;
      ASSERT_EQ(r.s.cells, first + 20000);
    }
}

}  // namespace

namespace {

TEST(PefReadTest, VolumeNames) {
  EXPECT_EQ(volume_name("libro-cnv.txt", 2), "libro-cnv-2.txt");
  EXPECT_EQ(volume_name("dir.d/libro", 1), "dir.d/libro-1");
  EXPECT_EQ(volume_name("a\\b.c\\x", 3), "a\\b.c\\x-3");
  EXPECT_EQ(volume_name(".pef", 1), ".pef-1");
}

}  // namespace

}  // namespace tables
