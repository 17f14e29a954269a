// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "records/xml_reader.h"

namespace records::xml {

namespace {

// The events as text: starts as {ns}local[name=value], ends as /, text as
// it is (pieces joined).
class as_text : public events {
 public:
  void start(std::string_view ns, std::string_view local, const attribute* atts,
             std::size_t n) override {
    got += "{" + std::string(ns) + "}" + std::string(local);
    for (std::size_t i = 0; i < n; ++i)
      got += "[" + std::string(atts[i].local) + "=" + std::string(atts[i].value) + "]";
  }
  void end() override { got += "/"; }
  // The parser may cut character data anywhere, so the pieces are appended without a mark;
  // otherwise equal documents could give different strings.
  void text(const char* s, std::size_t n) override { got.append(s, n); }
  std::string got;
};

// Where the n-th start of a row (from 0), "<row" or "<q:row", stands in d.
std::size_t nth_row(const std::string& d, int n) {
  // This is a plain search of the bytes, so it also counts "<row" inside comments, processing
  // instructions and CDATA, which lets a case split at a false start. End tags do not match. The
  // bound keeps d[i + 2] and the three letters after a one-letter prefix inside the string.
  for (std::size_t i = 0; i + 6 < d.size(); ++i) {
    if (d[i] != '<') continue;
    bool row =
        d.compare(i + 1, 3, "row") == 0 || (d[i + 2] == ':' && d.compare(i + 3, 3, "row") == 0);
    if (row && n-- == 0) return i;
  }
  return std::string::npos;
}

// With b at -1, proven is the result expected of the first part. Otherwise the first part must
// succeed and proven is the result expected of the middle one.
struct split_case {
  const char* what;
  std::string doc;
  int a, b;     // the parts begin at these starts of rows (b: -1, none)
  bool proven;  // the part before the last, read on, meets the row's start there
};

TEST(XmlPartTest, APartIsProvenOnlyWhereTheNextBeginsAsGuessed) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string open = "<d xmlns=\"urn:p\"><page>";
  // Starts of rows as nth_row counts them: 0 is the first row, 1 lies in the comment, 2 in the
  // processing instruction, 3 is the second real row and 4 lies in its CDATA. A row appended after
  // this is number 5.
  const std::string lot = "<row>a</row><!-- <row> --><?pi <row>?><row><![CDATA[<row>]]></row>";
  // The page changes between rows, so a part that begins at row 1 lies in the second page, and the
  // text added by each case decides what surrounds row 2.
  const std::string two = "<row>a</row></page><page>";
  const split_case cases[] = {
      {"rows", decl + open + "<row>a</row><row>b</row><row>c</row></page></d>", 1, 2, true},
      {"a row after a comment holding one", decl + open + lot + "<row>b</row></page></d>", 0, 5,
       true},
      {"in a comment", decl + open + lot + "</page></d>", 1, -1, false},
      {"in a processing instruction", decl + open + lot + "</page></d>", 2, -1, false},
      {"in CDATA", decl + open + lot + "</page></d>", 4, -1, false},
      {"in a comment, after a part", decl + open + lot + "</page></d>", 0, 1, false},
      {"prefixed rows",
       decl + "<p:d xmlns:p=\"urn:p\"><p:page><p:row>a</p:row><p:row>b</p:row><p:row>c</p:row>" +
           "</p:page></p:d>",
       1, 2, true},
      {"another binding in scope",
       decl + open + two + "<row>a</row></page><page xmlns:q=\"urn:q\"><row>b</row></page></d>", 1,
       2, false},
      {"the same binding declared again",
       decl + open + two + "<row>a</row></page><page xmlns=\"urn:p\"><row>b</row></page></d>", 1, 2,
       true},
      {"a binding of the row's own",
       decl + open + "<row>a</row><row>a</row><row xmlns:q=\"urn:q\">b</row></page></d>", 1, 2,
       true},
      {"another depth",
       decl + open + two + "<row>a</row></page><page><x><row>b</row></x></page></d>", 1, 2, false},
      {"another element on the way",
       decl + open + two + "<row>a</row></page><sheet><row>b</row></sheet></d>", 1, 2, false},
      {"another prefix on the way",
       decl + open + two + "<row>a</row></page><q:page xmlns:q=\"urn:p\"><row>b</row></q:page></d>",
       1, 2, false},
      {"a row of another namespace",
       decl + open + "<row>a</row><q:row xmlns:q=\"urn:q\">b</q:row></page></d>", 1, -1, false},
      {"a document type", "<!DOCTYPE d []>" + open + "<row>a</row><row>b</row></page></d>", 1, -1,
       false},
      {"an encoding other than UTF-8",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + open + "<row>a</row><row>b</row>" +
           "</page></d>",
       1, -1, false},
      {"UTF-16", std::string("\xff\xfe<\0d\0>\0<\0r\0o\0w\0/\0>\0<\0/\0d\0>\0", 26), 0, -1, false},
  };
  for (const split_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t a = nth_row(c.doc, c.a);
    // In the UTF-16 document a zero byte separates the letters, so the search finds no row; offset
    // 4 merely gives a split inside its 26 bytes.
    if (a == std::string::npos) a = 4;
    as_text first;
    context ctx;
    part_reader r(first);
    // The reader gets the whole document but owns only the bytes before a; the rest lets it read
    // on to the next event. This run also fills ctx, on which the later parts depend.
    bool proven = r.run(c.doc.data(), c.doc.size(), a, true, false, "urn:p", "row", ctx);
    if (c.b < 0) {
      EXPECT_EQ(proven, c.proven);
      continue;
    }
    ASSERT_TRUE(proven);
    std::size_t b = nth_row(c.doc, c.b);
    as_text middle;
    part_reader m(middle);
    // ctx serves twice here: as the elements taken to be open at a, and as the context that must
    // be found again at b. A row at another depth or under another binding therefore fails.
    proven = m.run(c.doc.data() + a, c.doc.size() - a, b - a, false, false, "urn:p", "row", ctx);
    EXPECT_EQ(proven, c.proven);
    if (!proven) continue;
    // The parts read in that context give the events of the whole document.
    as_text whole, last;
    // A single part that is both first and last covers the whole document and gives the events to
    // compare with.
    context none;
    part_reader all(whole);
    ASSERT_TRUE(
        all.run(c.doc.data(), c.doc.size(), c.doc.size(), true, true, "urn:p", "row", none));
    part_reader after(last);
    ASSERT_TRUE(after.run(c.doc.data() + b, c.doc.size() - b, c.doc.size() - b, false, true,
                          "urn:p", "row", ctx));
    // For the "rows" case the pieces end with "{urn:p}rowa/", "{urn:p}rowb/" and "{urn:p}rowc///".
    // The row met while reading on must not be handed out by the earlier part, or it would appear
    // twice.
    EXPECT_EQ(first.got + middle.got + last.got, whole.got);
  }
}

TEST(XmlPartTest, APartEndsTheDocumentOnlyWhenWellFormed) {
  const std::string d = "<d xmlns=\"urn:p\"><page><row>a</row><row>b</row></page></d>";
  context ctx;
  as_text e;
  part_reader r(e);
  std::size_t at = d.find("<row>b");
  ASSERT_TRUE(r.run(d.data(), d.size(), at, true, false, "urn:p", "row", ctx));
  // The first row has been closed before the split, so its tag is not in the prefix; only the two
  // elements still open are.
  EXPECT_EQ(ctx.prefix, "<d xmlns=\"urn:p\"><page>");
  // This text closes page and d without opening them, so it is well formed only when read after
  // the prefix in ctx.
  const std::string rest = d.substr(at);
  EXPECT_TRUE(r.run(rest.data(), rest.size(), rest.size(), false, true, "urn:p", "row", ctx));
  // Without the final ">" the end tag of d is incomplete, so the document never ends.
  const std::string cut = rest.substr(0, rest.size() - 1);
  EXPECT_FALSE(r.run(cut.data(), cut.size(), cut.size(), false, true, "urn:p", "row", ctx));
  // A second root element after the end of d is not well formed, even though the rows before it
  // were read without trouble.
  const std::string more = rest + "<d/>";
  EXPECT_FALSE(r.run(more.data(), more.size(), more.size(), false, true, "urn:p", "row", ctx));
  // Not the last part: it must be followed by the row it was taken to be.
  EXPECT_FALSE(r.run(rest.data(), rest.size(), rest.size(), false, false, "urn:p", "row", ctx));
}

}  // namespace

}  // namespace records::xml
