// SPDX-License-Identifier: LGPL-2.1-or-later
// What the readers of public braille tables (liblouis, BRLTTY) have in
// common: the characters a table gives a cell, the findings about its lines,
// and a bounded line reader for its files.
#ifndef TRAMUTEX_TABLES_FONTE_H_
#define TRAMUTEX_TABLES_FONTE_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "tables/cells.h"

namespace fonte {

enum class livello { errore, avviso, nota };

// "errore", "avviso", "nota".
const char* livello_text(livello l);

// One finding about a table: its file and line (0 for the file as a whole).
struct finding {
  std::string file;
  long line = 0;
  livello level = livello::errore;
  std::string text;
};

// Findings go to a sink as they are found, so that nothing grows with the
// size of a table.
using sink = std::function<void(const finding&)>;

// A cell: bit k-1 for dot k, dots 1 to 8; bits 8 to 14 are liblouis's
// virtual dots (9, a to f), which no code table can hold.
using cell = std::uint16_t;
constexpr cell real_dots = 0xff;

struct entry {
  cell dots = 0;
  bool via_alias = false;  // the cell of another character (BRLTTY's alias)
};

// What a table gives: each character (a Unicode code point) with its cell,
// the instructions that give no character a cell of its own (by name, with
// how many), the table's own title, and how many errors its lines hold.
struct char_table {
  std::map<char32_t, entry> chars;
  std::map<std::string, long> skipped;
  std::string title;
  long errors = 0;
};

// The longest line a table may have, its line end excluded.
constexpr std::size_t max_line = 4096;

// Reads a table file line by line, as UTF-8 (from UTF-8, or from UTF-16 when
// the file begins with a byte-order mark and utf16 is allowed). A line longer
// than max_line is cut there and its rest skipped. The file is opened as the
// record layer opens every file it reads.
class line_reader {
 public:
  line_reader() = default;
  ~line_reader();
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  // Opens the file; false with the reason.
  bool open(const std::string& path, bool utf16, std::string& reason);
  // The next line, without its line end (LF, or CR LF); false at the end.
  // too_long tells that the line was cut; bad_utf tells that it held bytes
  // that are not UTF-8 (or UTF-16 that is not well formed).
  bool next(std::string& line, bool& too_long, bool& bad_utf);
  long number() const { return number_; }

 private:
  int unit16();  // the next UTF-16 code unit, -1 at the end
  int byte();    // the next byte, -1 at the end
  std::FILE* f_ = nullptr;
  std::unique_ptr<char[]> buf_;  // bytes read ahead, buf_[pos_] to buf_[len_ - 1]
  std::size_t pos_ = 0, len_ = 0;
  int utf16_ = 0;  // 0 no, 1 little-endian, 2 big-endian
  long number_ = 0;
  int pushed_ = -1;
};

// Decodes one UTF-8 character at s[i], moving i past it; -1 (and i past one
// byte) when the bytes there are not well-formed UTF-8.
std::int32_t next_utf8(std::string_view s, std::size_t& i);

// True when s is well-formed UTF-8.
bool valid_utf8(std::string_view s);

// "U+00E9" for a code point.
std::string code_point_text(char32_t c);

// The folder of a path, with its separator ("" for a bare name).
std::string folder_of(const std::string& path);

// The file name of a path, without its folder.
std::string base_name(const std::string& path);

}  // namespace fonte

#endif  // TRAMUTEX_TABLES_FONTE_H_
