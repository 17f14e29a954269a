// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/choice.h"

#include "dialogue/settings.h"
#include "records/textfile.h"
#include "records/units.h"

using records::field;
using records::header_unit;
using records::io;
using records::kind;
using records::line_out;
using records::target;
using records::unit_stdin;
using records::unit_stdout;

namespace dialogue {

namespace {

// Numbers run from 1 to count, so 0 stands for no choice, and an empty catalogue accepts no
// number.
bool in_catalogue(const catalogue& cat, std::int32_t k) { return k >= 1 && k <= cat.count; }

// Both numbers must already have passed in_catalogue, as they index the names directly.
void pair_line(const run_state& s) {
  write_line(unit_stdout, {" Impostata conversione fra ", s.cat.names[s.pair[0]].view(), "e ",
                           s.cat.names[s.pair[1]].view()});
}

// The title of a table from its header line; blank when the file cannot be
// opened or its header gives no whole number and title.
field<32> title_of(const field<32>& name) {
  field<32> title;
  if (open_read(header_unit, name.view(), kind::text) != io::ok) return title;
  std::int32_t number = 0;
  // A failed reading may already have filled part of the title, so it is blanked again.
  if (read_free(header_unit, {target(number), target(title)}) != io::ok) title = {};
  (void)close_unit(header_unit);
  return title;
}

// Opens each table in turn to fetch its title; one that cannot be read is still listed, with a
// blank title, and keeps its number.
void table_list(const catalogue& cat) {
  write_line(unit_stdout, {" Tabelle di codici Braille disponibili "});
  for (std::int32_t k = 1; k <= cat.count; ++k) {
    field<32> title = title_of(cat.names[k]);
    line_out(unit_stdout)
        .integer(k)
        .text(" ")
        .text(cat.names[k].view())
        .text("  ")
        .text(title.view())
        .end();
  }
}

// Asks for a table number until it lies in the catalogue.
bool ask_number(const catalogue& cat, const char* text, std::int32_t& k) {
  // Anything but a valid number is answered with a message and the question again. Only the end of
  // the input gives up, and k is then left as it was.
  for (;;) {
    write_prompt(unit_stdout, text);
    std::int32_t v = 0;
    io r = read_i3(unit_stdin, v);
    if (r == io::end) return false;
    if (r == io::ok && in_catalogue(cat, v)) {
      k = v;
      return true;
    }
    write_line(unit_stdout, {" Numero non valido "});
  }
}

}  // namespace

step choose_tables(run_state& s) {
  // The pair already in the state is offered only if both numbers exist in the present catalogue,
  // which may have become shorter.
  if (in_catalogue(s.cat, s.pair[0]) && in_catalogue(s.cat, s.pair[1])) {
    pair_line(s);
    write_prompt(unit_stdout, " Confermi? (Invio per confermare o \"n\" per altra scelta");
    field<4> reply;
    if (read_text(unit_stdin, reply, 4) != io::ok) return step::input_ended;
    // Only the first two characters count. A bare Enter leaves them blank and confirms; any other
    // character there, not just "n", leads to a new choice.
    if (reply.view().substr(0, 2) == "  ") return step::next;
  }
  table_list(s.cat);
  // Without this exit ask_number would refuse every number until the input ended.
  if (s.cat.count == 0) {
    write_line(unit_stdout,
               {" Errore: nessuna tabella dei codici (file .cod) nella cartella corrente "});
    return step::close_failed;
  }
  // Held apart until both answers are in, so that input ending at the second question leaves the
  // old pair whole.
  std::int32_t chosen[2] = {0, 0};
  if (!ask_number(s.cat, " Numero della tabella dei codici del file da convertire: ", chosen[0]))
    return step::input_ended;
  if (!ask_number(s.cat, " Numero della tabella dei codici del file convertito: ", chosen[1]))
    return step::input_ended;
  s.pair[0] = chosen[0];
  s.pair[1] = chosen[1];
  pair_line(s);
  write_pair(s);
  return step::next;
}

}  // namespace dialogue
