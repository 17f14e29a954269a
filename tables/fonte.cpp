// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/fonte.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "records/platform.h"
#include "tables/cells.h"

namespace fonte {

// Turns a table file's bytes into bounded UTF-8 lines, and decodes, checks and names the
// characters in them. open settles the encoding for the whole file; each next then takes bytes
// from a read-ahead buffer, scanning it directly for LF or pairing bytes through unit16. byte,
// unit16 and next share pos_ and len_, so a read by one moves the others on. UTF-8 is checked once
// a line is complete, UTF-16 while it is converted.
const char* livello_text(livello l) {
  switch (l) {
    case livello::errore:
      return "errore";
    case livello::avviso:
      return "avviso";
    case livello::nota:
      return "nota";
  }
  return "errore";
}

line_reader::~line_reader() {
  if (f_ != nullptr) std::fclose(f_);
}

bool line_reader::open(const std::string& path, bool utf16, std::string& reason) {
  f_ = platform::open_read(platform::os_name(path), reason);
  if (f_ == nullptr) return false;
  if (utf16) {
    int a = byte();
    int b = a < 0 ? -1 : byte();
    if (a == 0xff && b == 0xfe) {
      utf16_ = 1;
    } else if (a == 0xfe && b == 0xff) {
      utf16_ = 2;
    } else {
      pos_ = 0;  // not a byte-order mark: read those bytes again
    }
  }
  return true;
}

constexpr std::size_t read_ahead = 1 << 16;

// Equal pos_ and len_ mean an empty buffer, at the start as well as after the last byte. f_ must
// be open; next tests that before it reads.
int line_reader::byte() {
  if (pos_ == len_) {
    if (!buf_) buf_ = std::make_unique<char[]>(read_ahead);
    len_ = std::fread(buf_.get(), 1, read_ahead, f_);
    pos_ = 0;
    if (len_ == 0) return -1;
  }
  return static_cast<unsigned char>(buf_[pos_++]);
}

int line_reader::unit16() {
  int a = byte();
  if (a < 0) return -1;
  int b = byte();
  // One above the largest code unit, so next can tell a broken end from both a real unit and the
  // -1 of a clean end.
  if (b < 0) return 0x10000;  // a lone byte at the end: not UTF-16
  return utf16_ == 1 ? a | (b << 8) : (a << 8) | b;
}

bool line_reader::next(std::string& line, bool& too_long, bool& bad_utf) {
  line.clear();
  too_long = false;
  bad_utf = false;
  if (f_ == nullptr) return false;
  bool any = false;
  if (utf16_ == 0) {
    for (;;) {
      // byte refills the buffer but also consumes one byte; stepping back returns it to the scan
      // below.
      if (pos_ == len_ && byte() >= 0) --pos_;  // refill
      if (pos_ == len_) break;
      any = true;
      const char* start = buf_.get() + pos_;
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
      std::size_t n = nl ? static_cast<std::size_t>(nl - start) : len_ - pos_;
      // One byte more than max_line is kept, so that 4096 characters followed by CR LF still fit:
      // the CR is dropped below and the line is not reported as cut.
      std::size_t room = line.size() < max_line + 1 ? max_line + 1 - line.size() : 0;
      line.append(start, std::min(n, room));
      if (n > room) too_long = true;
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
  } else {
    int u;
    // A unit that failed to complete a surrogate pair is taken up again here, so an LF after a
    // lone high surrogate still ends the line.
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
          // For example 0xD835 with 0xDC00 gives 0x10000 + (0x35 << 10) + 0 = U+1D400.
          c = 0x10000 + ((static_cast<char32_t>(u) - 0xd800) << 10) +
              (static_cast<char32_t>(v) - 0xdc00);
        } else {
          bad_utf = true;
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
      // The cut moves back to the start of a character: with 4095 ASCII bytes and then a two-byte
      // character, line[4096] is a continuation byte, so cut becomes 4095 and the character goes
      // as a whole.
      std::size_t cut = max_line;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
      line.resize(cut);
    }
  }
  ++number_;
  return true;
}

// i must be below s.size(). A failure leaves i just after the lead byte, so a caller can go on
// from there and bytes wrongly taken for continuations are looked at again.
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
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Both separators count on every platform, and folder_of followed by base_name gives the path
// back.
std::string folder_of(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string base_name(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace fonte
