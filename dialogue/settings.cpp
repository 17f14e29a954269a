// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/settings.h"

#include <string>

#include "records/textfile.h"
#include "records/units.h"

using records::field;
using records::io;
using records::kind;
using records::line_out;
using records::line_part;
using records::nonblank2;
using records::settings_unit;
using records::target;
using records::unit_stdout;

namespace dialogue {

namespace {

constexpr const char* pair_file = "tramutex.t12";
constexpr const char* folder_file = "tramutex.pth";

// A length a folder file may hold: the folder and the name have room for
// 128 characters.
bool usable_length(std::int32_t n) {
  return n >= 0 && n <= static_cast<std::int32_t>(field<128>::size());
}

// Reads the next line into f: the text after its first character, cut or
// blank-filled to len characters. False when the file has no further line.
bool read_value_line(field<128>& f, std::int32_t len) {
  // The first character, the field's 128, and one more for a CR: the rest
  // of a longer line is never needed.
  std::string line;
  line_part p;
  if (read_line_part(settings_unit, line, 130, true, p) != io::ok) return false;
  if (p.cut) line.pop_back();
  std::string_view text = line.size() > 1 ? std::string_view(line).substr(1) : std::string_view();
  std::size_t n = static_cast<std::size_t>(len);
  if (text.size() > n) text = text.substr(0, n);
  f.set(text);
  return true;
}

void clear_folder(run_state& s) {
  s.folder = {};
  s.folder_len = 0;
  s.name = {};
  s.name_len = 0;
}

void warn_unsaved(const char* name) {
  write_line(unit_stdout, {" Attenzione: impossibile salvare il file ", name});
}

// Writes a settings file through a temporary one that replaces it whole;
// warns when it cannot be saved.
template <typename F>
void rewrite(const char* name, F&& lines) {
  if (open_write(settings_unit, name, kind::text) != io::ok) {
    warn_unsaved(name);
    return;
  }
  lines();
  if (close_unit(settings_unit) != io::ok) warn_unsaved(name);
}

}  // namespace

void read_pair(run_state& s) {
  s.pair[0] = 0;
  s.pair[1] = 0;
  if (open_read(settings_unit, pair_file, kind::text) != io::ok) return;
  std::int32_t a = 0, b = 0;
  if (read_free(settings_unit, {target(a), target(b)}) != io::ok) {
    close_delete(settings_unit);
    return;
  }
  (void)close_unit(settings_unit);
  s.pair[0] = a;
  s.pair[1] = b;
}

void read_folder(run_state& s) {
  clear_folder(s);
  if (open_read(settings_unit, folder_file, kind::text) != io::ok) return;
  io r = read_free(settings_unit, {target(s.folder_len), target(s.name_len)});
  if (r == io::error || !usable_length(s.folder_len) || !usable_length(s.name_len)) {
    clear_folder(s);
    close_delete(settings_unit);
    return;
  }
  bool whole =
      r == io::ok && read_value_line(s.folder, s.folder_len) && read_value_line(s.name, s.name_len);
  if (whole && nonblank2(s.folder.view())) {
    (void)close_unit(settings_unit);
    write_line(unit_stdout, {" Cartella di lavoro: ", s.folder.head(s.folder_len)});
    return;
  }
  clear_folder(s);  // a file deleted at start leaves nothing of itself in force
  close_delete(settings_unit);
}

void write_folder(const run_state& s) {
  rewrite(folder_file, [&] {
    line_out(settings_unit).integer(s.folder_len).integer(s.name_len).end();
    write_line(settings_unit, {s.folder.head(s.folder_len)});
    write_line(settings_unit, {s.name.head(s.name_len)});
  });
}

void write_pair(const run_state& s) {
  rewrite(pair_file, [&] { line_out(settings_unit).integer(s.pair[0]).integer(s.pair[1]).end(); });
}

}  // namespace dialogue
