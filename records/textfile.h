// SPDX-License-Identifier: LGPL-2.1-or-later
// Lines of text on the console and in text files: free-form lines written as
// a sequence of items, prompts, fixed-form records read through a field of a
// given width, and free-form values read into integers and text fields.
#ifndef TRAMUTEX_RECORDS_TEXTFILE_H_
#define TRAMUTEX_RECORDS_TEXTFILE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "records/field.h"
#include "records/units.h"

namespace records {

// The column a free-form item may not reach on a line that holds something.
constexpr std::size_t line_width = 80;

// One free-form output statement. Items go on the line in order; an item
// whose size would bring a non-empty line to 80 columns or more starts a new
// line, and a text item first on its line gets one blank before it. end()
// writes the line(s) with their line ends.
class line_out {
 public:
  explicit line_out(int u) : u_(u) {}
  line_out& text(std::string_view s);
  line_out& integer(std::int64_t v);
  void end();
  // What end() would write, but for the last line end.
  const std::string& built() const { return s_; }

 private:
  void room(std::size_t n);
  int u_;
  std::string s_;
  std::size_t col_ = 0;
};

// Shorthand for a free-form line of text items.
void write_line(int u, std::initializer_list<std::string_view> items);

// Writes a prompt: the text without a line end, pushed to the screen at once.
// With new_line_first the prompt begins with a line end (the layout's skip
// and line break), so after a finished line it shows an empty line first.
void write_prompt(int u, std::string_view text, bool new_line_first = false);

// A value in a 32-column field of a prompt: right-justified after blanks, or
// its first 32 characters.
std::string field32(std::string_view v);

// Reads one record through a text field of width w into the len bytes at dst
// (the layouts "(A122)", "(A4)", "(A1)", "(A80)"). The field takes the next w
// characters of the line, blanks past its end; when w >= len the last len of
// them are stored, otherwise they are stored and followed by blanks. The rest
// of the line is skipped. Returns io::end when the file ends before the field
// is read whole; a last line without line end is then not delivered, and with
// an end branch it is never delivered.
[[nodiscard]] io read_text(int u, char* dst, std::size_t len, std::size_t w, bool end_branch);

template <std::size_t N>
[[nodiscard]] io read_text(int u, field<N>& f, std::size_t w, bool end_branch = false) {
  return read_text(u, f.c.data(), N, w, end_branch);
}

// Reads one record through an integer field of width 3 ("(I3)"). Blanks are
// ignored, a comma or the line end ends the field, one leading sign is
// allowed; no digits give 0. Returns io::error when the field holds anything
// else, io::end when the file ends before the field is read.
[[nodiscard]] io read_i3(int u, std::int32_t& v);

// A target of a free-form read: an integer, or a text field of len bytes.
struct free_target {
  std::int32_t* i = nullptr;
  char* t = nullptr;
  std::size_t len = 0;
};
inline free_target target(std::int32_t& v) { return {&v, nullptr, 0}; }
template <std::size_t N>
free_target target(field<N>& f) {
  return {nullptr, f.c.data(), N};
}

// Reads free-form values into the targets, in order: values separated by
// blanks, tabs, line ends or one comma; an empty value (a comma where a value
// is due) leaves its target unchanged; a slash ends the statement; quoted
// texts with doubled marks; repeat counts such as 3*7. The rest of the last
// line read is skipped. Returns io::end when the file ends first (targets
// filled so far keep their values), io::error when an integer value cannot be
// read (a point or exponent after its digits, a character that cannot begin a
// number, or a value beyond 32 bits).
[[nodiscard]] io read_free(int u, std::initializer_list<free_target> targets);

}  // namespace records

#endif  // TRAMUTEX_RECORDS_TEXTFILE_H_
