// SPDX-License-Identifier: LGPL-2.1-or-later
// The kit of the two readers of public braille tables (liblouis, BRLTTY):
// the characters a table gives a cell, the findings about its lines, a
// bounded line reader for its files, the splitting of a line into operands,
// a table-driven escape decoder, and the base that opens a table and checks
// its includes. What differs between the two formats (their escapes, their
// dot syntax, which of two definitions holds) stays in each reader.
//
// The texts meant for the user (the findings, the names of the skipped
// instructions with a note, the import's reasons) are messages of the
// engine (tables/message.h): an Italian format and its values.
#ifndef TRAMUTEX_TABLES_PUBLIC_TABLE_H_
#define TRAMUTEX_TABLES_PUBLIC_TABLE_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/platform.h"
#include "tables/cells.h"
#include "tables/message.h"

namespace tables::public_table {

using tables::italian_text;
using tables::message;

enum class severity { error, warning, note };

// "errore", "avviso", "nota" (marked for the catalogue).
const char* severity_text(severity l);

// One finding about a table: its file and line (0 for the file as a whole).
struct finding {
  std::string file;
  long line = 0;
  severity level = severity::error;
  message text;
  // A file that could not be opened: why, for the front end to put in its
  // own words after text.
  records::platform::failure reason = {};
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
// the instructions that give no character a cell of its own (by name: "%1"
// with the name, or a format that adds a note; with how many), the table's
// own title, and how many errors its lines hold.
struct char_table {
  std::map<char32_t, entry> chars;
  std::map<message, long> skipped;
  std::string title;
  long errors = 0;
};

// The longest line a table may have, its line end excluded.
constexpr std::size_t max_line = 4096;

// The longest operand, in characters, once its escapes (and BRLTTY's
// variables) are decoded; a BRLTTY variable's value is one.
constexpr std::size_t max_operand = max_line;

// How many files one table may read in all, itself and every include: far
// above what any public table needs, it keeps a table that names the same
// next file twice at each level from taking exponential time.
constexpr int max_files = 1024;

// The byte-order marks a table's first bytes may hold (and that are skipped).
enum class marks {
  utf8,   // the UTF-8 mark (BRLTTY)
  utf16,  // a UTF-16 mark, little- or big-endian, and then UTF-16 (liblouis)
};

// Reads a table file line by line, as UTF-8 (from UTF-8, or from UTF-16 when
// the file begins with its byte-order mark and marks::utf16 is given). A line
// longer than max_line is cut there and its rest skipped. The file is opened
// as the record layer opens every file it reads.
class line_reader {
 public:
  line_reader() = default;
  ~line_reader();
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  // Opens the file; false with the reason.
  bool open(const std::string& path, marks m, records::platform::failure& reason);
  // Reads f, a file opened for reading, from where it stands; the reader
  // owns f from now on.
  void open(std::FILE* f, marks m);
  // The next line, without its line end (LF, or CR LF); false at the end.
  // too_long tells that the line was cut; bad_utf tells that it held bytes
  // that are not UTF-8 (or UTF-16 that is not well formed).
  bool next(std::string& line, bool& too_long, bool& bad_utf);
  long number() const { return number_; }

 private:
  // The two bodies of next: true when the file had a line left.
  bool next_utf8_line(std::string& line, bool& too_long, bool& bad_utf);
  bool next_utf16_line(std::string& line, bool& too_long, bool& bad_utf);
  int unit16();  // the next UTF-16 code unit, -1 at the end
  int byte();    // the next byte, -1 at the end
  std::FILE* f_ = nullptr;
  std::unique_ptr<char[]> buf_;  // bytes read ahead, buf_[pos_] to buf_[len_ - 1]
  std::size_t pos_ = 0, len_ = 0;
  int utf16_ = 0;  // 0 no, 1 little-endian, 2 big-endian
  long number_ = 0;
  int pushed_ = -1;
};

// A blank between operands: space or tab.
bool blank(char c);

// Splits off the next operand of line at pos (blanks separate), moving pos
// past it; "" at the end of the line.
std::string_view next_token(std::string_view line, std::size_t& pos);

// The value of a hexadecimal digit; -1 for any other character.
int hex_value(char c);

// One escape of a format: \letter stands for the character value, or (with
// digits > 0) for the number written in that many digits of base after it.
// A warning (a format without values), when given, is said each time the
// escape is used.
struct escape {
  char letter;
  char32_t value = 0;
  int digits = 0;
  int base = 16;
  const char* warning = nullptr;
};

// What a reader's own hook made of an escape before the rows are looked at.
enum class hook_result {
  not_mine,  // the rows decide
  done,      // decoded (out appended, the position moved past it)
  failed,    // wrong, and said why
};

// The base of a reader: the findings it says, the file it opens keyed by its
// canonical path, and the checks that an include must pass.
class reader_base {
 public:
  // The file the reading begins with is read from the streams that top
  // gives, not opened by its name (the files it includes are).
  void read_top_from(records::platform::stream_opener top) { top_ = std::move(top); }

 protected:
  reader_base(char_table& t, const sink& s) : t_(t), s_(s) {}

  // Gives a finding to the sink; an error is counted in the table.
  void say(const std::string& file, long line, severity l, message text);
  // The same for a format and its values.
  template <typename... V>
  void say(const std::string& file, long line, severity l, const char* format, const V&... values) {
    say(file, line, l, message_of(format, values...));
  }

  // Opens path as a table of the chain of open files; false after saying
  // why. Each successful open is closed by leave(). The first file, when
  // read_top_from was given streams, comes from them.
  bool enter(line_reader& in, const std::string& path, marks m);
  void leave();

  // Opens the first file again for a reading of its own (its title), as
  // enter opened it; false when it cannot.
  bool open_top_again(line_reader& in, const std::string& path, marks m);

  // Whether the include called name on line n of file, found at found (""
  // when it was not found), is read: false after saying why (not found, a
  // file already open in the chain, too deep, or too many files in all).
  bool may_include(const std::string& file, long n, const std::string& found,
                   const std::string& name);

  // A function that decodes an escape of the reader's own: letter e after the
  // backslash, v the operand, i just past the letter.
  using escape_hook =
      std::function<hook_result(char e, std::string_view v, std::size_t& i, std::u32string& out)>;

  // Decodes an operand whose escapes are in rows (after the hook, when given,
  // has passed them on); false after saying why. The result is at most
  // max_operand characters.
  bool decode(const std::string& file, long n, std::string_view v, std::u32string& out,
              std::span<const escape> rows, const escape_hook& hook = {});

  char_table& t_;

 private:
  const sink& s_;
  records::platform::stream_opener top_;
  std::vector<std::string> open_;  // the canonical paths of the open files
  int files_ = 0;                  // files read in all
  bool too_many_said_ = false;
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

}  // namespace tables::public_table

#endif  // TRAMUTEX_TABLES_PUBLIC_TABLE_H_
