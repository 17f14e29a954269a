// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/reports.h"

#include <cstdint>

#include "records/platform.h"
#include "records/textfile.h"
#include "records/units.h"

namespace platform = records::platform;
using records::field;
using records::line_out;
using records::unit_stdout;
using tables::build_kod;
using tables::codes;
using tables::load_result;
using tables::load_status;
using tables::pass_result;
using tables::pass_status;

namespace dialogue {

void build_kod_and_say(const codes& kod1, const codes& kod2, codes& kod) {
  // The map is built in the caller's kod; the callback only reports, so an unmatched dot code does
  // not stop the run.
  build_kod(kod1, kod2, kod, [](std::int32_t d) {
    line_out(unit_stdout)
        .text(" Non trovata la corrispondenza del codice dei punti Braille ")
        .integer(d)
        .end();
  });
}

void report_load(const load_result& r, const field<32>& name) {
  // There is no default branch, so a compiler that checks enum switches can point out a status
  // added later.
  switch (r.status) {
    case load_status::ok:
      break;
    case load_status::irregular:
      write_line(unit_stdout, {" Errore: formato irregolare del file ", name.view()});
      line_out(unit_stdout).text(" alla riga ").integer(r.line).end();
      break;
    case load_status::cannot_open:
      write_line(unit_stdout, {" Errore: impossibile aprire il file ", name.view()});
      break;
  }
}

// The names are written as received: convert passes the source without trailing blanks and the
// output cut to its length.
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
      // The reason is written only here, on a line of its own below the file name.
      write_line(unit_stdout, {platform::words(r.reason)});
      break;
    case pass_status::refused:  // a byte map refuses nothing
      break;
  }
}

}  // namespace dialogue
