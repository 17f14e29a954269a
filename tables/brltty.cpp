// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/brltty.h"

#include <algorithm>
#include <bitset>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

namespace tables::brltty {

namespace {

using public_table::blank;
using public_table::cell;
using public_table::hook_result;
using public_table::next_token;
using public_table::severity;

// Bounds two separate things: the blocks left open in one file, and the chain of conditions on a
// single line, where each one costs a recursive call of line().
constexpr int max_nesting = 64;  // conditions open at once in one file

// BRLTTY's escapes with a fixed meaning; \< and \{ are the reader's own.
constexpr public_table::escape escapes[] = {
    {'b', U'\b'}, {'f', U'\f'}, {'n', U'\n'},  {'r', U'\r'}, {'s', U' '},
    {'t', U'\t'}, {'v', U'\v'}, {'\\', U'\\'}, {'#', U'#'},  {'o', 0, 3, 8},
    {'x', 0, 2},  {'X', 0, 2},  {'u', 0, 4},   {'U', 0, 8},
};

std::string_view rest_of(std::string_view line, std::size_t pos) {
  while (pos < line.size() && blank(line[pos])) ++pos;
  return line.substr(pos);
}

// Folds only a, and only its ASCII letters, so b must be given in lower case: "endIf" matches
// "endif", but nothing matches a b written "endIf".
bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// True when nothing but blanks or a comment follows pos.
bool ends_here(std::string_view line, std::size_t pos) {
  std::string_view r = rest_of(line, pos);
  return r.empty() || r[0] == '#';
}

// Operands are decoded to code points, while variables and file names are kept as UTF-8; this
// takes them back.
std::string utf8_of(const std::u32string& s) {
  std::string r;
  for (char32_t c : s) put_utf8(r, c);
  return r;
}

// One open conditional block.
struct block {
  bool active;  // its lines are processed
  // Kept for else, which must not open a branch inside a block that is itself skipped.
  bool outer;   // the lines around it were processed
  bool seen_else;
  // Where the condition stands, for the findings about a missing endIf or a second else.
  long line;
};

// The variables of one include level.
using scope = std::map<std::string, std::string, std::less<>>;

// One line being read: where it is, and its operands from pos on.
struct line_at {
  const std::string& file;
  long n;
  std::string_view text;
  // Each operand read moves it on, so handlers must read their operands in the order of the line.
  std::size_t pos;
  std::string_view op;  // the directive's own word
};

// The reading of one table with its includes.
class reader : public public_table::reader_base {
 public:
  reader(const options& o, public_table::char_table& t, const public_table::sink& s);

  // Reads path and what it includes; false when path cannot be opened.
  bool file(const std::string& path);
  // Gives each alias its target's cell, and the table its characters.
  void finish();
  // The title from the "Text Table - " line of the opening comment.
  void title_from(const std::string& path);

 private:
  // A directive's handler; the conditional ones are apart, as they are
  // followed in lines that are not processed too.
  using handler = void (reader::*)(line_at& l);
  // Names are in lower case, as same_word() needs; directives that share a handler are told apart
  // there by l.op.
  struct directive_row {
    std::string_view name;
    handler run;
  };
  static const directive_row directives[];

  static bool active(const std::vector<block>& blocks);
  // nullptr when no open level defines name; a variable assigned without a value gives an empty
  // string instead.
  const std::string* variable(std::string_view name) const;
  bool string(const std::string& file, long n, std::string_view v, std::u32string& out,
              bool bytes_only);
  // On success pos stands just after the operand; after false, c may hold only some of the dots.
  bool dots(const std::string& file, long n, std::string_view line, std::size_t& pos, cell& c);
  bool one_char(const std::string& file, long n, std::string_view tok, char32_t& c,
                bool bytes_only);
  std::string find_include(const std::string& from, std::string_view name);

  // The line at n: a conditional directive, or one of the table when the
  // line is processed.
  void line(const std::string& file, long n, std::string_view text, int inline_depth);
  // else and endIf; false when op is neither.
  bool block_end(line_at& l, int inline_depth);
  // The ifVar, ifGlyph and ifInput directives and their negations; false
  // when op is none of them.
  bool condition(line_at& l, int inline_depth);

  void define(line_at& l);  // char, glyph, byte
  void alias(line_at& l);
  void input(line_at& l);
  void include(line_at& l);
  void assign(line_at& l);  // assign, assignDefault

  const options& o_;
  // The innermost level is last; file() adds one on entry and drops it at the end, together with
  // the entry in blocks_.
  std::vector<scope> scopes_;
  std::vector<std::vector<block>> blocks_;  // the open blocks of each open file
  // Cells from char, glyph and byte. ifGlyph asks it during the reading, so it sees only the
  // definitions met so far.
  std::map<char32_t, cell> explicit_;
  // Held back until finish(), so that an alias may come before its target.
  std::map<char32_t, char32_t> aliases_;
  // Indexed by the cell itself: eight dots give 256 values. Filled by char, byte and input, not by
  // glyph, and asked by ifInput.
  std::bitset<256> input_;
};

const reader::directive_row reader::directives[] = {
    {"char", &reader::define},   {"glyph", &reader::define},         {"byte", &reader::define},
    {"alias", &reader::alias},   {"input", &reader::input},          {"include", &reader::include},
    {"assign", &reader::assign}, {"assigndefault", &reader::assign},
};

reader::reader(const options& o, public_table::char_table& t, const public_table::sink& s)
    : reader_base(t, s), o_(o) {}

bool reader::file(const std::string& path) {
  public_table::line_reader in;
  if (!enter(in, path, public_table::marks::utf8)) return false;
  // A level and a block list of its own: an included file sees the variables of the files around
  // it, but its assignments end with it and its endIf cannot close their blocks.
  scopes_.emplace_back();
  blocks_.emplace_back();
  std::string text;
  bool too_long, bad_utf;
  while (in.next(text, too_long, bad_utf)) {
    long n = in.number();
    // The line is dropped whole, and reported only where lines are being processed.
    if (too_long) {
      if (active(blocks_.back()))
        say(path, n, severity::error, TEXT_("riga più lunga di %1 byte"), public_table::max_line);
      continue;
    }
    if (bad_utf) {
      say(path, n, severity::error, TEXT_("la riga non è UTF-8"));
      continue;
    }
    line(path, n, text, 0);
  }
  // The lines of these blocks have been handled already; what is left is to report each one where
  // it was opened.
  for (const block& b : blocks_.back())
    say(path, b.line, severity::error, TEXT_("condizione senza endIf"));
  blocks_.pop_back();
  scopes_.pop_back();
  leave();
  return true;
}

// Must run when all files are read. Targets are looked up among the explicit cells only, so
// aliases do not chain: with char c 14, alias b c and alias a b, b gets 14 and a gets nothing.
void reader::finish() {
  // An alias takes its target's own cell; characters with a cell of their
  // own keep it.
  for (const auto& [from, to] : aliases_) {
    if (explicit_.count(from) != 0) continue;
    auto it = explicit_.find(to);
    // A target without a cell of its own is no error; the alias simply gives nothing.
    if (it == explicit_.end()) continue;
    t_.chars[from] = public_table::entry{it->second, true};
  }
  for (const auto& [c, d] : explicit_) t_.chars[c] = public_table::entry{d, false};
}

void reader::title_from(const std::string& path) {
  public_table::line_reader in;
  if (!open_top_again(in, path, public_table::marks::utf8)) return;
  std::string text;
  bool too_long, bad_utf;
  constexpr std::string_view mark = "Text Table - ";
  while (in.next(text, too_long, bad_utf) && in.number() <= 200) {
    std::size_t p = text.find_first_not_of(" \t");
    if (p == std::string::npos) continue;
    if (text[p] != '#') break;
    // The mark may stand anywhere in the line: "# BRLTTY Text Table - Italian" gives "Italian".
    std::size_t k = text.find(mark);
    if (k != std::string::npos && !bad_utf) {
      std::string v = text.substr(k + mark.size());
      while (!v.empty() && blank(v.back())) v.pop_back();
      t_.title = v;
      return;
    }
  }
}

bool reader::active(const std::vector<block>& blocks) {
  // The innermost block alone decides, since a block opened in skipped lines is itself pushed as
  // inactive.
  return blocks.empty() || blocks.back().active;
}

const std::string* reader::variable(std::string_view name) const {
  // From the innermost level outwards, so an included file's own assignment hides an outer one of
  // the same name.
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    auto f = it->find(name);
    if (f != it->end()) return &f->second;
  }
  return nullptr;
}

// Decodes a string operand; false after saying why.
bool reader::string(const std::string& file, long n, std::string_view v, std::u32string& out,
                    bool bytes_only) {
  // What the hook needs, behind one reference, so that the function holding
  // it needs no memory of its own for each operand.
  struct call {
    reader& r;
    const std::string& file;
    long n;
    bool bytes_only;
  } c{*this, file, n, bytes_only};
  // Handles the escapes that need the reader. e is the character after the backslash and i the
  // position after e; on done, i must be past the whole escape and o must hold its characters.
  auto own = [&c](char e, std::string_view s, std::size_t& i, std::u32string& o) {
    if (e == '<') {
      c.r.say(c.file, c.n, severity::error,
              TEXT_("i nomi Unicode (\\<nome>) non sono letti: usare \\u"));
      return hook_result::failed;
    }
    if (e == '{') {
      std::size_t close = s.find('}', i);
      if (close == std::string_view::npos) {
        c.r.say(c.file, c.n, severity::error, TEXT_("\\{ senza }"));
        return hook_result::failed;
      }
      std::string_view name = s.substr(i, close - i);
      const std::string* value = c.r.variable(name);
      if (value == nullptr) {
        c.r.say(c.file, c.n, severity::error, TEXT_("variabile non definita: %1"), name);
        return hook_result::failed;
      }
      // The value goes straight to the output, so a backslash inside it does not start another
      // escape.
      for (std::size_t k = 0; k < value->size();)
        o += static_cast<char32_t>(public_table::next_utf8(*value, k));
      i = close + 1;
      return hook_result::done;
    }
    // These two are in the escape table as well, so the byte directive has to refuse them here.
    if (c.bytes_only && (e == 'u' || e == 'U')) {
      c.r.say(c.file, c.n, severity::error, TEXT_("\\%1 non vale nella direttiva byte"), e);
      return hook_result::failed;
    }
    return hook_result::not_mine;
  };
  return decode(file, n, v, out, escapes, own);
}

// Reads a dots operand from pos: digits (0 alone for none), or digits and
// blanks between parentheses. false after saying why.
bool reader::dots(const std::string& file, long n, std::string_view line, std::size_t& pos,
                  cell& c) {
  while (pos < line.size() && blank(line[pos])) ++pos;
  // No dots yet, which is already the result for 0 and for ().
  c = 0;
  if (pos >= line.size()) {
    say(file, n, severity::error, TEXT_("mancano i punti"));
    return false;
  }
  auto add = [&](char d) {
    // Refuses 0 too: zero is valid only as the whole operand, so 10 fails at its second digit.
    if (d < '1' || d > '8') {
      say(file, n, severity::error, TEXT_("punto non valido: %1"), d);
      return false;
    }
    // Dot d is bit d - 1: 14 gives 0x01 | 0x08 = 0x09.
    cell bit = static_cast<cell>(1u << (d - '1'));
    if (c & bit) {
      say(file, n, severity::error, TEXT_("punto ripetuto: %1"), d);
      return false;
    }
    c = static_cast<cell>(c | bit);
    return true;
  };
  // Taken up to the closing parenthesis and not by next_token(), because blanks may separate the
  // digits.
  if (line[pos] == '(') {
    std::size_t close = line.find(')', pos);
    if (close == std::string_view::npos) {
      say(file, n, severity::error, TEXT_("punti senza la parentesi chiusa"));
      return false;
    }
    for (std::size_t k = pos + 1; k < close; ++k) {
      if (blank(line[k])) continue;
      if (!add(line[k])) return false;
    }
    pos = close + 1;
    return true;
  }
  std::string_view tok = next_token(line, pos);
  if (tok == "0") return true;
  for (char d : tok)
    if (!add(d)) return false;
  return true;
}

bool reader::one_char(const std::string& file, long n, std::string_view tok, char32_t& c,
                      bool bytes_only) {
  std::u32string s;
  if (tok.empty()) {
    say(file, n, severity::error, TEXT_("manca il carattere"));
    return false;
  }
  if (!string(file, n, tok, s, bytes_only)) return false;
  // Counted after decoding: \s is one character, and \{v} is as many as the value of v has.
  if (s.size() != 1) {
    say(file, n, severity::error, TEXT_("ci vuole un solo carattere: %1"), tok);
    return false;
  }
  c = s[0];
  return true;
}

std::string reader::find_include(const std::string& from, std::string_view name) {
  namespace fs = std::filesystem;
  // A relative name starts from the folder of the including file, which for nested includes need
  // not be that of the top table.
  std::string found = fs::path(name).is_absolute()
                          ? std::string(name)
                          : public_table::folder_of(from) + std::string(name);
  // With an error code, a path that cannot be examined gives false and not an exception; an empty
  // result means not found.
  std::error_code ec;
  return fs::is_regular_file(found, ec) ? found : std::string();
}

void reader::line(const std::string& file, long n, std::string_view text, int inline_depth) {
  line_at l{file, n, text, 0, {}};
  l.op = next_token(text, l.pos);
  if (l.op.empty() || l.op[0] == '#') return;
  // Conditionals come before the test for skipped lines, since the else and endIf of a skipped
  // block must still be seen.
  if (block_end(l, inline_depth) || condition(l, inline_depth)) return;
  // Past this point skipped lines are ignored, so an unknown directive among them gives no
  // finding.
  if (!active(blocks_.back())) return;
  for (const directive_row& d : directives)
    if (same_word(l.op, d.name)) {
      (this->*d.run)(l);
      return;
    }
  say(file, n, severity::error, TEXT_("direttiva sconosciuta: %1"), l.op);
}

bool reader::block_end(line_at& l, int inline_depth) {
  bool is_else = same_word(l.op, "else");
  if (!is_else && !same_word(l.op, "endif")) return false;
  std::vector<block>& blocks = blocks_.back();
  // An else or endIf that follows a condition on the same line cannot act on a block.
  if (blocks.empty() || inline_depth > 0) {
    say(l.file, l.n, severity::error,
        is_else ? TEXT_("else senza condizione") : TEXT_("endIf senza condizione"));
    return true;
  }
  if (!is_else) {
    blocks.pop_back();
    return true;
  }
  block& b = blocks.back();
  if (b.seen_else) {
    say(l.file, l.n, severity::error, TEXT_("secondo else per la condizione della riga %1"),
        b.line);
    return true;
  }
  b.seen_else = true;
  // Opens the second branch only if the first was closed and the surroundings are processed; in
  // skipped lines both branches stay closed.
  b.active = b.outer && !b.active;
  return true;
}

bool reader::condition(line_at& l, int inline_depth) {
  enum test { var, glyph, input };
  static constexpr struct {
    std::string_view name;
    test what;
    bool negate;
  } tests[] = {
      {"ifvar", var, false},       {"ifnotvar", var, true},   {"ifglyph", glyph, false},
      {"ifnotglyph", glyph, true}, {"ifinput", input, false}, {"ifnotinput", input, true},
  };
  const auto* t = std::find_if(std::begin(tests), std::end(tests),
                               [&](const auto& r) { return same_word(l.op, r.name); });
  if (t == std::end(tests)) return false;
  std::vector<block>& blocks = blocks_.back();
  std::size_t at = l.pos;
  std::string_view operand = next_token(l.text, l.pos);
  // Something after the operand means that the condition governs only the rest of this line and
  // opens no block; alone on its line it opens one that needs endIf.
  bool inline_directive = !ends_here(l.text, l.pos);
  if (!active(blocks)) {
    // Pushed although nothing is evaluated, so that its endIf pops this block and not the one
    // around it.
    if (!inline_directive) blocks.push_back(block{false, false, false, l.n});
    return true;
  }
  if (operand.empty()) {
    say(l.file, l.n, severity::error, TEXT_("%1 senza operando"), l.op);
    return true;
  }
  bool holds = false;
  if (t->what == var) {
    holds = variable(operand) != nullptr;
  } else if (t->what == glyph) {
    char32_t c;
    // True even on failure: the directive was recognised, and false would have line() go on and
    // report it as unknown.
    if (!one_char(l.file, l.n, operand, c, false)) return true;
    holds = explicit_.count(c) != 0;
  } else {
    // Starts again from the operand, because next_token() stops at a blank and would cut (12 45)
    // in two.
    std::size_t p = at;
    cell d;
    if (!dots(l.file, l.n, l.text, p, d)) return true;
    holds = input_[d];
    l.pos = p;
    inline_directive = !ends_here(l.text, l.pos);
  }
  if (t->negate) holds = !holds;
  if (inline_directive) {
    if (holds) {
      if (inline_depth >= max_nesting) {
        say(l.file, l.n, severity::error, TEXT_("troppe condizioni sulla stessa riga"));
        return true;
      }
      // The rest is read as a line of its own, so conditions can be chained. Do not use blocks
      // after this call: an include in the rest adds to blocks_ and may move its elements.
      line(l.file, l.n, rest_of(l.text, l.pos), inline_depth + 1);
    }
    return true;
  }
  if (blocks.size() >= static_cast<std::size_t>(max_nesting)) {
    say(l.file, l.n, severity::error, TEXT_("troppe condizioni una dentro l'altra"));
    return true;
  }
  // outer is true because skipped places returned above.
  blocks.push_back(block{holds, true, false, l.n});
  return true;
}

void reader::define(line_at& l) {
  bool is_byte = same_word(l.op, "byte");
  char32_t c;
  cell d;
  if (!one_char(l.file, l.n, next_token(l.text, l.pos), c, is_byte)) return;
  if (!dots(l.file, l.n, l.text, l.pos, d)) return;
  if (is_byte) {
    if (c > 0xff) {
      say(l.file, l.n, severity::error, TEXT_("byte oltre 255"));
      return;
    }
    // From byte to code point: with bytes[0x80] = 0x20ac, byte \x80 defines U+20AC. Without a
    // character set the byte's number is used as it is.
    if (o_.have_bytes) {
      std::int32_t u = o_.bytes[c];
      if (u < 0) {
        say(l.file, l.n, severity::warning,
            TEXT_("il byte %1 non è un carattere della codifica: la riga non assegna niente"),
            static_cast<std::uint32_t>(c));
        return;
      }
      c = static_cast<char32_t>(u);
    }
  }
  // Overwrites, so the last definition of a character holds.
  explicit_[c] = d;
  if (!same_word(l.op, "glyph")) input_[d] = true;
}

void reader::alias(line_at& l) {
  char32_t from, to;
  if (!one_char(l.file, l.n, next_token(l.text, l.pos), from, false)) return;
  if (!one_char(l.file, l.n, next_token(l.text, l.pos), to, false)) return;
  aliases_[from] = to;  // the last alias of a character holds, as in BRLTTY
}

void reader::input(line_at& l) {
  char32_t c;
  cell d;
  if (!one_char(l.file, l.n, next_token(l.text, l.pos), c, false)) return;
  if (!dots(l.file, l.n, l.text, l.pos, d)) return;
  input_[d] = true;
  // The operands are checked and the cell counts for ifInput, but the character gets no cell; the
  // directive is therefore counted as skipped.
  ++t_.skipped[public_table::message{"%1", {"input"}}];
}

void reader::include(line_at& l) {
  std::u32string name32;
  std::string_view tok = next_token(l.text, l.pos);
  if (tok.empty()) {
    say(l.file, l.n, severity::error, TEXT_("include senza nome di file"));
    return;
  }
  if (!string(l.file, l.n, tok, name32, false)) return;
  std::string name = utf8_of(name32);
  std::string found = find_include(l.file, name);
  if (!may_include(l.file, l.n, found, name)) return;
  // Reads the whole included file before the next line of this one; found is then the path its own
  // includes start from.
  file(found);
}

void reader::assign(line_at& l) {
  std::string_view name = next_token(l.text, l.pos);
  if (name.empty()) {
    say(l.file, l.n, severity::error, TEXT_("%1 senza nome di variabile"), l.op);
    return;
  }
  std::string_view v = next_token(l.text, l.pos);
  std::u32string v32;
  if (!string(l.file, l.n, v, v32, false)) return;
  // Looks through all levels, so an including file can set the value beforehand. The operand is
  // decoded first, and an error in it is reported even when the value is not used.
  if (same_word(l.op, "assigndefault") && variable(name) != nullptr) return;
  // Always the innermost level: an included file cannot change a variable of the file that
  // includes it.
  scopes_.back()[std::string(name)] = utf8_of(v32);
}

}  // namespace

bool read(const std::string& path, const options& o, public_table::char_table& t,
          const public_table::sink& s, const records::platform::stream_opener& top) {
  reader r(o, t, s);
  // Must come before file(), which opens the top table.
  r.read_top_from(top);
  // False only when the top table cannot be opened; errors found in its lines still let the
  // reading finish.
  if (!r.file(path)) return false;
  r.finish();
  r.title_from(path);
  return true;
}

}  // namespace tables::brltty
