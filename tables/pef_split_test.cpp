// SPDX-License-Identifier: LGPL-2.1-or-later
// A PEF read in parts on several threads gives what one reading from its
// start gives: the same bytes, or the same error at the same place.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "tables/cells.h"
#include "tables/leggicod.h"
#include "tables/pef.h"
#include "tables/pef_cases.h"

namespace testutil = records::testutil;

namespace tables {

namespace {

using pef_cases::doc;
using pef_cases::vol;

// What one call of read_pef_file leaves behind, held by value so that two runs can be compared
// once their files and counters are gone. written tells an output that is empty from one that was
// not made, since bytes is empty in both cases.
struct converted {
  pef_result r;
  bool written = false;
  std::string bytes;
  std::vector<long long> seen;  // symbol_counts::seen
};

// The conversion into Unicode braille, or into the code table of that name
// in data/tables/.
std::unique_ptr<conversion> into(const std::string& name) {
  table from, to;
  from.unicode = true;
  to.unicode = name.empty();
  if (!name.empty()) {
    // A failed load is recorded and the function goes on, because the ASSERT macros of GoogleTest
    // return without a value and cannot stand in a function that returns a pointer.
    EXPECT_EQ(load_table(std::string(TRAMUTEX_SOURCE_DIR) + "/data/tables/" + name, to.kod).status,
              load_status::ok);
  }
  auto c = std::make_unique<conversion>();
  build_conversion(from, to, fallback::zero, *c);
  return c;
}

// Runs one conversion with fresh counters and a scratch directory of its own, so neither seen nor
// out.txt can carry over from an earlier call. The tests call it with one thread for the reading
// to compare against, and with several threads and small parts for the reading under test.
converted convert(const std::string& pef, std::size_t part_bytes, int threads,
                  const std::string& table_name = "") {
  testutil::scratch_dir d;
  std::string in = d.put("in.pef", pef);
  std::unique_ptr<conversion> c = into(table_name);
  auto n = std::make_unique<symbol_counts>();
  pef_split how;
  how.part_bytes = part_bytes;
  how.threads = threads;
  converted out;
  // The false is per_volume: the whole output goes to the one name out.txt. Per volume the names
  // take a number, as out-1.txt, and the check for the file below would not find them.
  out.r = read_pef_file(in, d.file("out.txt"), *c, *n, false, how);
  out.written = std::filesystem::exists(d.file("out.txt"));
  // slurp gives a text of its own for a file that does not exist, so it is called only when there
  // is one.
  if (out.written) out.bytes = testutil::slurp(d.file("out.txt"));
  out.seen.assign(std::begin(n->seen), std::end(n->seen));
  return out;
}

std::string cell_text(int c) {
  std::string s;
  // The mask keeps the character within U+2800 to U+28FF whatever number the callers count up to:
  // page 39 of pages() starts at 273, which becomes 17, U+2811.
  put_utf8(s, U'\u2800' + static_cast<char32_t>(c & 0xff));
  return s;
}

// The document with each cell a character reference instead.
std::string as_references(const std::string& d) {
  std::string s;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (static_cast<unsigned char>(d[i]) != braille_lead) {
      s += d[i];
      continue;
    }
    // A braille cell is three bytes in UTF-8, the low two bits of the second and the low six of
    // the third giving its number: E2 A3 83 gives 3 << 6 | 3 = 195, written as &#10435;. This
    // holds only while every character in d with that lead byte is a whole braille cell.
    int c = (d[i + 1] & 0x03) << 6 | (d[i + 2] & 0x3f);
    s += "&#" + std::to_string(0x2800 + c) + ";";
    // With the loop's own ++i this passes all three bytes of the cell.
    i += 2;
  }
  return s;
}

// n rows of k cells each, cells counting from first.
std::string rows(int n, int k, int first = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += "<row>";
    // Each row starts one cell later than the row before, so rows(2, 3) holds cells 1 2 3 and then
    // 2 3 4. With k of 0 the rows are there but empty.
    for (int j = 0; j < k; ++j) s += cell_text(first + i + j);
    s += "</row>";
  }
  return s;
}

std::string pages(int n, int rows_each, int k) {
  std::string s;
  // Pages start seven cells apart, so neighbouring pages differ and a part lost, repeated or
  // joined out of order shows in the output bytes.
  for (int i = 0; i < n; ++i) s += "<page>" + rows(rows_each, k, i * 7) + "</page>";
  return s;
}

// Pages made with three rows of four cells fill this size exactly, so one more row or cell breaks
// a rule.
const char* const size4 = "cols=\"4\" rows=\"3\" rowgap=\"0\" duplex=\"false\"";
const char* const duplex = "cols=\"4\" rows=\"3\" rowgap=\"0\" duplex=\"true\"";

// Only PartsGiveTheBytesOfOneReading looks at splits. The other tests fill in what and pef, and
// the default left in splits says nothing about their documents.
struct holding {
  const char* what;
  std::string pef;
  // Every part begins where it was taken to: no "<row" but the tags of the
  // rows of the body.
  bool splits = true;
};

// Documents that hold, each read in parts of several sizes.
std::vector<holding> documents() {
  const std::string p = "http://www.daisy.org/ns/2008/pef";
  const std::string meta_ns = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
  // Several entries make a part depend on what stands before it. A section may replace the size
  // given by its volume, and the next volume starts from its own again. In a duplex volume a blank
  // page depends on the count of pages so far: after three pages, a new duplex section gets one
  // blank page before it.
  return {
      {"pages of rows", doc(vol("<section>" + pages(30, 3, 4) + "</section>", size4))},
      {"volumes, sections that change the page",
       doc(vol("<section>" + pages(5, 3, 4) + "</section><section cols=\"9\" rows=\"5\">" +
                   pages(6, 5, 9) + "</section>",
               size4) +
           vol("<section rows=\"1\">" + pages(8, 1, 2) + "</section>", size4))},
      {"duplex blank pages",
       doc(vol("<section>" + pages(3, 2, 3) + "</section><section>" + pages(1, 1, 1) +
                   "</section><section duplex=\"false\">" + pages(3, 1, 2) + "</section><section>" +
                   pages(2, 3, 4) + "</section>",
               duplex) +
           vol("<section>" + pages(5, 1, 1) + "</section>", duplex))},
      {"empty rows and pages", doc(vol("<section><page/><page><row/><row></row></page>" +
                                           pages(9, 2, 0) + "<page></page></section>",
                                       size4))},
      {"comments, CDATA and entities holding <row",
       doc(vol("<section>" + pages(4, 2, 3) + "<!-- <row>\u2801</row> --><page><row>" +
                   "<![CDATA[\u2802\u2803]]>&#x2804;</row><?note <row> ?>" + rows(2, 4) +
                   "</page>" + pages(6, 3, 2) + "</section>",
               size4),
           "<head><meta " + meta_ns +
               "><dc:format>application/x-pef+xml</dc:format><dc:title>&lt;row&gt; "
               "<![CDATA[<row>]]></dc:title><dc:identifier>x</dc:identifier></meta></head>"),
       false},
      {"cells in a row element of the head's metadata",
       doc(vol("<section>" + pages(12, 3, 4) + "</section>", size4),
           "<head><meta " + meta_ns +
               "><dc:format>application/x-pef+xml</dc:format><dc:identifier>x<row xmlns=\"" + p +
               "\">\u2801\u2802</row></dc:identifier><dc:x><row xmlns=\"" + p +
               "\">\u2803</row></dc:x></meta></head>"),
       false},
      {"prefixed names",
       "<?xml version=\"1.0\"?><p:pef xmlns:p=\"" + p + "\" version=\"2008-1\"><p:head><p:meta " +
           meta_ns +
           "><dc:format>application/x-pef+xml</dc:format><dc:identifier>x</dc:identifier>"
           "</p:meta></p:head><p:body><p:volume cols=\"3\" rows=\"2\" rowgap=\"0\" "
           "duplex=\"false\"><p:section>" +
           [] {
             std::string s;
             // The row tags here carry a prefix, and the entry leaves splits true, so places to
             // begin a part must be found under "<p:row" too.
             for (int i = 0; i < 40; ++i)
               s += "<p:page><p:row>\u2801\u2802</p:row><p:row>" + cell_text(i) +
                    "</p:row></p:page>";
             return s;
           }() +
           "</p:section></p:volume></p:body></p:pef>\n"},
      {"lines and blanks between the rows", doc(vol(
                                                "<section>\n" +
                                                    [] {
                                                      std::string s;
                                                      // Indentation and both kinds of line end stand
                                                      // between the tags; they must not count as text out
                                                      // of place, even where a part begins next to them.
                                                      for (int i = 0; i < 20; ++i)
                                                        s += "  <page>\n    " + rows(3, 2, i) +
                                                             "\r\n  </page>\n";
                                                      return s;
                                                    }() +
                                                    "</section>",
                                                size4))},
  };
}

TEST(PefSplitTest, PartsGiveTheBytesOfOneReading) {
  for (const holding& h : documents()) {
    for (const std::string table_name : {"", "italiano.cod"}) {
      SCOPED_TRACE(std::string(h.what) + " into " + table_name);
      converted one = convert(h.pef, 1 << 20, 1, table_name);
      ASSERT_EQ(one.r.pass.status, pass_status::ok) << one.r.error.text;
      // Makes sure that the result compared against really comes from one reading, not from parts.
      ASSERT_FALSE(one.r.split);
      // At 16 bytes a part is shorter than a row of four cells, which takes 5 + 12 + 6 = 23. The
      // last size is that of the reference run, so there only the number of threads differs.
      for (std::size_t part : {16, 50, 200, 1000, 1 << 20}) {
        SCOPED_TRACE("parts of " + std::to_string(part));
        converted parts = convert(h.pef, part, 3, table_name);
        ASSERT_EQ(parts.r.pass.status, pass_status::ok) << parts.r.error.text;
        // Where splits is false either outcome is accepted, but the bytes and counts below must
        // still agree.
        if (h.splits) {
          EXPECT_TRUE(parts.r.split);
        }
        EXPECT_TRUE(parts.written);
        EXPECT_EQ(parts.bytes, one.bytes);
        // The counts of the parts must add up to those of one reading, with nothing counted twice
        // if some text is read again.
        EXPECT_EQ(parts.seen, one.seen);
        EXPECT_EQ(parts.r.pass.bytes, one.r.pass.bytes);
        EXPECT_EQ(parts.r.pages, one.r.pages);
        EXPECT_EQ(parts.r.rows, one.r.rows);
        EXPECT_EQ(parts.r.volumes, one.r.volumes);
      }
    }
  }
}

// A part that begins inside a comment, a document type, another encoding:
// the parts are dropped and the document read from its start, on one
// thread, with the same bytes.
TEST(PefSplitTest, OutOfTheOrdinaryReadsAgainFromTheStart) {
  const std::string page = "<page>" + rows(2, 3) + "</page>";
  std::string in_comment = "<!--";
  // The comment grows to about 1400 bytes, far longer than the pages on either side, so with parts
  // of 40 bytes many cuts fall inside it, next to rows that are not rows.
  for (int i = 0; i < 100; ++i) in_comment += "<row>\u2801</row>";
  in_comment += "-->";
  std::string body =
      vol("<section>" + pages(3, 2, 2) + in_comment + pages(3, 2, 2) + "</section>", size4);
  // With references for cells the text stays the same under ISO-8859-1; raw UTF-8 cells would be
  // read there as three other characters each.
  std::string latin1 = as_references(doc(vol("<section>" + pages(30, 3, 4) + "</section>", size4)));
  latin1.replace(latin1.find("UTF-8"), 5, "ISO-8859-1");
  std::string doctype = doc(vol("<section>" + pages(30, 3, 4) + "</section>", size4));
  doctype.insert(doctype.find("<pef"), "<!DOCTYPE pef [<!ENTITY c \"&#x2801;\">]>");
  // The first cell, three bytes after the five of "<row>", becomes an entity, so the row keeps its
  // four cells. The entity is declared only ahead of the root element, where a part that begins
  // later cannot see it.
  doctype.replace(doctype.find("<row>") + 5, 3, "&c;");
  const holding cases[] = {
      {"a part begins in a comment", doc(body)},
      {"an encoding other than UTF-8", latin1},
      {"a document type", doctype},
  };
  for (const holding& h : cases) {
    SCOPED_TRACE(h.what);
    converted one = convert(h.pef, 1 << 20, 1);
    ASSERT_EQ(one.r.pass.status, pass_status::ok) << one.r.error.text;
    converted parts = convert(h.pef, 40, 3);
    ASSERT_EQ(parts.r.pass.status, pass_status::ok) << parts.r.error.text;
    EXPECT_FALSE(parts.r.split);
    EXPECT_EQ(parts.bytes, one.bytes);
    EXPECT_EQ(parts.r.pages, one.r.pages);
  }
}

// A break in a later part, of a rule or of XML: nothing written, and the
// error, its place and status those of one reading from the start (the
// first break of the document, when it has two).
TEST(PefSplitTest, ABreakInALaterPartIsToldAsOneReadingTellsIt) {
  // Each run of 40 pages is 3280 bytes, so even with parts of 300 bytes some ten parts hold good
  // rows before the break and as many after it.
  const std::string before = pages(40, 3, 4), after = pages(40, 3, 4);
  // bad goes between the two runs of pages and later after the second, so a document with two
  // breaks has them far apart, and the part with the second may well be done first.
  auto with = [&](const std::string& bad, const std::string& later = "") {
    return doc(vol("<section>" + before + bad + after + later + "</section>", size4));
  };
  const holding cases[] = {
      {"a letter in a row", with("<page><row>\u2801a</row></page>")},
      {"a row too long", with("<page>" + rows(1, 5) + "</page>")},
      {"a page too long", with("<page>" + rows(4, 1) + "</page>")},
      {"text between pages", with("<page/>x")},
      {"a page out of place", with("<page><page/></page>")},
      {"a tag that does not match", with("<page><row></page>")},
      {"two breaks, the first told",
       with("<page><row>\u2801a</row></page>", "<page>" + rows(4, 1) + "</page>")},
      {"a document cut short", with("").substr(0, with("").size() - 20)},
  };
  for (const holding& h : cases) {
    SCOPED_TRACE(h.what);
    converted one = convert(h.pef, 1 << 20, 1);
    ASSERT_EQ(one.r.pass.status, pass_status::refused);
    ASSERT_FALSE(italian_text(one.r.error.text).empty());
    for (std::size_t part : {16, 300}) {
      converted parts = convert(h.pef, part, 4);
      EXPECT_EQ(parts.r.pass.status, pass_status::refused);
      EXPECT_FALSE(parts.r.split);
      // The parts ahead of the break convert without error, yet none of their output may be left
      // under the final name.
      EXPECT_FALSE(parts.written);
      EXPECT_EQ(parts.r.error.text, one.r.error.text);
      // A part that counted lines and columns from its own start would give another place, so the
      // place must be that in the whole document.
      EXPECT_EQ(parts.r.error.line, one.r.error.line);
      EXPECT_EQ(parts.r.error.column, one.r.error.column);
    }
  }
}

}  // namespace

}  // namespace tables
