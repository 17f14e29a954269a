// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/textfile.h"

#include <cstring>
#include <limits>
#include <vector>

namespace records {

// ---- Writing ------------------------------------------------------------

namespace {

std::size_t digits(std::int64_t v) {
  std::uint64_t a = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::size_t n = 1;
  while (a >= 10) {
    a /= 10;
    ++n;
  }
  return n;
}

}  // namespace

void line_out::room(std::size_t n) {
  if (col_ > 0 && col_ + n >= line_width) {
    s_ += line_end(u_);
    col_ = 0;
  }
}

line_out& line_out::text(std::string_view s) {
  room(s.size());
  if (col_ == 0) {
    s_ += ' ';
    ++col_;
  }
  s_ += s;
  col_ += s.size();
  return *this;
}

line_out& line_out::integer(std::int64_t v) {
  room(digits(v));
  std::string number = std::to_string(v);
  s_ += ' ';
  s_ += number;
  col_ += 1 + number.size();
  return *this;
}

void line_out::end() {
  s_ += line_end(u_);
  put_bytes(u_, s_);
  s_.clear();
  col_ = 0;
}

void write_line(int u, std::initializer_list<std::string_view> items) {
  line_out l(u);
  for (std::string_view s : items) l.text(s);
  l.end();
}

void write_prompt(int u, std::string_view text, bool new_line_first) {
  if (new_line_first) put_bytes(u, line_end(u));
  put_bytes(u, text);
  flush_console();
}

std::string field32(std::string_view v) {
  if (v.size() >= 32) return std::string(v.substr(0, 32));
  return std::string(32 - v.size(), ' ') + std::string(v);
}

// ---- Fixed-form records ---------------------------------------------------

io read_text(int u, char* dst, std::size_t len, std::size_t w, bool end_branch) {
  // Only the field's w characters are kept (one more tells a CR of the line
  // end from a character). With an end branch the line is read to its end,
  // which tells whether it has one; without, the reading stops after them.
  std::string line;
  line_part p;
  if (read_line_part(u, line, w + 1, !end_branch, p) == io::end) return io::end;
  if (!p.eol && !p.cut && (line.size() < w || end_branch)) return io::end;
  std::string f = line.substr(0, w);
  f.resize(w, ' ');
  if (w >= len)
    std::memcpy(dst, f.data() + (w - len), len);
  else
    fill_field(dst, len, f);
  return io::ok;
}

io read_i3(int u, std::int32_t& v) {
  std::string line;
  line_part p;
  if (read_line_part(u, line, 4, true, p) == io::end) return io::end;
  bool eol = p.eol;
  std::size_t n = line.size() < 3 ? line.size() : 3;
  bool ended = n == 3;  // the field was read whole, or a comma ended it
  bool bad = false, any = false, neg = false;
  std::int32_t val = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = line[i];
    if (c == ',') {
      ended = true;
      break;
    }
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !any) {
      any = true;
      neg = c == '-';
    } else if (c >= '0' && c <= '9') {
      any = true;
      val = val * 10 + (c - '0');
    } else {
      bad = true;
    }
  }
  if (!eol && !ended) return io::end;
  if (bad) return io::error;
  v = neg ? -val : val;
  return io::ok;
}

// ---- Free-form values -----------------------------------------------------

namespace {

// Walks the characters of a text unit across its lines, one at a time from
// the unit: nothing of a line is held but the character under the cursor.
class cursor {
 public:
  explicit cursor(int u) : u_(u) {}
  // Moves to the next character that is not a blank, tab or line end;
  // false at the end of the file.
  bool skip_space() {
    for (;;) {
      if (!have_ || c_ == '\n') {
        if (!next()) return false;
        continue;
      }
      if (c_ != ' ' && c_ != '\t') return true;
      if (!next()) return false;
    }
  }
  // Blanks and tabs only, within the line.
  void skip_blanks() {
    while (have_ && (c_ == ' ' || c_ == '\t')) next();
  }
  bool at_line_end() const { return !have_ || c_ == '\n'; }
  char peek() const { return static_cast<char>(c_); }
  void advance() { next(); }
  // A line end inside a quoted value: go on at the next line.
  bool continue_line() { return next(); }
  bool at_file_end() const { return ended_; }
  // Leaves the unit after the current line: what is left of it (when the
  // cursor stopped inside it) is passed over by the next reading.
  void leave_line() {
    if (have_ && c_ != '\n') skip_rest_of_line(u_);
  }

 private:
  bool next() {
    if (ended_) return false;
    c_ = read_char(u_);
    if (c_ == EOF) {
      ended_ = true;
      have_ = false;
      return false;
    }
    have_ = true;
    return true;
  }
  int u_;
  int c_ = EOF;
  bool have_ = false;
  bool ended_ = false;
};

// The most characters of one value that are kept: more than any field or
// number needs, so memory stays flat whatever the length of a value.
constexpr std::size_t value_room = 4096;

bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

enum class got { value, null, slash, end, bad };

// Reads one value's characters: a quoted text, or the plain characters up
// to the next separator. quoted tells which. A value longer than value_room
// keeps its first value_room characters and sets cut; with stop the reading
// then ends there, inside the value.
got read_token(cursor& cur, std::string& tok, bool& quoted, bool stop, bool& cut) {
  tok.clear();
  quoted = false;
  cut = false;
  auto keep = [&](char d) {
    if (tok.size() < value_room) {
      tok += d;
      return true;
    }
    cut = true;
    return !stop;
  };
  if (!cur.skip_space()) return got::end;
  char c = cur.peek();
  if (c == ',') {
    cur.advance();
    return got::null;
  }
  if (c == '/') return got::slash;
  if (c == '\'' || c == '"') {
    char mark = c;
    quoted = true;
    cur.advance();
    for (;;) {
      if (cur.at_line_end()) {
        if (!cur.continue_line()) return got::end;
        continue;
      }
      char d = cur.peek();
      if (d != mark && !keep(d)) return got::value;
      cur.advance();
      if (d == mark) {
        if (!cur.at_line_end() && cur.peek() == mark) {
          if (!keep(mark)) return got::value;
          cur.advance();
          continue;
        }
        return got::value;
      }
    }
  }
  while (!cur.at_line_end() && !separator(cur.peek())) {
    char d = cur.peek();
    if (!keep(d)) return got::value;
    cur.advance();
    // A repeat count "r*" right before a quote mark counts a quoted value,
    // which the caller reads next.
    if (d == '*' && !cur.at_line_end() && (cur.peek() == '\'' || cur.peek() == '"') &&
        tok.size() > 1 && tok.find_first_not_of("0123456789") == tok.size() - 1)
      break;
  }
  return got::value;
}

// An integer value: optional sign, digits, nothing else, within 32 bits.
bool parse_int(std::string_view s, std::int32_t& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  std::int64_t a = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    a = a * 10 + (s[i] - '0');
    if (a > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
  }
  if (neg) a = -a;
  if (a > std::numeric_limits<std::int32_t>::max() || a < std::numeric_limits<std::int32_t>::min())
    return false;
  v = static_cast<std::int32_t>(a);
  return true;
}

// Splits a repeat count "r*" (r of at least 1, without a sign) off the front
// of a plain value; 0 when the value has none.
std::size_t repeat_count(std::string& tok) {
  std::size_t star = tok.find('*');
  if (star == std::string::npos || star == 0) return 0;
  std::int32_t r = 0;
  if (!parse_int(std::string_view(tok).substr(0, star), r) || r < 1 || tok[0] == '+' ||
      tok[0] == '-')
    return 0;
  tok.erase(0, star + 1);
  return static_cast<std::size_t>(r);
}

}  // namespace

io read_free(int u, std::initializer_list<free_target> targets) {
  cursor cur(u);
  // However the statement ends, the rest of its last line is passed over.
  struct leaving {
    cursor& c;
    ~leaving() { c.leave_line(); }
  } leave{cur};
  std::vector<free_target> t(targets);
  std::size_t k = 0;
  io result = io::ok;
  while (k < t.size()) {
    std::string tok;
    bool quoted = false, cut = false;
    // An integer, or the last value, needs no more than value_room
    // characters: the reading of a longer one stops there.
    const bool stop = t[k].i != nullptr || k + 1 == t.size();
    got g = read_token(cur, tok, quoted, stop, cut);
    if (g == got::end) return io::end;
    if (g == got::slash) break;
    if (g == got::null) {
      ++k;
      continue;
    }
    const std::size_t counted = quoted ? 0 : repeat_count(tok);
    const std::size_t r = counted > 0 ? counted : 1;
    bool null_value = false;
    if (counted > 0 && tok.empty()) {
      // "r*" alone: r empty values; a quoted text may follow at once.
      if (!cur.at_line_end() && (cur.peek() == '\'' || cur.peek() == '"')) {
        g = read_token(cur, tok, quoted, stop, cut);
        if (g == got::end) return io::end;
      } else {
        null_value = true;
      }
    }
    for (std::size_t j = 0; j < r && k < t.size(); ++j, ++k) {
      if (null_value) continue;
      if (t[k].i != nullptr) {
        if (quoted || cut || !parse_int(tok, *t[k].i)) return io::error;
      } else {
        fill_field(t[k].t, t[k].len, tok);
      }
    }
    if (cut && stop) return result;  // the last value: the rest is not needed
    // A comma after the value, with blanks around it, is its separator. A
    // line end counts as a blank there, but the line of the last value is
    // never left: the next statement starts after it.
    if (k < t.size() ? cur.skip_space() : (cur.skip_blanks(), !cur.at_line_end())) {
      if (cur.peek() == ',') cur.advance();
    }
  }
  return result;
}

}  // namespace records
