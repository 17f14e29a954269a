#include "tables/convert.h"

#include "records/blockfile.h"
#include "records/blockpass.h"
#include "records/textfile.h"
#include "records/units.h"

namespace {

constexpr int source_unit = 1;
constexpr int output_unit = 2;

}  // namespace

void build_kod(const codes& kod1, const codes& kod2, codes& kod) {
  build_kod(kod1, kod2, kod, [](std::int32_t d) {
    line_out(unit_stdout)
        .text(" Non trovata la corrispondenza del codice dei punti Braille ")
        .integer(d)
        .end();
  });
}

pass_result convert_file(std::string_view source, std::string_view output, const codes& kod) {
  pass_result r;
  if (open_read(source_unit, source, kind::block) != io::ok) {
    r.status = pass_status::no_source;
    r.reason = unit_reason(source_unit);
    return r;
  }
  filereset(source_unit);
  if (open_write(output_unit, output, kind::block) != io::ok) {
    r.status = pass_status::no_output;
    r.reason = unit_reason(output_unit);
    (void)close_unit(source_unit);
    return r;
  }
  filereset(output_unit);
  long long bytes = passfile(source_unit, output_unit, kod);
  scrifile(output_unit, kar26);
  (void)close_unit(source_unit);
  if (close_unit(output_unit) != io::ok) {
    r.status = pass_status::no_output;
    r.reason = unit_reason(output_unit);
    return r;
  }
  r.bytes = bytes;
  return r;
}

void report_pass(const pass_result& r, std::string_view source, std::string_view output) {
  switch (r.status) {
    case pass_status::ok:
      write_line(unit_stdout, {" Creato il file ", output});
      write_line(unit_stdout, {" "});
      break;
    case pass_status::no_source:
      write_line(unit_stdout, {" Errore: impossibile aprire il file ", source});
      break;
    case pass_status::no_output:
      write_line(unit_stdout, {" Errore: impossibile scrivere il file ", output});
      write_line(unit_stdout, {r.reason});
      break;
    case pass_status::refused:  // a byte map refuses nothing
      break;
  }
}
