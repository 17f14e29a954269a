// tramuta esporta: a code table as a liblouis display table or a BRLTTY
// text table.
#include "tables/esporta.h"

#include <array>
#include <string>

#include "records/field.h"
#include "records/platform.h"
#include "records/textfile.h"
#include "records/units.h"
#include "tables/fonte.h"
#include "tables/scrivicod.h"
#include "tramuta/common.h"
#include "tramuta/tramuta.h"

namespace tramuta {

namespace {

constexpr int header_unit = 3;
constexpr int write_unit = 4;

// The title of a code table as its header gives it ("" when it has none).
std::string table_title(const std::string& name) {
  std::string r;
  if (open_read(header_unit, name, kind::text) != io::ok) return r;
  std::int32_t number = 0;
  field<128> title;
  if (read_free(header_unit, {target(number), target(title)}) == io::ok) r = title.trimmed();
  (void)close_unit(header_unit);
  return r;
}

// The title's bytes as UTF-8 through the code page.
std::string title_utf8(const std::string& bytes, const std::array<std::int32_t, 256>& chars) {
  std::string r;
  for (char c : bytes) {
    std::int32_t u = chars[static_cast<unsigned char>(c)];
    fonte::put_utf8(r, u < 0 ? U'?' : static_cast<char32_t>(u));
  }
  return r;
}

std::string default_output(const std::string& table, const std::string& ext) {
  std::size_t cut = table.find_last_of("/\\");
  std::size_t dot = table.rfind('.');
  if (dot != std::string::npos && (cut == std::string::npos || dot > cut + 1))
    return table.substr(0, dot) + ext;
  return table + ext;
}

}  // namespace

int esporta(const esporta_opts& o, std::ostream& out, std::ostream& err) {
  const std::string cmd = "tramuta esporta: ";
  esporta::formato f;
  if (o.formato == "dis") {
    f = esporta::formato::dis;
  } else if (o.formato == "ttb") {
    f = esporta::formato::ttb;
  } else {
    err << cmd << "formato sconosciuto: " << o.formato << " (dis o ttb)\n";
    return 2;
  }
  presence p = look_at(o.tabella);
  if (p != presence::file) {
    err << cmd << o.tabella << ": " << why_not(p) << "\n";
    return 2;
  }
  std::array<std::int32_t, 256> chars{};
  std::string reason;
  if (!platform::decode_code_page(o.codifica, chars, reason)) {
    err << cmd << o.codifica << ": " << reason << "\n";
    return 2;
  }
  codes kod{};
  load_result lr = load_table(o.tabella, kod);
  if (lr.status == load_status::cannot_open) {
    err << cmd << o.tabella << ": impossibile leggere il file\n";
    return 2;
  }
  if (lr.status == load_status::irregular) {
    err << o.tabella << ":" << lr.line
        << ": errore: formato irregolare: la tabella non si esporta\n";
    return 1;
  }
  std::string title = title_utf8(table_title(o.tabella), chars);
  if (title.empty()) title = fonte::base_name(o.tabella);
  esporta::result e = esporta::text(kod, title, fonte::base_name(o.tabella), f, chars);
  for (const esporta::left_out& l : e.left) {
    err << cmd << o.tabella << ": avviso: byte " << l.byte << " (punti " << l.dots
        << ") lasciato fuori: "
        << (l.bad_dots ? "i punti non sono cifre da 1 a 8 in ordine crescente"
                       : "la codifica " + o.codifica + " non ha un carattere per questo byte")
        << "\n";
  }
  std::string output = o.uscita.empty()
                           ? default_output(o.tabella, f == esporta::formato::dis ? ".dis" : ".ttb")
                           : o.uscita;
  if (output == "-") {
    out << e.text;
    out.flush();
    return out ? 0 : 1;
  }
  if (!write_whole(write_unit, output, e.text, reason)) {
    err << cmd << output << ": impossibile scrivere il file: " << italian_reason(reason) << "\n";
    return 1;
  }
  err << cmd << o.tabella << " -> " << output << ": " << e.written << " byte\n";
  return 0;
}

}  // namespace tramuta
