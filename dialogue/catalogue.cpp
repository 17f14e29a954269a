#include "dialogue/catalogue.h"

#include "records/field.h"
#include "records/platform.h"
#include "records/textfile.h"
#include "records/units.h"

namespace {

constexpr int listing_unit = 9;
constexpr int max_listing_lines = 1000;
constexpr std::size_t listing_width = 80;

}  // namespace

void list_tables() {
  field<32> command("dir *.cod>tabelle.txt");
  platform::run_listing(command.view());
}

void read_catalogue(catalogue& cat) {
  cat.count = 0;
  if (open_read(listing_unit, "tabelle.TXT", kind::text) != io::ok) return;
  std::size_t column = 37;
  for (int i = 1; i <= max_listing_lines; ++i) {
    field<listing_width> line;
    if (read_text(listing_unit, line, listing_width, true) != io::ok) break;
    char c = line.c[0];
    if (i <= 4) continue;
    if (i == 5) {
      column = c == '.' ? 45 : 37;
      continue;
    }
    if (!above_blank(c) || cat.count == max_tables) break;
    ++cat.count;
    cat.names[cat.count].set(line.view().substr(column - 1, 32));
  }
  (void)close_unit(listing_unit);
}
