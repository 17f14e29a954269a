// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/brltty.h"

#include <bitset>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

namespace brltty {

namespace {

using fonte::cell;
using fonte::livello;

constexpr int max_depth = 32;
constexpr int max_nesting = 64;  // conditions open at once in one file

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view next_token(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && blank(line[pos])) ++pos;
  std::size_t start = pos;
  while (pos < line.size() && !blank(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

std::string_view rest_of(std::string_view line, std::size_t pos) {
  while (pos < line.size() && blank(line[pos])) ++pos;
  return line.substr(pos);
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One open conditional block.
struct block {
  bool active;  // its lines are processed
  bool outer;   // the lines around it were processed
  bool seen_else;
  long line;
};

// The variables of one include level.
using scope = std::map<std::string, std::string, std::less<>>;

class reader {
 public:
  reader(const options& o, fonte::char_table& t, const fonte::sink& s) : o_(o), t_(t), s_(s) {}

  bool file(const std::string& path, int depth) {
    fonte::line_reader in;
    std::string reason;
    if (!in.open(path, false, reason)) {
      say(path, 0, livello::errore, "impossibile leggere la tabella: " + reason);
      return false;
    }
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) key = path;
    open_.push_back(key);
    scopes_.emplace_back();
    std::vector<block> blocks;
    std::string line;
    bool too_long, bad_utf;
    while (in.next(line, too_long, bad_utf)) {
      long n = in.number();
      if (too_long) {
        if (active(blocks))
          say(path, n, livello::errore,
              "riga più lunga di " + std::to_string(fonte::max_line) + " byte");
        continue;
      }
      if (bad_utf) {
        say(path, n, livello::errore, "la riga non è UTF-8");
        continue;
      }
      directive(path, n, line, depth, blocks, 0);
    }
    for (const block& b : blocks) say(path, b.line, livello::errore, "condizione senza endIf");
    scopes_.pop_back();
    open_.pop_back();
    return true;
  }

  void finish() {
    // An alias takes its target's own cell; characters with a cell of their
    // own keep it.
    for (const auto& [from, to] : aliases_) {
      if (explicit_.count(from) != 0) continue;
      auto it = explicit_.find(to);
      if (it == explicit_.end()) continue;
      t_.chars[from] = fonte::entry{it->second, true};
    }
    for (const auto& [c, d] : explicit_) t_.chars[c] = fonte::entry{d, false};
  }

  void title_from(const std::string& path) {
    fonte::line_reader in;
    std::string reason;
    if (!in.open(path, false, reason)) return;
    std::string line;
    bool too_long, bad_utf;
    constexpr std::string_view mark = "Text Table - ";
    while (in.next(line, too_long, bad_utf) && in.number() <= 200) {
      std::size_t p = line.find_first_not_of(" \t");
      if (p == std::string::npos) continue;
      if (line[p] != '#') break;
      std::size_t k = line.find(mark);
      if (k != std::string::npos && !bad_utf) {
        std::string v = line.substr(k + mark.size());
        while (!v.empty() && blank(v.back())) v.pop_back();
        t_.title = v;
        return;
      }
    }
  }

 private:
  static bool active(const std::vector<block>& blocks) {
    return blocks.empty() || blocks.back().active;
  }

  void say(const std::string& file, long line, livello l, std::string text) {
    if (l == livello::errore) ++t_.errors;
    s_(fonte::finding{file, line, l, std::move(text)});
  }

  const std::string* variable(std::string_view name) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      auto f = it->find(name);
      if (f != it->end()) return &f->second;
    }
    return nullptr;
  }

  // Decodes a string operand; false after saying why.
  bool string(const std::string& file, long n, std::string_view v, std::u32string& out,
              bool bytes_only) {
    out.clear();
    for (std::size_t i = 0; i < v.size();) {
      if (v[i] != '\\') {
        out += static_cast<char32_t>(fonte::next_utf8(v, i));
        continue;
      }
      if (i + 1 >= v.size()) {
        say(file, n, livello::errore, "barra rovescia in fondo all'operando");
        return false;
      }
      char e = v[i + 1];
      i += 2;
      int digits = 0, base = 16;
      switch (e) {
        case 'b':
          out += U'\b';
          continue;
        case 'f':
          out += U'\f';
          continue;
        case 'n':
          out += U'\n';
          continue;
        case 'r':
          out += U'\r';
          continue;
        case 's':
          out += U' ';
          continue;
        case 't':
          out += U'\t';
          continue;
        case 'v':
          out += U'\v';
          continue;
        case '\\':
          out += U'\\';
          continue;
        case '#':
          out += U'#';
          continue;
        case 'o':
          digits = 3;
          base = 8;
          break;
        case 'x':
        case 'X':
          digits = 2;
          break;
        case 'u':
          digits = 4;
          break;
        case 'U':
          digits = 8;
          break;
        case '<':
          say(file, n, livello::errore, "i nomi Unicode (\\<nome>) non sono letti: usare \\u");
          return false;
        case '{': {
          std::size_t close = v.find('}', i);
          if (close == std::string_view::npos) {
            say(file, n, livello::errore, "\\{ senza }");
            return false;
          }
          std::string_view name = v.substr(i, close - i);
          const std::string* value = variable(name);
          if (value == nullptr) {
            say(file, n, livello::errore, "variabile non definita: " + std::string(name));
            return false;
          }
          for (std::size_t k = 0; k < value->size();)
            out += static_cast<char32_t>(fonte::next_utf8(*value, k));
          i = close + 1;
          continue;
        }
        default:
          say(file, n, livello::errore, std::string("sequenza di escape sconosciuta: \\") + e);
          return false;
      }
      if (bytes_only && (e == 'u' || e == 'U')) {
        say(file, n, livello::errore, std::string("\\") + e + " non vale nella direttiva byte");
        return false;
      }
      std::uint32_t value = 0;
      for (int k = 0; k < digits; ++k) {
        int h = i + k < v.size() ? hex_value(v[i + k]) : -1;
        if (h < 0 || h >= base) {
          say(file, n, livello::errore,
              std::string("\\") + e + " vuole " + std::to_string(digits) +
                  (base == 8 ? " cifre ottali" : " cifre esadecimali"));
          return false;
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(h);
      }
      i += static_cast<std::size_t>(digits);
      if (value > 0x10ffff || (value >= 0xd800 && value < 0xe000)) {
        say(file, n, livello::errore, "carattere fuori da Unicode");
        return false;
      }
      out += static_cast<char32_t>(value);
    }
    return true;
  }

  // Reads a dots operand from pos: digits (0 alone for none), or digits and
  // blanks between parentheses. false after saying why.
  bool dots(const std::string& file, long n, std::string_view line, std::size_t& pos, cell& c) {
    while (pos < line.size() && blank(line[pos])) ++pos;
    c = 0;
    if (pos >= line.size()) {
      say(file, n, livello::errore, "mancano i punti");
      return false;
    }
    auto add = [&](char d) {
      if (d < '1' || d > '8') {
        say(file, n, livello::errore, std::string("punto non valido: ") + d);
        return false;
      }
      cell bit = static_cast<cell>(1u << (d - '1'));
      if (c & bit) {
        say(file, n, livello::errore, std::string("punto ripetuto: ") + d);
        return false;
      }
      c = static_cast<cell>(c | bit);
      return true;
    };
    if (line[pos] == '(') {
      std::size_t close = line.find(')', pos);
      if (close == std::string_view::npos) {
        say(file, n, livello::errore, "punti senza la parentesi chiusa");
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

  // True when nothing but blanks or a comment follows pos.
  bool ends_here(std::string_view line, std::size_t pos) {
    std::string_view r = rest_of(line, pos);
    return r.empty() || r[0] == '#';
  }

  bool one_char(const std::string& file, long n, std::string_view tok, char32_t& c,
                bool bytes_only) {
    std::u32string s;
    if (tok.empty()) {
      say(file, n, livello::errore, "manca il carattere");
      return false;
    }
    if (!string(file, n, tok, s, bytes_only)) return false;
    if (s.size() != 1) {
      say(file, n, livello::errore, "ci vuole un solo carattere: " + std::string(tok));
      return false;
    }
    c = s[0];
    return true;
  }

  std::string find_include(const std::string& from, std::string_view name) {
    namespace fs = std::filesystem;
    if (fs::path(name).is_absolute()) return std::string(name);
    return fonte::folder_of(from) + std::string(name);
  }

  void directive(const std::string& file, long n, std::string_view line, int depth,
                 std::vector<block>& blocks, int inline_depth) {
    std::size_t pos = 0;
    std::string_view op = next_token(line, pos);
    if (op.empty() || op[0] == '#') return;

    // The conditional directives are followed even in lines that are not
    // processed, to find where each block ends.
    bool negate = false;
    enum { none, var, glyph, input } test = none;
    if (same_word(op, "ifvar")) test = var;
    if (same_word(op, "ifnotvar")) test = var, negate = true;
    if (same_word(op, "ifglyph")) test = glyph;
    if (same_word(op, "ifnotglyph")) test = glyph, negate = true;
    if (same_word(op, "ifinput")) test = input;
    if (same_word(op, "ifnotinput")) test = input, negate = true;
    if (same_word(op, "else")) {
      if (blocks.empty() || inline_depth > 0) {
        say(file, n, livello::errore, "else senza condizione");
        return;
      }
      block& b = blocks.back();
      if (b.seen_else) {
        say(file, n, livello::errore,
            "secondo else per la condizione della riga " + std::to_string(b.line));
        return;
      }
      b.seen_else = true;
      b.active = b.outer && !b.active;
      return;
    }
    if (same_word(op, "endif")) {
      if (blocks.empty() || inline_depth > 0) {
        say(file, n, livello::errore, "endIf senza condizione");
        return;
      }
      blocks.pop_back();
      return;
    }
    if (test != none) {
      std::size_t at = pos;
      std::string_view operand = next_token(line, pos);
      bool inline_directive = !ends_here(line, pos);
      if (!active(blocks)) {
        if (!inline_directive) blocks.push_back(block{false, false, false, n});
        return;
      }
      if (operand.empty()) {
        say(file, n, livello::errore, std::string(op) + " senza operando");
        return;
      }
      bool holds = false;
      if (test == var) {
        holds = variable(operand) != nullptr;
      } else if (test == glyph) {
        char32_t c;
        if (!one_char(file, n, operand, c, false)) return;
        holds = explicit_.count(c) != 0;
      } else {
        std::size_t p = at;
        cell d;
        if (!dots(file, n, line, p, d)) return;
        holds = input_[d];
        pos = p;
        inline_directive = !ends_here(line, pos);
      }
      if (negate) holds = !holds;
      if (inline_directive) {
        if (holds) {
          if (inline_depth >= max_nesting) {
            say(file, n, livello::errore, "troppe condizioni sulla stessa riga");
            return;
          }
          directive(file, n, rest_of(line, pos), depth, blocks, inline_depth + 1);
        }
        return;
      }
      if (blocks.size() >= static_cast<std::size_t>(max_nesting)) {
        say(file, n, livello::errore, "troppe condizioni una dentro l'altra");
        return;
      }
      blocks.push_back(block{holds, true, false, n});
      return;
    }
    if (!active(blocks)) return;

    if (same_word(op, "char") || same_word(op, "glyph") || same_word(op, "byte")) {
      bool is_byte = same_word(op, "byte");
      char32_t c;
      cell d;
      if (!one_char(file, n, next_token(line, pos), c, is_byte)) return;
      if (!dots(file, n, line, pos, d)) return;
      if (is_byte) {
        if (c > 0xff) {
          say(file, n, livello::errore, "byte oltre 255");
          return;
        }
        if (o_.have_bytes) {
          std::int32_t u = o_.bytes[c];
          if (u < 0) {
            say(file, n, livello::avviso,
                "il byte " + std::to_string(c) +
                    " non è un carattere della codifica: la riga non assegna niente");
            return;
          }
          c = static_cast<char32_t>(u);
        }
      }
      explicit_[c] = d;
      if (!same_word(op, "glyph")) input_[d] = true;
      return;
    }
    if (same_word(op, "alias")) {
      char32_t from, to;
      if (!one_char(file, n, next_token(line, pos), from, false)) return;
      if (!one_char(file, n, next_token(line, pos), to, false)) return;
      aliases_.emplace(from, to);  // the first alias of a character holds
      return;
    }
    if (same_word(op, "input")) {
      char32_t c;
      cell d;
      if (!one_char(file, n, next_token(line, pos), c, false)) return;
      if (!dots(file, n, line, pos, d)) return;
      input_[d] = true;
      ++t_.skipped["input"];
      return;
    }
    if (same_word(op, "include")) {
      std::u32string name32;
      std::string_view tok = next_token(line, pos);
      if (tok.empty()) {
        say(file, n, livello::errore, "include senza nome di file");
        return;
      }
      if (!string(file, n, tok, name32, false)) return;
      std::string name;
      for (char32_t c : name32) put_utf8(name, c);
      std::string found = find_include(file, name);
      std::error_code ec;
      if (!std::filesystem::is_regular_file(found, ec)) {
        say(file, n, livello::errore, "tabella inclusa non trovata: " + name);
        return;
      }
      std::string key = std::filesystem::weakly_canonical(found, ec).string();
      if (ec) key = found;
      for (const std::string& k : open_)
        if (k == key) {
          say(file, n, livello::errore, "inclusione circolare: " + name);
          return;
        }
      if (depth + 1 >= max_depth) {
        say(file, n, livello::errore, "troppe inclusioni una dentro l'altra: " + name);
        return;
      }
      this->file(found, depth + 1);
      return;
    }
    if (same_word(op, "assign") || same_word(op, "assigndefault")) {
      std::string_view name = next_token(line, pos);
      if (name.empty()) {
        say(file, n, livello::errore, std::string(op) + " senza nome di variabile");
        return;
      }
      std::string_view v = next_token(line, pos);
      std::u32string v32;
      if (!string(file, n, v, v32, false)) return;
      std::string value;
      for (char32_t c : v32) put_utf8(value, c);
      if (same_word(op, "assigndefault") && variable(name) != nullptr) return;
      scopes_.back()[std::string(name)] = value;
      return;
    }
    say(file, n, livello::errore, "direttiva sconosciuta: " + std::string(op));
  }

  const options& o_;
  fonte::char_table& t_;
  const fonte::sink& s_;
  std::vector<std::string> open_;
  std::vector<scope> scopes_;
  std::map<char32_t, cell> explicit_;
  std::map<char32_t, char32_t> aliases_;
  std::bitset<256> input_;
};

}  // namespace

bool read(const std::string& path, const options& o, fonte::char_table& t, const fonte::sink& s) {
  reader r(o, t, s);
  if (!r.file(path, 0)) return false;
  r.finish();
  r.title_from(path);
  return true;
}

}  // namespace brltty
