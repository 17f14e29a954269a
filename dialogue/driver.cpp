// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/driver.h"

#include "dialogue/catalogue.h"
#include "dialogue/choice.h"
#include "dialogue/names.h"
#include "dialogue/reports.h"
#include "dialogue/run_state.h"
#include "dialogue/settings.h"
#include "records/textfile.h"
#include "records/units.h"
#include "tables/convert.h"
#include "tables/leggicod.h"

using records::close_all;
using records::console_written;
using records::field;
using records::flush_console;
using records::unit_stderr;
using records::unit_stdin;
using records::unit_stdout;
using tables::codes;
using tables::convert_bytes;
using tables::load_result;
using tables::load_status;
using tables::load_table;
using tables::pass_result;
using tables::pass_status;

namespace dialogue {

namespace {

void banner() {
  write_line(unit_stdout, {" "});
  write_line(unit_stdout, {" Conversione di codice di file di stampa per Stampilux "});
  write_line(unit_stdout, {" Da un codice Braille all'altro, un byte per cella "});
  write_line(unit_stdout, {" "});
}

// Loads the source table into kod1 and the target table into kod2.
step load_tables(run_state& s) {
  codes* into[2] = {&s.kod1, &s.kod2};
  for (int i = 0; i < 2; ++i) {
    const field<32>& name = s.cat.names[s.pair[i]];
    load_result r = load_table(name.view(), *into[i]);
    if (r.status != load_status::ok) {
      report_load(r, name);
      return r.status == load_status::irregular ? step::close : step::close_failed;
    }
  }
  write_line(unit_stdout, {" "});
  return step::next;
}

step convert(run_state& s) {
  build_kod_and_say(s.kod1, s.kod2, s.kod);
  std::string_view source = s.source.trimmed();
  std::string_view output = s.output.head(s.output_len);
  pass_result r = convert_bytes(source, output, s.kod);
  report_pass(r, source, output);
  return r.status == pass_status::ok ? step::next : step::close_failed;
}

// The end of a run whose console output was lost: said on standard error,
// as far as that still works.
int output_lost() {
  close_all();
  write_line(unit_stderr, {" Errore: impossibile scrivere l'output della console "});
  flush_console();
  return 1;
}

// The end of a run whose console input ended before the closing prompt.
int input_ended() {
  if (!console_written()) return output_lost();
  write_line(unit_stderr, {" Errore: input della console terminato "});
  close_all();
  return console_written() ? 1 : output_lost();
}

int closing(int status) {
  write_prompt(unit_stdout, " Invio per chiudere Tramutex ");
  field<1> reply;
  (void)read_text(unit_stdin, reply, 1);  // read and ignored; an ended input ends the run too
  close_all();
  return console_written() ? status : output_lost();
}

}  // namespace

int run() {
  static run_state s;
  read_pair(s);
  banner();
  read_folder(s);
  std::string unsaved_listing;  // the listing, when it could not be saved
  list_tables(unsaved_listing);
  if (ask_file(s) == step::input_ended) return input_ended();
  read_catalogue(s.cat, unsaved_listing);
  step r = choose_tables(s);
  if (r == step::input_ended) return input_ended();
  if (r == step::next) r = load_tables(s);
  if (r == step::next) r = convert(s);
  return closing(r == step::close_failed ? 1 : 0);
}

}  // namespace dialogue
