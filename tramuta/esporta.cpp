// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta esporta: a code table as a liblouis display table or a BRLTTY
// text table.
#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <string>

#include "records/field.h"
#include "records/platform.h"
#include "records/textfile.h"
#include "records/units.h"
#include "tables/exporter.h"
#include "tables/public_table.h"
#include "tables/scrivicod.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"
#include "tramuta/table_names.h"
#include "tramuta/tramuta.h"

namespace exporter = tables::exporter;
namespace platform = records::platform;
namespace public_table = tables::public_table;
using records::export_header_unit;
using records::export_unit;
using records::field;
using records::io;
using records::kind;
using records::target;
using tables::codes;
using tables::load_result;
using tables::load_status;
using tables::load_table;
using tables::put_utf8;
using tables::write_whole;

namespace tramuta {

namespace {

// The title of a code table as its header gives it ("" when it has none).
std::string table_title(const input_file& in) {
  // Each failure on the way returns r still empty, and esporta then uses the table's base name as
  // the title.
  std::string r;
  std::FILE* f = in.stream();
  if (f == nullptr || open_read(export_header_unit, f, in.os(), kind::text) != io::ok) return r;
  std::int32_t number = 0;
  field<128> title;
  // The number stands before the title in the header, so it has to be read to reach the title; its
  // value is not used.
  if (read_free(export_header_unit, {target(number), target(title)}) == io::ok) r = title.trimmed();
  (void)close_unit(export_header_unit);
  return r;
}

// The title's bytes as UTF-8 through the code page.
std::string title_utf8(const std::string& bytes, const std::array<std::int32_t, 256>& chars) {
  std::string r;
  for (char c : bytes) {
    // The cast keeps the index within 0 to 255: where char is signed, a byte such as 0xE8 would
    // otherwise give a negative index.
    std::int32_t u = chars[static_cast<unsigned char>(c)];
    // A negative entry means the code page has no character for the byte, and a question mark
    // holds its place in the title.
    put_utf8(r, u < 0 ? U'?' : static_cast<char32_t>(u));
  }
  return r;
}

// Why a byte could not be written.
std::string left_text(const exporter::left_out& l, const exporter::code_page& cp,
                      const std::string& codifica) {
  switch (l.why) {
    case exporter::left_why::bad_dots:
      return _("i punti non sono cifre da 1 a 8 in ordine crescente");
    case exporter::left_why::no_char:
      // Leaves the switch for the last return, which words this case.
      break;
    case exporter::left_why::space:
      return format(_("nella codifica %1 è lo spazio, che la tabella scritta lascia senza punti"),
                    codifica);
    case exporter::left_why::shared_char: {
      std::string c = public_table::code_point_text(static_cast<char32_t>(cp.chars[l.byte]));
      // A negative home means that no other byte can be named as the one that writes this
      // character.
      if (l.home < 0)
        return format(_("la codifica %1 non scrive il suo carattere %2"), codifica, c);
      return format(_("nella codifica %1 il suo carattere %2 si scrive col byte %3"), codifica, c,
                    l.home);
    }
  }
  return format(_("la codifica %1 non ha un carattere per questo byte"), codifica);
}

// Swaps the extension of the file name for ext, or appends ext when there is none to swap.
std::string default_output(const std::string& table, const std::string& ext) {
  std::size_t cut = table.find_last_of("/\\");
  std::size_t dot = table.rfind('.');
  // The dot counts only when it lies past the first character after the last separator. In
  // "a.b/tab" the dot is at 1 and the separator at 3, so the result is "a.b/tab.dis"; in
  // "dir/.cod" the dot at 4 is not past 3 + 1, so the name stays whole and gives "dir/.cod.dis".
  if (dot != std::string::npos && (cut == std::string::npos || dot > cut + 1))
    return table.substr(0, dot) + ext;
  return table + ext;
}

}  // namespace

// Only marked with N_ because a constant is set before main can choose the catalogue; whoever
// shows it has to pass it through _().
const char* const esporta_help =
    N_("Ogni byte da 33 a 255 con una cella va al carattere che il byte rappresenta nella\n"
       "codifica (--codifica); -o - scrive sullo standard output.\n"
       "\n"
       "Esempi:\n"
       "  tramuta esporta --formato dis italiano.cod\n"
       "  tramuta esporta --formato ttb --codifica cp850 -o braille.ttb mia.cod\n"
       "\n"
       "Stato di uscita: 0 scritto; 1 tabella irregolare o scrittura fallita; 2 uso errato,\n"
       "una tabella che non si può leggere o una codifica sconosciuta.\n");

// CLI11 keeps references to the fields of o and fills them when the command line is parsed, after
// this function has returned. The returned runner holds a copy of the shared pointer, which keeps
// those fields alive until esporta reads them.
runner setup_esporta(CLI::App& app) {
  auto o = std::make_shared<esporta_opts>();
  app.add_option("-f,--formato", o->formato, _("dis (liblouis) o ttb (BRLTTY)"))
      ->type_name("dis|ttb")
      ->required();
  app.add_option("--codifica", o->codifica, _("codifica a 8 bit dei byte (se manca: ISO-8859-1)"))
      ->type_name("CODIFICA");
  app.add_option("-o,--uscita", o->uscita, _("file da scrivere (- per lo standard output)"))
      ->type_name("FILE");
  app.add_option("TABELLA.cod", o->tabella,
                 _("tabella dei codici da esportare (- lo standard input)"))
      ->type_name("")
      ->required();
  return [o](messages& m) { return esporta(*o, m); };
}

// Checks the options, loads the code page and the table, and builds the whole text before anything
// is written, so each return of 2 and the return for an irregular table leave the output
// untouched.
int esporta(const esporta_opts& o, messages& m) {
  const std::string cmd = "tramuta esporta: ";
  exporter::format f;
  if (o.formato == "dis") {
    f = exporter::format::dis;
  } else if (o.formato == "ttb") {
    f = exporter::format::ttb;
  } else {
    m.error("", format(_("formato sconosciuto: %1 (dis o ttb)"), o.formato));
    return 2;
  }
  // "-": the table comes from standard input, and goes to standard output
  // unless -o names a file.
  const std::string tabella =
      o.tabella == stdio_name ? std::string(stdio_name) : find_code_table(o.tabella);
  input_file in(m, tabella);
  if (!in.ok()) return 2;
  if (o.codifica.empty()) {
    m.error("", _(empty_code_page));
    return 2;
  }
  // The default name comes from the table as typed, not from the path that find_code_table gave:
  // "italiano.cod" becomes "italiano.dis" in the current folder, wherever the table was found.
  std::string output =
      !o.uscita.empty() ? o.uscita
      : o.tabella == stdio_name
          ? std::string(stdio_name)
          : default_output(o.tabella, f == exporter::format::dis ? ".dis" : ".ttb");
  // The default name can be the table itself: "x.dis" exported as dis gives "x.dis" again. The
  // test is left out when either side is a standard stream.
  if (output != stdio_name && tabella != stdio_name && same_file(output, tabella)) {
    m.error(tabella, _("il file di uscita è il file stesso"));
    return 2;
  }
  exporter::code_page cp;
  platform::failure reason;
  if (!exporter::load_code_page(o.codifica, cp, reason)) {
    m.error(o.codifica, code_page_words(reason, o.codifica));
    return 2;
  }
  const std::array<std::int32_t, 256>& chars = cp.chars;
  codes kod{};
  platform::failure unread;
  std::FILE* table_stream = in.stream(unread);
  load_result lr;
  if (table_stream != nullptr) lr = load_table(table_stream, in.os(), kod);
  // The null stream is tested first, because lr has had no result from load_table in that case.
  if (table_stream == nullptr || lr.status == load_status::cannot_open) {
    m.error(tabella, _("impossibile leggere il file"));
    return 2;
  }
  std::ostream& err = m.err();
  std::ostream& out = m.out();
  // The table could be opened but not parsed, so the status is 1 and not 2, and the message
  // carries the line where loading stopped.
  if (lr.status == load_status::irregular) {
    err << tabella << ":" << lr.line << ": " << _("errore") << ": "
        << _("formato irregolare: la tabella non si esporta") << "\n";
    return 1;
  }
  // The title goes through the same code page as the cells, so its bytes and those of the table
  // are read alike.
  std::string title = title_utf8(table_title(in), chars);
  if (title.empty()) title = public_table::base_name(tabella);
  exporter::result e = exporter::text(kod, title, public_table::base_name(tabella), f, cp);
  // Bytes left out are only warned about: they do not change the exit status, and the rest of the
  // table is still written.
  for (const exporter::left_out& l : e.left)
    m.warning(tabella, format(_("byte %1 (punti %2) lasciato fuori: %3"), l.byte, l.dots,
                              left_text(l, cp, o.codifica)));
  if (output == "-") {
    out << e.text;
    // Flushing before the stream is tested brings out a failure that buffering would hide, such as
    // a full disk, so that it gives status 1.
    out.flush();
    return out ? 0 : 1;
  }
  // The variable reason is used again here; what load_code_page may have left in it no longer
  // matters.
  if (!write_whole(export_unit, output, e.text, reason)) {
    m.error(output, format(_("impossibile scrivere il file: %1"), reason_words(reason)));
    return 1;
  }
  if (!m.quiet())
    err << cmd << shown_name(tabella) << " -> " << shown_name(output) << ": "
        << bytes_text(e.written) << "\n";
  return 0;
}

}  // namespace tramuta
