// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/pef_side.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "records/platform.h"
#include "tables/conversion.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"

namespace platform = records::platform;
using tables::conversion;
using tables::fallback;
using tables::pass_status;
using tables::pef_error;
using tables::pef_options;
using tables::pef_result;
using tables::pef_status;
using tables::pef_summary;
using tables::pef_symbols;
using tables::symbol_counts;
using tables::table;

namespace tramuta {

// Joins tramuta's command line to the PEF reader and writer of tables. On the writing side, the
// options read here go through writer_options into the settings of the writer. On the reading
// side, a file is recognised by its name or its first bytes, then either checked by verifica_pef
// or turned by pef_input into a temporary file that lives as long as the object. Failures are
// reported through messages, with line and column where the reader gives them.
void add_pef_options(CLI::App& app, pef_opts& o) {
  app.add_option("--titolo", o.titolo, _("titolo del PEF scritto (il nome del file)"))
      ->type_name("TESTO");
  app.add_option("--lingua", o.lingua, _("lingua del PEF scritto (it, en, ...)"))
      ->type_name("CODICE");
  app.add_flag("--fronte-retro", o.fronte_retro, _("il PEF scritto va stampato fronte e retro"));
}

pef_options writer_options(const pef_opts& o, std::string_view source, long long cols,
                           long long rows) {
  pef_options w;
  w.cols = cols;
  w.rows = rows;
  w.duplex = o.fronte_retro;
  w.language = o.lingua;
  w.title = o.titolo;
  if (w.title.empty()) {
    std::size_t cut = source.find_last_of("/\\");
    std::string_view base = cut == std::string_view::npos ? source : source.substr(cut + 1);
    std::size_t dot = base.rfind('.');
    // A dot in first place is part of the name, so .bra stays whole instead of leaving an empty
    // title.
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    w.title = std::string(base);
  }
  return w;
}

// x-cnv.txt becomes x.pef; a name without that ending comes back unchanged. The size is compared
// first because the subtraction would wrap on a shorter name.
std::string pef_output_name(const std::string& converted) {
  constexpr std::string_view tail = "-cnv.txt";
  if (converted.size() >= tail.size() &&
      converted.compare(converted.size() - tail.size(), tail.size(), tail) == 0)
    return converted.substr(0, converted.size() - tail.size()) + ".pef";
  return converted;
}

void position_error(messages& m, std::string_view file, long long line, long long column,
                    std::string_view text) {
  m.err() << shown_name(file) << ":" << line << ":" << column << ": " << _("errore") << ": " << text
          << "\n"
          << std::flush;
}

// Finds the line and column of the byte numbered where, counting from 1, by reading the file again
// from its start. In "ab\ncd" byte 5 is at 2:2. With unicode, UTF-8 continuation bytes add no
// column. Past the end of the file the answer is the position of its end; if the file cannot be
// opened, line and column keep their values.
bool line_column(const std::string& path, long long where, bool unicode, long long& line,
                 long long& column) {
  platform::failure reason;
  std::FILE* f = platform::open_read(platform::os_name(path), reason);
  if (f == nullptr) return false;
  line = 1;
  column = 0;
  long long at = 0;
  unsigned char buf[1 << 14];
  for (std::size_t n; at < where && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    for (std::size_t i = 0; i < n && at < where; ++i) {
      ++at;
      if (buf[i] == '\n') {
        ++line;
        column = 0;
      } else if (!unicode || (buf[i] & 0xc0) != 0x80) {
        ++column;
      }
    }
  }
  std::fclose(f);
  // The count is still 0 when where is 0 or falls on a newline; columns shown to the user start at
  // 1.
  if (column == 0) column = 1;
  return true;
}

// Looks for the PEF namespace in the first 4096 bytes only, without parsing. A file that cannot be
// opened counts as not PEF, so the caller has to report that failure itself.
bool looks_like_pef(const std::string& path) {
  platform::failure reason;
  std::FILE* f = platform::open_read(platform::os_name(path), reason);
  if (f == nullptr) return false;
  char buf[4096];
  std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  std::string_view s(buf, n);
  return s.find("http://www.daisy.org/ns/2008/pef") != std::string_view::npos;
}

bool is_pef_file_name(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = platform::ascii_lower(c);
  return tail == ".pef";
}

namespace {

// Takes the symbols and drops them, for a reading that is wanted only for its summary and its
// error.
class no_symbols : public pef_symbols {
 public:
  bool put(const int*, std::size_t) override { return true; }
};

}  // namespace

// Returns 0 for a valid file, 1 for one with an error and 2 for one that cannot be read. Quiet
// drops the summary and the count of errors, but the line with the position of the error is still
// written.
int verifica_pef(messages& m, const std::string& shown, const input_file& in) {
  no_symbols none;
  pef_summary s;
  pef_error e;
  platform::failure reason;
  std::FILE* f = in.stream(reason);
  switch (f == nullptr ? pef_status::no_file : read_pef(f, none, s, e)) {
    case pef_status::ok:
      // Blank pages are left out of the count shown: 10 pages with 3 blank are given as 7.
      if (const long long pages = s.pages - s.blank_pages; !m.quiet())
        m.out() << shown_name(shown) << ": "
                << format(_("in regola (PEF: %1, %2, %3, %4)"),
                          format(P_("%1 volume", "%1 volumi", s.volumes), s.volumes),
                          format(P_("%1 sezione", "%1 sezioni", s.sections), s.sections),
                          format(P_("%1 pagina", "%1 pagine", pages), pages),
                          format(P_("%1 riga", "%1 righe", s.rows), s.rows))
                << "\n";
      return 0;
    case pef_status::broken:
    case pef_status::stopped:
      m.out() << shown_name(shown) << ":" << e.line << ":" << e.column << ": " << _("errore")
              << ": " << engine_text(e.text) << "\n";
      if (!m.quiet())
        m.out() << shown_name(shown) << ": " << format(P_("%1 errore", "%1 errori", 1), 1) << "\n";
      return 1;
    case pef_status::no_file:
      m.error(shown, format(_("impossibile leggere il file (%1)"), reason_words(reason)));
      return 2;
  }
  return 2;
}

// The text goes through a conversion from Unicode to Unicode, so the temporary file holds the
// cells as Unicode characters. ok_ is set only when the whole pass succeeds; every other way out
// has written its error.
pef_input::pef_input(messages& m, const std::string& shown, const input_file& in) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  platform::failure reason;
  // With no temporary directory open_temp is not called and reason is never filled, which is why
  // the message below then has empty brackets.
  std::FILE* f = ec ? nullptr : platform::open_temp((dir / "tramuta-pef").string(), path_, reason);
  if (f == nullptr) {
    m.error(shown, format(_("impossibile creare un file temporaneo (%1)"),
                          ec ? std::string() : reason_words(reason)));
    // An empty path tells the destructor that there is nothing to remove.
    path_.clear();
    return;
  }
  // Only the name is needed from here on, as read_pef_file takes the path.
  std::fclose(f);
  table uni;
  uni.unicode = true;
  auto c = std::make_unique<conversion>();
  build_conversion(uni, uni, fallback::zero, *c);
  auto n = std::make_unique<symbol_counts>();
  pef_result r =
      read_pef_file([&in](platform::failure& why) { return in.stream(why); }, path_, *c, *n);
  switch (r.pass.status) {
    case pass_status::ok:
      ok_ = true;
      break;
    case pass_status::no_source:
      m.error(shown, format(_("impossibile leggere il file (%1)"), reason_words(r.pass.reason)));
      break;
    case pass_status::no_output:
      m.error(shown, format(_("impossibile scrivere il file temporaneo (%1)"),
                            reason_words(r.pass.reason)));
      break;
    case pass_status::refused:
      // A line of 0 or less means the refusal has no place in the file, so it is reported without
      // one.
      if (r.error.line > 0)
        position_error(m, shown, r.error.line, r.error.column, engine_text(r.error.text));
      else
        m.error(shown, engine_text(r.error.text));
      break;
  }
}

// Also removes the file after a failed reading, since path_ stays set then.
pef_input::~pef_input() {
  if (!path_.empty()) platform::remove_file(path_);
}

}  // namespace tramuta
