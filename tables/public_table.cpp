// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/public_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "records/platform.h"
#include "tables/cells.h"

namespace platform = records::platform;

namespace tables::public_table {

// Reads table files line by line within fixed bounds, decodes operands into code points, and
// polices how tables include one another. A line_reader fetches the file in blocks and hands out
// lines converted to UTF-8, on which next_token and decode can then work. The reader_base part
// keeps the canonical paths of the open files: may_include checks a candidate against them, enter
// adds one and leave takes the last one off, so the check comes before enter, and leave follows
// each enter that succeeds. Findings reach the sink as they arise, errors being counted in the
// table as well.
const char* severity_text(severity l) {
  switch (l) {
    case severity::error:
      return TEXT_("errore");
    case severity::warning:
      return TEXT_("avviso");
    case severity::note:
      return TEXT_("nota");
  }
  return TEXT_("errore");
}

line_reader::~line_reader() {
  if (f_ != nullptr) std::fclose(f_);
}

bool line_reader::open(const std::string& path, marks m, platform::failure& reason) {
  std::FILE* f = platform::open_read(platform::os_name(path), reason);
  if (f == nullptr) return false;
  open(f, m);
  return true;
}

void line_reader::open(std::FILE* f, marks m) {
  f_ = f;
  if (byte() >= 0) --pos_;  // the first block, read ahead
  // Looks at the block just read without consuming it. Past its end the answer is -1, which equals
  // no mark byte, so an empty or very short file simply has no mark and is read from position 0.
  auto at = [&](std::size_t k) { return k < len_ ? static_cast<unsigned char>(buf_[k]) : -1; };
  if (m == marks::utf16 && at(0) == 0xff && at(1) == 0xfe) {
    utf16_ = 1;
    pos_ = 2;
  } else if (m == marks::utf16 && at(0) == 0xfe && at(1) == 0xff) {
    utf16_ = 2;
    pos_ = 2;
  } else if (m == marks::utf8 && at(0) == 0xef && at(1) == 0xbb && at(2) == 0xbf) {
    pos_ = 3;
  }
}

constexpr std::size_t read_ahead = 1 << 16;

// At the end of the file pos_ and len_ are both left at 0, so a further call tries the file again
// instead of reading stale bytes.
int line_reader::byte() {
  if (pos_ == len_) {
    if (!buf_) buf_ = std::make_unique<char[]>(read_ahead);
    len_ = std::fread(buf_.get(), 1, read_ahead, f_);
    pos_ = 0;
    if (len_ == 0) return -1;
  }
  return static_cast<unsigned char>(buf_[pos_++]);
}

// The bytes 41 00 make 0x0041 when little-endian, and 00 41 make the same when big-endian. The
// value 0x10000 lies above every code unit, so next_utf16_line can tell an odd last byte from both
// a unit and the end.
int line_reader::unit16() {
  int a = byte();
  if (a < 0) return -1;
  int b = byte();
  if (b < 0) return 0x10000;  // a lone byte at the end: not UTF-16
  return utf16_ == 1 ? a | (b << 8) : (a << 8) | b;
}

bool line_reader::next(std::string& line, bool& too_long, bool& bad_utf) {
  line.clear();
  too_long = false;
  bad_utf = false;
  if (f_ == nullptr) return false;
  bool any = utf16_ == 0 ? next_utf8_line(line, too_long, bad_utf)
                         : next_utf16_line(line, too_long, bad_utf);
  if (!any) return false;
  // Cut and malformed lines count too, so that number() stays the place of the line in the file.
  ++number_;
  return true;
}

// Gathers a line from one or more blocks, since its LF may lie beyond the current one. The flag
// any separates an empty line from the end of the file, and lets a last line without LF count as a
// line.
bool line_reader::next_utf8_line(std::string& line, bool& too_long, bool& bad_utf) {
  bool any = false;
  for (;;) {
    if (pos_ == len_ && byte() >= 0) --pos_;  // refill
    if (pos_ == len_) break;
    any = true;
    const char* start = buf_.get() + pos_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
    std::size_t n = nl ? static_cast<std::size_t>(nl - start) : len_ - pos_;
    // One byte beyond max_line is kept so that a CR still fits: 4096 bytes and a CR make 4097, the
    // CR is dropped below, and the line is not reported as cut.
    std::size_t room = line.size() < max_line + 1 ? max_line + 1 - line.size() : 0;
    line.append(start, std::min(n, room));
    if (n > room) too_long = true;
    // Moves past the whole stretch, not only the part kept; otherwise the rest of a long line
    // would be read as the next one.
    pos_ += n + (nl ? 1 : 0);
    if (nl) break;
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > max_line) {
    too_long = true;
    line.resize(max_line);
  }
  bad_utf = !valid_utf8(line);
  return true;
}

bool line_reader::next_utf16_line(std::string& line, bool& too_long, bool& bad_utf) {
  bool any = false;
  int u;
  // A unit pushed back by a broken surrogate pair is taken before the file is read again.
  while ((u = pushed_ >= 0 ? pushed_ : unit16()) != -1) {
    pushed_ = -1;
    any = true;
    if (u == '\n') break;
    char32_t c = static_cast<char32_t>(u);
    if (u > 0xffff) {
      bad_utf = true;
      continue;
    }
    if (u >= 0xd800 && u < 0xdc00) {
      int v = unit16();
      if (v >= 0xdc00 && v < 0xe000) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is
        // U+1F600.
        c = 0x10000 + ((static_cast<char32_t>(u) - 0xd800) << 10) +
            (static_cast<char32_t>(v) - 0xdc00);
      } else {
        bad_utf = true;
        // The unit after a lone high half may be a character of its own, or the LF that ends this
        // line, so the next turn looks at it afresh. At the end of the file v is -1, which leaves
        // nothing pushed.
        pushed_ = v;
        continue;
      }
    } else if (u >= 0xdc00 && u < 0xe000) {
      bad_utf = true;
      continue;
    }
    if (line.size() < max_line + 1) {
      put_utf8(line, c);
    } else {
      too_long = true;
    }
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > max_line) {
    too_long = true;
    // line[cut] is the first byte to go. While it is a continuation byte the cut would split a
    // character, so it moves back: a three-byte character starting at 4095 is dropped whole.
    std::size_t cut = max_line;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
    line.resize(cut);
  }
  return true;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into line, so it must not outlive the text that line refers to.
std::string_view next_token(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && blank(line[pos])) ++pos;
  std::size_t start = pos;
  while (pos < line.size() && !blank(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void reader_base::say(const std::string& file, long line, severity l, message text) {
  if (l == severity::error) ++t_.errors;
  s_(finding{file, line, l, std::move(text)});
}

namespace {

// The key of a file in the chain of open files: its canonical path.
std::string key_of(const std::string& path) {
  // Two spellings of one file, such as "a/../t.ttb" and "t.ttb", get the same key, which is what
  // makes a circular include visible. If the path cannot be resolved, its own spelling serves.
  std::error_code ec;
  std::string key = std::filesystem::weakly_canonical(path, ec).string();
  return ec ? path : key;
}

// The table the reading begins with counts, so at most 31 includes nest below it.
constexpr std::size_t max_depth = 32;

}  // namespace

// The top file gets a key from path even when its bytes come from top_, so an include that leads
// back to it is still recognised. A failed open changes neither open_ nor files_, hence needs no
// leave().
bool reader_base::enter(line_reader& in, const std::string& path, marks m) {
  platform::failure reason;
  bool opened;
  if (files_ == 0 && top_) {
    std::FILE* f = top_(reason);
    opened = f != nullptr;
    if (opened) in.open(f, m);
  } else {
    opened = in.open(path, m, reason);
  }
  if (!opened) {
    ++t_.errors;
    // Sent directly, because say has no way to pass the reason on; the error is therefore counted
    // here by hand.
    s_(finding{path, 0, severity::error, {TEXT_("impossibile leggere la tabella"), {}}, reason});
    return false;
  }
  open_.push_back(key_of(path));
  ++files_;
  return true;
}

void reader_base::leave() { open_.pop_back(); }

// Touches neither the chain nor the file count and says nothing on failure, so the caller needs no
// leave().
bool reader_base::open_top_again(line_reader& in, const std::string& path, marks m) {
  platform::failure reason;
  if (!top_) return in.open(path, m, reason);
  std::FILE* f = top_(reason);
  if (f == nullptr) return false;
  in.open(f, m);
  return true;
}

bool reader_base::may_include(const std::string& file, long n, const std::string& found,
                              const std::string& name) {
  if (found.empty()) {
    say(file, n, severity::error, TEXT_("tabella inclusa non trovata: %1"), name);
    return false;
  }
  std::string key = key_of(found);
  for (const std::string& k : open_)
    if (k == key) {
      say(file, n, severity::error, TEXT_("inclusione circolare: %1"), name);
      return false;
    }
  if (open_.size() >= max_depth) {
    say(file, n, severity::error, TEXT_("troppe inclusioni una dentro l'altra: %1"), name);
    return false;
  }
  // Unlike open_, files_ does not shrink in leave(), so this bounds the whole reading and not just
  // its depth.
  if (files_ >= max_files) {
    // Said once: every later include of the table is refused as well.
    if (!too_many_said_)
      say(file, n, severity::error,
          TEXT_("troppe inclusioni: una tabella legge al più %1 file in tutto (%2 non letta)"),
          max_files, name);
    too_many_said_ = true;
    return false;
  }
  return true;
}

// The operand must already be valid UTF-8, because the result of next_utf8 is appended unchecked.
// After a failure out may hold the part decoded so far.
bool reader_base::decode(const std::string& file, long n, std::string_view v, std::u32string& out,
                         std::span<const escape> rows, const escape_hook& hook) {
  out.clear();
  for (std::size_t i = 0; i < v.size();) {
    if (out.size() >= max_operand) {
      say(file, n, severity::error, TEXT_("operando troppo lungo: più di %1 caratteri"),
          max_operand);
      return false;
    }
    if (v[i] != '\\') {
      out += static_cast<char32_t>(next_utf8(v, i));
      continue;
    }
    if (i + 1 >= v.size()) {
      say(file, n, severity::error, TEXT_("barra rovescia in fondo all'operando"));
      return false;
    }
    char e = v[i + 1];
    i += 2;
    if (hook) {
      hook_result h = hook(e, v, i, out);
      if (h == hook_result::failed) return false;
      if (h == hook_result::done) {
        // A hook may append many characters at once, so the length is checked again here; reaching
        // max_operand exactly is allowed.
        if (out.size() > max_operand) {
          say(file, n, severity::error, TEXT_("operando troppo lungo: più di %1 caratteri"),
              max_operand);
          return false;
        }
        continue;
      }
    }
    const escape* row = nullptr;
    for (const escape& r : rows)
      if (r.letter == e) row = &r;
    if (row == nullptr) {
      say(file, n, severity::error, TEXT_("sequenza di escape sconosciuta: \\%1"), e);
      return false;
    }
    if (row->digits == 0) {
      out += row->value;
      continue;
    }
    std::uint32_t value = 0;
    for (int k = 0; k < row->digits; ++k) {
      std::size_t at = i + static_cast<std::size_t>(k);
      // An operand that ends too soon yields -1 and fails like a wrong digit. The base check
      // refuses digits such as 8 in an octal escape.
      int h = at < v.size() ? hex_value(v[at]) : -1;
      if (h < 0 || h >= row->base) {
        say(file, n, severity::error,
            row->base == 8 ? TEXT_("\\%1 vuole %2 cifre ottali")
                           : TEXT_("\\%1 vuole %2 cifre esadecimali"),
            e, row->digits);
        return false;
      }
      value = value * static_cast<std::uint32_t>(row->base) + static_cast<std::uint32_t>(h);
    }
    i += static_cast<std::size_t>(row->digits);
    if (value > 0x10ffff || (value >= 0xd800 && value < 0xe000)) {
      say(file, n, severity::error, TEXT_("carattere fuori da Unicode"));
      return false;
    }
    if (row->warning != nullptr) say(file, n, severity::warning, row->warning);
    out += static_cast<char32_t>(value);
  }
  return true;
}

// The lead byte gives the length and the top bits, and each following byte adds six: C3 A9 gives
// 3, then (3 << 6) | 0x29 = 0xE9. C0 and C1 are refused at once, since they could only begin
// overlong forms.
std::int32_t next_utf8(std::string_view s, std::size_t& i) {
  unsigned char b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int more;
  std::int32_t c;
  if (b >= 0xc2 && b < 0xe0) {
    more = 1;
    c = b & 0x1f;
  } else if (b >= 0xe0 && b < 0xf0) {
    more = 2;
    c = b & 0x0f;
  } else if (b >= 0xf0 && b < 0xf5) {
    more = 3;
    c = b & 0x07;
  } else {
    return -1;
  }
  std::size_t start = i;
  for (int k = 0; k < more; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) {
      // Going back to just after the lead byte lets the caller resume there, so a good character
      // following a broken one is not swallowed.
      i = start;
      return -1;
    }
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((more == 2 && c < 0x800) || (more == 3 && c < 0x10000) || c > 0x10ffff ||
      (c >= 0xd800 && c < 0xe000)) {
    i = start;
    return -1;
  }
  return c;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (next_utf8(s, i) < 0) return false;
  return true;
}

std::string code_point_text(char32_t c) {
  char buf[16];
  // Four digits are a minimum, so larger values grow: U+1F600.
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Both separators count on every platform. For "a/b.ttb" this gives "a/" and base_name gives
// "b.ttb", so the two joined make the path again.
std::string folder_of(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string base_name(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace tables::public_table
