// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/louis.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

namespace tables::louis {

namespace {

using public_table::cell;
using public_table::next_token;
using public_table::severity;

// Opcodes that give one character one cell.
const std::set<std::string_view> char_defs = {
    "space", "punctuation", "digit", "letter", "lowercase", "uppercase", "litdigit", "sign", "math",
};

// Every other opcode liblouis knows: read, counted, and given no cell.
const std::set<std::string_view> other_opcodes = {
    "after",
    "always",
    "attribute",
    "backmatch",
    "base",
    "before",
    "begcaps",
    "begcapsphrase",
    "begcapsword",
    "begcomp",
    "begemph",
    "begemphphrase",
    "begemphword",
    "begmidword",
    "begmode",
    "begmodephrase",
    "begmodeword",
    "begnum",
    "begword",
    "capsletter",
    "capsmodechars",
    "capsnocont",
    "class",
    "comp6",
    "compbrl",
    "compdots",
    "context",
    "contraction",
    "correct",
    "decpoint",
    "emphclass",
    "emphletter",
    "emphmodechars",
    "empmatchafter",
    "empmatchbefore",
    "endcaps",
    "endcapsphrase",
    "endcapsword",
    "endcomp",
    "endemph",
    "endemphphrase",
    "endemphword",
    "endmode",
    "endmodephrase",
    "endmodeword",
    "endnum",
    "endword",
    "exactdots",
    "grouping",
    "hyphen",
    "joinnum",
    "joinword",
    "largesign",
    "lencapsphrase",
    "lenemphphrase",
    "lenmodephrase",
    "letsign",
    "literal",
    "locale",
    "lowword",
    "macro",
    "match",
    "midendnumericmodechars",
    "midendword",
    "midnum",
    "midword",
    "modeletter",
    "multind",
    "nobreak",
    "nocont",
    "nocontractsign",
    "nocross",
    "noemphchars",
    "noletsign",
    "noletsignafter",
    "noletsignbefore",
    "nonumsign",
    "numericmodechars",
    "numericnocontchars",
    "numsign",
    "partword",
    "pass1",
    "pass2",
    "pass3",
    "pass4",
    "postpunc",
    "prepunc",
    "prfword",
    "repeated",
    "rependword",
    "replace",
    "repword",
    "seqafterchars",
    "seqafterexpression",
    "seqafterpattern",
    "seqbeforechars",
    "seqdelimiter",
    "sufword",
    "swapcc",
    "swapcd",
    "swapdd",
    "syllable",
    "undefined",
    "word",
};

// liblouis's escapes; \X is the deprecated form of \x.
constexpr public_table::escape escapes[] = {
    {'\\', U'\\'}, {'f', U'\f'},
    {'n', U'\n'},  {'r', U'\r'},
    {'s', U' '},   {'t', U'\t'},
    {'v', U'\v'},  {'e', U'\x1b'},
    {'x', 0, 4},   {'X', 0, 4, 16, TEXT_("\\X (maiuscola) è deprecato: si scrive \\x")},
    {'y', 0, 5},   {'z', 0, 8},
};

// Strips blanks and tabs at both ends, nothing else; text made only of them gives an empty string.
// The result is a copy, so it may outlive the line it was cut from.
std::string trim(std::string_view v) {
  std::size_t a = v.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  std::size_t b = v.find_last_not_of(" \t");
  return std::string(v.substr(a, b - a + 1));
}

// A hyphenation dictionary: liblouis names them .dic.
bool hyphenation(std::string_view name) {
  // The name needs at least one character before the ending, and the comparison is case-sensitive:
  // x.dic matches, .dic and x.DIC do not.
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".dic") == 0;
}

// The reading of one table with its includes.
class reader : public public_table::reader_base {
 public:
  // Keeps a reference to o, so the options must outlive the reader.
  reader(const options& o, public_table::char_table& t, const public_table::sink& s);

  // Reads path and what it includes; false when path cannot be opened.
  bool file(const std::string& path);
  // The title from the opening comment: its "#-display-name:" line, or else
  // the first "liblouis:" in it.
  void title_from(const std::string& path);

 private:
  bool chars(const std::string& file, long n, std::string_view v, std::u32string& out);
  bool dots(const std::string& file, long n, std::string_view v, std::vector<cell>& out);
  void define(char32_t c, cell d);
  // Counts a skipped instruction: "%1" with its opcode, or a format with a
  // note after it.
  void skip(std::string_view opcode, const char* format = "%1");
  std::string find_include(const std::string& from, const std::string& name);
  // One entry (its lines joined) that begins on line n.
  void entry(const std::string& file, long n, std::string_view line);
  void include(const std::string& file, long n, std::string_view line, std::size_t pos);
  void uplow(const std::string& file, long n, std::string_view line, std::size_t pos);

  // Used for the include folders, which find_include searches in their given order.
  const options& o_;
};

reader::reader(const options& o, public_table::char_table& t, const public_table::sink& s)
    : reader_base(t, s), o_(o) {}

// Joins physical lines into entries and hands each to entry, which comes back here for an include.
// Once enter has succeeded, every path must reach leave. Errors in the entries do not change the
// result: true means the file was opened and read.
bool reader::file(const std::string& path) {
  public_table::line_reader in;
  if (!enter(in, path, public_table::marks::utf16)) return false;
  std::string line, joined;
  long first = 0;  // the line where the entry being joined began
  // long_entry and bad describe the whole entry being joined, not one line: once either is set,
  // the remaining continuation lines are passed over too, and both are cleared when the entry
  // ends.
  bool too_long, bad_utf, long_entry = false, bad = false;
  while (in.next(line, too_long, bad_utf)) {
    // The flags are tested as well because a rejected entry can leave joined empty while its
    // continuation lines are still coming.
    if (joined.empty() && !long_entry && !bad) first = in.number();
    // Tells whether this line's text went into joined; only then is its last character the
    // backslash to remove below.
    bool appended = false;
    if (bad_utf) {
      say(path, in.number(), severity::error, TEXT_("la riga non è UTF-8"));
      bad = true;
    } else if (too_long || joined.size() + line.size() > public_table::max_line) {
      // Only noted here; the error is given once, when the entry ends, with the number of its
      // first line.
      long_entry = true;
    } else if (!long_entry && !bad) {
      joined += line;
      appended = true;
    }
    // A backslash at the end of a line (not itself escaped) joins the next.
    std::size_t tail = 0;
    while (tail < line.size() && line[line.size() - 1 - tail] == '\\') ++tail;
    // Pairs of backslashes are escaped ones, so an odd count means the last stands alone: one or
    // three at the end join the next line, two do not.
    if (tail % 2 == 1) {
      if (appended) joined.pop_back();
      continue;
    }
    if (long_entry) {
      say(path, first, severity::error, TEXT_("riga più lunga di %1 byte"), public_table::max_line);
    } else if (!bad) {
      // A bad entry is dropped without a further message, since its UTF-8 error was given at the
      // offending line.
      entry(path, first, joined);
    }
    joined.clear();
    long_entry = bad = false;
  }
  // Reached with text pending when the file's last line ended in a joining backslash; what was
  // gathered is still read as an entry.
  if (!joined.empty() && !long_entry && !bad) entry(path, first, joined);
  leave();
  return true;
}

// Reads the top table a second time, by itself. Without either kind of title line, or when it
// cannot be opened again, t_.title is left as it was.
void reader::title_from(const std::string& path) {
  public_table::line_reader in;
  if (!open_top_again(in, path, public_table::marks::utf16)) return;
  std::string line, first;
  bool too_long, bad_utf;
  while (in.next(line, too_long, bad_utf) && in.number() <= 200) {
    if (bad_utf) continue;
    std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#') {
      if (p != std::string::npos) break;
      continue;
    }
    std::string_view rest = std::string_view(line).substr(p + 1);
    // rest begins right after the #, so the marker counts only when it follows without a blank. 14
    // is its length. It wins over a liblouis: line found earlier, which is why that one is merely
    // remembered.
    if (rest.rfind("-display-name:", 0) == 0) {
      t_.title = trim(rest.substr(14));
      return;
    }
    // This marker may stand anywhere in the comment. One with nothing after it leaves first empty,
    // so a later one can still supply the title.
    std::size_t k = rest.find("liblouis:");
    if (first.empty() && k != std::string_view::npos) first = trim(rest.substr(k + 9));
  }
  if (!first.empty()) t_.title = first;
}

// Decodes a characters operand; false (after saying why) on a bad escape.
bool reader::chars(const std::string& file, long n, std::string_view v, std::u32string& out) {
  return decode(file, n, v, out, escapes);
}

// Decodes a dots operand into its cells (separated by '-'); false after
// saying why.
bool reader::dots(const std::string& file, long n, std::string_view v, std::vector<cell>& out) {
  // Each digit sets one bit and each dash begins a new cell: 12-3 gives two cells, 3 (bits 0 and
  // 1) and 4 (bit 2). After a failure out may hold the cells decoded so far, so callers must not
  // use it.
  out.clear();
  if (v.empty()) {
    say(file, n, severity::error, TEXT_("mancano i punti"));
    return false;
  }
  std::size_t start = 0;
  while (true) {
    std::size_t dash = v.find('-', start);
    // A dash at the very end makes start equal to v.size(), which substr allows; the piece is then
    // empty and refused below.
    std::string_view one = v.substr(start, dash == std::string_view::npos ? v.npos : dash - start);
    cell c = 0;
    // 0 is the empty cell only when it stands alone; inside a group, as in 10, it is an invalid
    // dot.
    if (one == "0") {
      c = 0;
    } else if (one.empty()) {
      say(file, n, severity::error, TEXT_("cella vuota nei punti: %1"), v);
      return false;
    } else {
      for (char d : one) {
        int bit;
        if (d >= '1' && d <= '9') {
          // 1 to 9 take bits 0 to 8.
          bit = d - '1';
        } else if (d >= 'a' && d <= 'f') {
          // a to f take bits 9 to 14, so a cell needs room for 15 bits.
          bit = 9 + (d - 'a');
        } else {
          say(file, n, severity::error, TEXT_("punto non valido: %1"), d);
          return false;
        }
        if (c & (1u << bit)) {
          say(file, n, severity::error, TEXT_("punto ripetuto: %1"), d);
          return false;
        }
        c = static_cast<cell>(c | (1u << bit));
      }
    }
    out.push_back(c);
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  return true;
}

// Included files are read at the place of their include line, so their definitions win over those
// that follow the line and lose to those before it.
void reader::define(char32_t c, cell d) {
  // The first definition of a character is the one liblouis keeps.
  t_.chars.emplace(c, public_table::entry{d, false});
}

// The format is part of what is counted, so a letter with several cells is counted with its note,
// apart from opcodes skipped for having no cell.
void reader::skip(std::string_view opcode, const char* format) {
  ++t_.skipped[public_table::message{format, {std::string(opcode)}}];
}

// Looks beside the including file first, then in the option folders; the first regular file wins.
// An absolute name is tried as it stands and nowhere else. Empty means not found, and include
// passes that on to may_include.
std::string reader::find_include(const std::string& from, const std::string& name) {
  namespace fs = std::filesystem;
  // With an error code, is_regular_file answers false for a path it cannot examine instead of
  // throwing.
  std::error_code ec;
  auto is_file = [&](const std::string& p) { return fs::is_regular_file(p, ec); };
  if (fs::path(name).is_absolute()) return is_file(name) ? name : std::string();
  std::string here = public_table::folder_of(from) + name;
  if (is_file(here)) return here;
  for (const std::string& d : o_.folders) {
    // An empty folder name must be passed over: back() on an empty string is undefined.
    if (d.empty()) continue;
    std::string p = d;
    if (p.back() != '/' && p.back() != '\\') p += '/';
    p += name;
    if (is_file(p)) return p;
  }
  return {};
}

// Sorts an entry by its opcode: include and uplow have their own methods, display and the
// character opcodes end in define, other known opcodes are counted, and the rest are errors. An
// error ends this entry alone; reading goes on with the next.
void reader::entry(const std::string& file, long n, std::string_view line) {
  std::size_t pos = 0;
  std::string_view op = next_token(line, pos);
  if (op.empty() || op[0] == '#' || op[0] == '<') return;
  std::string_view prefix;
  // Any number of these prefixes is passed over and the opcode after them is treated as if it
  // stood first: noback letter a 1 still defines a. The last one is kept for the error message.
  while (op == "nofor" || op == "noback") {
    prefix = op;
    op = next_token(line, pos);
  }
  if (op.empty()) {
    say(file, n, severity::error, TEXT_("manca l'opcode dopo %1"), prefix);
    return;
  }
  if (op == "include") {
    include(file, n, line, pos);
    return;
  }
  bool display = op == "display";
  bool def = char_defs.count(op) != 0;
  if (op == "uplow") {
    uplow(file, n, line, pos);
    return;
  }
  if (!display && !def) {
    if (other_opcodes.count(op) == 0) {
      say(file, n, severity::error, TEXT_("opcode sconosciuto: %1"), op);
      return;
    }
    skip(op);
    return;
  }
  std::string_view cv = next_token(line, pos);
  std::string_view dv = next_token(line, pos);
  std::u32string cs;
  std::vector<cell> ds;
  // Only the missing character is reported here; when just the dots are missing, dots gives the
  // message.
  if (cv.empty()) {
    say(file, n, severity::error, TEXT_("mancano il carattere e i punti"));
    return;
  }
  // The dots are not decoded after a bad character operand, so the entry gets the message of the
  // first operand that fails.
  if (!chars(file, n, cv, cs) || !dots(file, n, dv, ds)) return;
  if (cs.size() != 1) {
    say(file, n, severity::error, TEXT_("%1 vuole un solo carattere"), op);
    return;
  }
  // Several cells, as in letter a 1-2, are counted as skipped for a character opcode but are an
  // error for display.
  if (ds.size() != 1) {
    if (display) {
      say(file, n, severity::error, TEXT_("display vuole una sola cella"));
      return;
    }
    skip(op, TEXT_("%1 (più celle)"));
    return;
  }
  define(cs[0], ds[0]);
}

void reader::include(const std::string& file, long n, std::string_view line, std::size_t pos) {
  std::string_view name = next_token(line, pos);
  if (name.empty()) {
    say(file, n, severity::error, TEXT_("include senza nome di file"));
    return;
  }
  std::string sname(name);
  // Tested before the search, so a hyphenation file is counted as skipped whether or not it
  // exists.
  if (hyphenation(sname)) {
    skip("include", TEXT_("%1 (sillabazione)"));
    return;
  }
  std::string found = find_include(file, sname);
  if (!may_include(file, n, found, sname)) return;
  // this-> is needed because the parameter file hides the method. The call returns only after the
  // included table has been read to its end.
  this->file(found);
}

// The deprecated "uplow Aa 17,1": the upper-case character with the first
// cell, the lower-case one with the second (or the same).
void reader::uplow(const std::string& file, long n, std::string_view line, std::size_t pos) {
  // For Aa 17,1 the comma is at 2: 17 sets bits 0 and 6 (65) for A, and 1 sets bit 0 (1) for a.
  std::string_view cv = next_token(line, pos);
  std::string_view dv = next_token(line, pos);
  say(file, n, severity::warning, TEXT_("uplow è deprecato"));
  std::u32string cs;
  if (!chars(file, n, cv, cs)) return;
  if (cs.size() != 2) {
    say(file, n, severity::error, TEXT_("uplow vuole due caratteri"));
    return;
  }
  std::size_t comma = dv.find(',');
  std::vector<cell> up, low;
  // Without a comma the position is npos and substr takes the whole operand. Both halves are
  // decoded before anything is defined, so a bad second half leaves the first character undefined
  // too.
  if (!dots(file, n, dv.substr(0, comma), up)) return;
  if (comma != std::string_view::npos) {
    if (!dots(file, n, dv.substr(comma + 1), low)) return;
  } else {
    low = up;
  }
  // Each half is judged by itself: one character can be defined while the other is counted as
  // skipped, and two long halves count twice.
  if (up.size() == 1) {
    define(cs[0], up[0]);
  } else {
    skip("uplow", TEXT_("%1 (più celle)"));
  }
  if (low.size() == 1) {
    define(cs[1], low[0]);
  } else {
    skip("uplow", TEXT_("%1 (più celle)"));
  }
}

}  // namespace

// The folders of LOUIS_TABLEPATH come before the extra ones, so on equal names they win in
// find_include.
std::vector<std::string> search_folders(const std::vector<std::string>& extra) {
  std::vector<std::string> r;
  if (const char* p = std::getenv("LOUIS_TABLEPATH")) {
    std::string_view v = p;
    std::size_t start = 0;
    // The bound is inclusive so that the last piece, ended by the end of the text, goes through
    // the same steps; start then becomes size + 1 and the loop stops.
    while (start <= v.size()) {
      std::size_t comma = v.find(',', start);
      if (comma == std::string_view::npos) comma = v.size();
      // Empty pieces are dropped: a,,b gives a and b, and an empty variable gives nothing.
      if (comma > start) r.emplace_back(v.substr(start, comma - start));
      start = comma + 1;
    }
  }
  r.insert(r.end(), extra.begin(), extra.end());
  return r;
}

// False means only that the top table could not be opened. Errors inside it still give true, so
// the caller has to look at the findings or at t.errors as well.
bool read(const std::string& path, const options& o, public_table::char_table& t,
          const public_table::sink& s, const records::platform::stream_opener& top) {
  reader r(o, t, s);
  // Must come before r.file, which opens the top table.
  r.read_top_from(top);
  if (hyphenation(path)) {
    // Its patterns give no character a cell; read as a table, every line
    // would be an unknown opcode.
    s(public_table::finding{
        path,
        0,
        severity::error,
        {TEXT_("è una tabella di sillabazione: non dà una cella a nessun carattere"), {}}});
    // The finding went straight to the sink instead of through the reader, so the error is counted
    // here.
    ++t.errors;
    return true;
  }
  if (!r.file(path)) return false;
  // Runs after the entries, on a table already known to open; title_from has no result, and a
  // missing title is no error.
  r.title_from(path);
  return true;
}

}  // namespace tables::louis
