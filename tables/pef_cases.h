// SPDX-License-Identifier: LGPL-2.1-or-later
// Small PEF documents for the tests of the reader on every host: the unit
// tests (pef_test.cpp) and the plain checks of the Windows build
// (pef_win_test.cpp), which read them with the host's own XML parser.
#ifndef TRAMUTEX_TABLES_PEF_CASES_H_
#define TRAMUTEX_TABLES_PEF_CASES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "tables/cells.h"
#include "tables/pef.h"

namespace tables::pef_cases {

// A PEF document around the given body (the volumes), with the head as
// given or a valid one.
inline std::string doc(const std::string& body, const std::string& head = "") {
  std::string h = head.empty() ? "<head><meta xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                 "<dc:format>application/x-pef+xml</dc:format>"
                                 "<dc:identifier>x</dc:identifier></meta></head>"
                               : head;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\">" +
         h + "<body>" + body + "</body></pef>\n";
}

inline std::string vol(const std::string& sections, const std::string& attrs =
                                                        "cols=\"4\" rows=\"2\" rowgap=\"0\" "
                                                        "duplex=\"false\"") {
  return "<volume " + attrs + ">" + sections + "</volume>";
}

// The symbols as text: cells as "c" and their number, CR LF as "/", form
// feeds "|".
class collect : public pef_symbols {
 public:
  bool put(const int* s, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i) {
      if (s[i] == 13) continue;
      if (s[i] == 10)
        text += "/";
      else if (s[i] == 12)
        text += "|";
      else if (s[i] >= symbol_cell && s[i] < symbol_other)
        text += "c" + std::to_string(s[i] - symbol_cell);
      else
        text += "?";
    }
    return true;
  }
  std::string text;
};

// A document that breaks one rule: where, as expat places it, and a word
// of the message. xml_place: the place is the XML parser's own (XML that is
// not well formed), which another parser may put elsewhere on the line.
struct broken {
  const char* what;
  std::string bytes;
  long long line, column;
  const char* word;
  bool xml_place = false;
};

inline std::vector<broken> each_rule_broken_once() {
  const std::string ok_meta = "<dc:format>application/x-pef+xml</dc:format>";
  const std::string dcns = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
  return {
      {"a letter in a row", doc(vol("<section><page><row>\u2801a</row></page></section>")), 2, 289,
       "U+0061"},
      {"a letter in a row, on a line of its own",
       doc(vol("<section><page>\n<row>\u2801a</row></page></section>")), 3, 7, "U+0061"},
      {"a line end in a row", doc(vol("<section><page><row>\u2801\n\u2801</row></page></section>")),
       2, 289, "U+000A"},
      {"text on a line of its own between pages", doc(vol("<section>\n x\n<page/></section>")), 3,
       2, "testo"},
      {"a blank in a row", doc(vol("<section><page><row>\u2801 </row></page></section>")), 2, 289,
       "U+0020"},
      {"a row longer than cols",
       doc(vol("<section><page><row>\u2801\u2801\u2801\u2801\u2801</row></page></section>")), 2,
       292, "cols"},
      {"a page with more rows than rows",
       doc(vol("<section><page><row/><row/><row/></page></section>")), 2, 295, "rows"},
      {"a section's own cols",
       doc(vol("<section cols=\"1\"><page><row>\u2801\u2801</row></page></section>")), 2, 298,
       "cols"},
      {"unknown version",
       "<pef version=\"2010-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\"></pef>", 1, 1, "2010-1"},
      {"no version", "<pef xmlns=\"http://www.daisy.org/ns/2008/pef\"></pef>", 1, 1, "version"},
      {"another namespace", "<pef version=\"2008-1\" xmlns=\"urn:x\"></pef>", 1, 1, "radice"},
      {"no head",
       "<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\"><body/></pef>", 1, 64,
       "head"},
      {"no meta", doc(vol("<section><page/></section>"), "<head></head>"), 2, 70, "meta"},
      {"no dc:format",
       doc(vol("<section><page/></section>"),
           "<head><meta " + dcns + "><dc:identifier>x</dc:identifier></meta></head>"),
       2, 152, "dc:format"},
      {"another dc:format",
       doc(vol("<section><page/></section>"),
           "<head><meta " + dcns +
               "><dc:format>text/xml</dc:format><dc:identifier>x</dc:identifier></meta></head>"),
       2, 183, "text/xml"},
      {"no dc:identifier",
       doc(vol("<section><page/></section>"),
           "<head><meta " + dcns + ">" + ok_meta + "</meta></head>"),
       2, 164, "dc:identifier"},
      {"no body",
       "<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\"><head><meta " + dcns +
           ">" + ok_meta + "<dc:identifier>x</dc:identifier></meta></head></pef>",
       1, 210, "body"},
      {"no volume", doc(""), 2, 216, "volume"},
      {"no section", doc(vol("")), 2, 268, "section"},
      {"no page", doc(vol("<section></section>")), 2, 277, "page"},
      {"no cols",
       doc(vol("<section><page/></section>", "rows=\"2\" rowgap=\"0\" duplex=\"false\"")), 2, 216,
       "cols"},
      {"cols not a number",
       doc(vol("<section><page/></section>",
               "cols=\"x\" rows=\"2\" rowgap=\"0\" duplex=\"false\"")),
       2, 216, "cols"},
      {"duplex neither true nor false",
       doc(vol("<section><page/></section>", "cols=\"4\" rows=\"2\" rowgap=\"0\" duplex=\"si\"")),
       2, 216, "duplex"},
      {"a row out of its page", doc(vol("<section><row/></section>")), 2, 277, "<row>"},
      {"text between pages", doc(vol("<section>x<page/></section>")), 2, 277, "testo"},
      {"not well formed", doc(vol("<section><page></section>")), 2, 285, "XML", true},
      {"not closed", doc(vol("<section><page/></section>")).substr(0, 200), 2, 152, "XML", true},
      {"an element in a row", doc(vol("<section><page><row><b/></row></page></section>")), 2, 288,
       "<b>"},
  };
}

// A document that holds, and its symbols as collect writes them.
// past_wine: Wine's XmlLite does not read it (a document type's internal
// entities, ISO-8859-1), Windows' own and expat do.
struct holds {
  const char* what;
  std::string bytes;
  std::string symbols;
  bool past_wine = false;
};

inline std::vector<holds> documents_that_hold() {
  const std::string a = "cols=\"4\" rows=\"2\" rowgap=\"0\" duplex=\"true\"";
  const std::string prefixed =
      "<p:pef version=\"2008-1\" xmlns:p=\"http://www.daisy.org/ns/2008/pef\"><p:head>"
      "<p:meta xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format> application/x-pef+xml "
      "</dc:format><dc:identifier>x</dc:identifier><dc:title>T</dc:title></p:meta></p:head>"
      "<p:body><p:volume cols=\"4\" rows=\"2\" rowgap=\"0\" duplex=\"false\"><p:section>"
      "<p:page><p:row>";
  const std::string closed = "</p:row></p:page></p:section></p:volume></p:body></p:pef>";
  // Pages of full rows, far longer than a parser's read: the reads cut the
  // cells' bytes everywhere.
  std::string pages, cells;
  for (int p = 0, k = 0; p < 12; ++p) {
    pages += "<page>";
    for (int r = 0; r < 25; ++r) {
      pages += "<row>";
      for (int c = 0; c < 40; ++c, ++k) {
        int cell = (k * 7 + r) % 256;
        pages += std::string{'\xe2', static_cast<char>(0xa0 | cell >> 6),
                             static_cast<char>(0x80 | (cell & 0x3f))};
        cells += "c" + std::to_string(cell);
      }
      pages += "</row>";
      cells += "/";
    }
    pages += "</page>";
    cells += "|";
  }
  return {
      {"rows, pages, sections and volumes",
       doc(vol("<section><page><row>\u2801\u2803</row><row/></page><page></page></section>") +
           vol("<section><page><row>\u2800</row></page></section>")),
       "c1c3//||c0/|"},
      {"a duplex section after one page starts on a front page",
       doc(vol("<section><page><row>\u2801</row></page></section>"
               "<section><page><row>\u2803</row></page></section>",
               a)),
       "c1/||c3/|"},
      {"comments, CDATA, character references, another prefix",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a comment -->\n" + prefixed +
           "&#x2801;<!-- c --><![CDATA[\u2807]]>&#10243;" + closed,
       "c1c7c3/|"},
      {"an internal entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE p:pef [<!ENTITY due \"&#x2803;\">]>\n" + prefixed +
           "&due;" + closed,
       "c3/|", true},
      {"twelve full pages",
       doc(vol("<section>" + pages + "</section>",
               "cols=\"40\" rows=\"25\" rowgap=\"0\" duplex=\"false\"")),
       cells},
      {"ISO-8859-1 declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
           doc(vol("<section><page/></section>")).substr(39),
       "|", true},
  };
}

}  // namespace tables::pef_cases

#endif  // TRAMUTEX_TABLES_PEF_CASES_H_
