// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/catalogue.h"

#include <string>

#include "records/field.h"
#include "records/platform.h"
#include "records/textfile.h"
#include "records/units.h"

namespace platform = records::platform;
using records::above_blank;
using records::field;
using records::io;
using records::kind;
using records::listing_unit;
using records::unit_stdout;

namespace dialogue {

namespace {

constexpr int max_listing_lines = 1000;
constexpr std::size_t listing_width = 80;
// The name under which the listing is read (the same file as tabelle.txt,
// by the case rule).
constexpr const char* listing_name = "tabelle.TXT";

}  // namespace

void list_tables(std::string& unsaved) {
  unsaved.clear();
  field<32> command("dir *.cod>tabelle.txt");
  if (!platform::run_listing(command.view(), listing_name, &unsaved))
    write_line(unit_stdout, {" Attenzione: impossibile salvare il file tabelle.txt"});
}

namespace {

// Takes line i of the listing (its first 80 characters, blank-filled) into
// cat; false when the entries have ended.
bool take_line(catalogue& cat, int i, const field<listing_width>& line, std::size_t& column) {
  char c = line.c[0];
  if (i <= 4) return true;
  if (i == 5) {
    column = c == '.' ? 45 : 37;
    return true;
  }
  if (!above_blank(c) || cat.count == max_tables) return false;
  ++cat.count;
  cat.names[cat.count].set(line.view().substr(column - 1, 32));
  return true;
}

// The listing held in memory, read as the file would be: lines ended by a
// line feed (a CR before it dropped); a last line without one is not read.
void read_from_memory(catalogue& cat, std::string_view text) {
  std::size_t column = 37;
  for (int i = 1; i <= max_listing_lines; ++i) {
    std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) break;
    std::string_view l = text.substr(0, lf);
    text.remove_prefix(lf + 1);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    field<listing_width> line(l.substr(0, listing_width));
    if (!take_line(cat, i, line, column)) break;
  }
}

}  // namespace

void read_catalogue(catalogue& cat, std::string_view unsaved) {
  cat.count = 0;
  if (!unsaved.empty()) {
    read_from_memory(cat, unsaved);
    return;
  }
  if (open_read(listing_unit, listing_name, kind::text) != io::ok) return;
  std::size_t column = 37;
  for (int i = 1; i <= max_listing_lines; ++i) {
    field<listing_width> line;
    if (read_text(listing_unit, line, listing_width, true) != io::ok) break;
    if (!take_line(cat, i, line, column)) break;
  }
  (void)close_unit(listing_unit);
}

}  // namespace dialogue
