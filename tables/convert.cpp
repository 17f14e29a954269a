// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/convert.h"

#include "records/blockfile.h"
#include "records/blockpass.h"
#include "records/textfile.h"
#include "records/units.h"

void build_kod(const codes& kod1, const codes& kod2, codes& kod) {
  build_kod(kod1, kod2, kod, [](std::int32_t d) {
    line_out(unit_stdout)
        .text(" Non trovata la corrispondenza del codice dei punti Braille ")
        .integer(d)
        .end();
  });
}

bool open_pass(std::string_view source, std::string_view output, pass_result& r) {
  if (open_read(source_unit, source, kind::block) != io::ok) {
    r.status = pass_status::no_source;
    r.reason = unit_reason(source_unit);
    return false;
  }
  filereset(source_unit);
  if (open_write(output_unit, output, kind::block) != io::ok) {
    r.status = pass_status::no_output;
    r.reason = unit_reason(output_unit);
    (void)close_unit(source_unit);
    return false;
  }
  filereset(output_unit);
  return true;
}

bool close_output(pass_result& r) {
  scrifile(output_unit, kar26);
  if (close_unit(output_unit) == io::ok) return true;
  r.status = pass_status::no_output;
  r.reason = unit_reason(output_unit);
  r.bytes = 0;
  return false;
}

pass_result convert_file(std::string_view source, std::string_view output, const codes& kod) {
  pass_result r;
  if (!open_pass(source, output, r)) return r;
  r.bytes = passfile(source_unit, output_unit, kod);
  (void)close_unit(source_unit);
  (void)close_output(r);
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
      write_line(unit_stdout, {platform::words(r.reason)});
      break;
    case pass_status::refused:  // a byte map refuses nothing
      break;
  }
}
